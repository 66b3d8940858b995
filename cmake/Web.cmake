# The browser program (emscripten, `emcmake cmake`): the HTML backend, the program as a
# WebAssembly module with its JavaScript, and GoogleTest for the tests under node.
# scripts/build-web.sh puts the page together from these in out/web/.

add_library(neji_ui_web STATIC
  src/ui/web/WebBackend.cpp
  src/ui/web/WebDom.cpp
  src/ui/web/WebPeer.cpp
  src/ui/web/WebFormPeer.cpp
  src/ui/web/WebPanelPeer.cpp
  src/ui/web/WebImagePeer.cpp
  src/ui/web/WebRadioGroupPeer.cpp
  src/ui/web/WebRadioButtonPeer.cpp
  src/ui/web/WebComboBoxPeer.cpp
  src/ui/web/WebLabeledEditPeer.cpp
  src/ui/web/WebPeerFactory.cpp
)
target_link_libraries(neji_ui_web PUBLIC neji_ui neji_picture neji_base)
# The page's side of the backend, put in front of emscripten's JavaScript.
set(NEJI_WEB_GLUE "${PROJECT_SOURCE_DIR}/src/ui/web/WebGlue.js")
# The resources the page hands over instead of the module holding them (NEJI_PAGE_RESOURCES):
# their names for the glue, and the files for scripts/build-web.sh to put in the site.
set(neji_page_names "")
set(neji_page_files "")
foreach(file IN LISTS NEJI_PAGE_RESOURCES)
  cmake_path(GET file FILENAME name)
  list(APPEND neji_page_names "'${name}'")
  list(APPEND neji_page_files "${PROJECT_SOURCE_DIR}/${file}")
endforeach()
list(JOIN neji_page_names ", " neji_page_names)
# The scale from which the page fetches the double-size pictures: where the program's
# UseDoubleSizePicture starts to show them (the web build's form tests check that it does).
set(NEJI_DOUBLE_SIZE_RATIO 1.25)
set(NEJI_PAGE_RESOURCES_JS "${CMAKE_BINARY_DIR}/PageResources.js")
file(CONFIGURE OUTPUT "${NEJI_PAGE_RESOURCES_JS}"
  CONTENT "// Made by cmake/Web.cmake: the double-size pictures, files of the site beside the module, and\n// the scale from which they are shown.\nvar nejiPageResources = [@neji_page_names@];\nvar nejiDoubleSizeRatio = @NEJI_DOUBLE_SIZE_RATIO@;\n")
list(JOIN neji_page_files "\n" neji_page_files)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/page-resources.txt" CONTENT "${neji_page_files}\n")
# No eval and no new Function (the page's Content-Security-Policy forbids them); memory that
# grows as needed; the program runs in a page only.
target_link_options(neji_ui_web INTERFACE
  "SHELL:--pre-js ${NEJI_PAGE_RESOURCES_JS}"
  "SHELL:--pre-js ${NEJI_WEB_GLUE}"
  -sDYNAMIC_EXECUTION=0
  -sALLOW_MEMORY_GROWTH=1
  "-sEXPORTED_FUNCTIONS=_main,_malloc,_free"
  -sINCOMING_MODULE_JS_API=print,printErr,locateFile,onRuntimeInitialized,preRun,postRun,instantiateWasm,onAbort
)
set_property(TARGET neji_ui_web APPEND PROPERTY INTERFACE_LINK_DEPENDS "${NEJI_WEB_GLUE}" "${NEJI_PAGE_RESOURCES_JS}")

add_executable(NejiKikaku src/app/main_web.cpp src/app/RunProgram.cpp)
target_link_libraries(NejiKikaku PRIVATE neji_resources neji_forms neji_ui_web)
target_link_options(NejiKikaku PRIVATE -sENVIRONMENT=web)

# The node that runs the tests, and its flags (scripts/web-env.sh finds them).
set(NEJI_NODE /usr/bin/node CACHE FILEPATH "The node that runs the tests")
set(NEJI_NODE_FLAGS "" CACHE STRING "Flags for that node")

# GoogleTest from Debian's sources (package googletest), built with em++, without threads.
if(NEJI_TESTS)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  include(cmake/GoogleTestFromSources.cmake)
endif()

# The backend tests' page with a damaged drawing (tests/ui/web).
if(NEJI_TESTS)
  add_executable(web_backend_page tests/ui/web/backend_page.cpp)
  target_link_libraries(web_backend_page PRIVATE neji_resources neji_forms neji_ui_web)
  target_link_options(web_backend_page PRIVATE -sENVIRONMENT=web)
  # The page loads the program by the name it has in the site.
  set_target_properties(web_backend_page PROPERTIES OUTPUT_NAME NejiKikaku
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/web-test")

  # The page the scenario table is replayed on: the program, and the controls' state for the
  # harness to check the page against (tests/ui/web/table_page.cpp).
  add_executable(web_table_page tests/ui/web/table_page.cpp src/app/RunProgram.cpp)
  neji_add_scenarios(web_table_page)
  target_include_directories(web_table_page PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(web_table_page PRIVATE neji_resources neji_forms neji_ui_web)
  target_link_options(web_table_page PRIVATE -sENVIRONMENT=web)
  set_target_properties(web_table_page PROPERTIES OUTPUT_NAME NejiKikaku
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/web-table")
endif()
