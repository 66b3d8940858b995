# The scenario table (tests/scenarios/*.txt) compiled into a harness, with its reader and the
# controls' side of the comparison (tests/support): a generated source that holds each file's
# text, so that a harness reads the same table on any platform (under wine and under node
# too) without finding the source tree. Editing a file reconfigures the build.
function(neji_add_scenarios target)
  file(GLOB files CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/scenarios/*.txt")
  list(SORT files)
  set(body "// Generated from tests/scenarios by cmake/Scenarios.cmake.\n#include \"support/Scenario.h\"\n\n")
  string(APPEND body "const std::vector<std::pair<std::string, std::string>>& ScenarioFiles()\n{\n")
  string(APPEND body "    static const std::vector<std::pair<std::string, std::string>> files = {\n")
  foreach(f IN LISTS files)
    file(READ "${f}" text)
    get_filename_component(name "${f}" NAME)
    string(APPEND body "        {\"${name}\", R\"neji_scenario(${text})neji_scenario\"},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${f}")
  endforeach()
  string(APPEND body "    };\n    return files;\n}\n")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_scenarios.cpp")
  file(CONFIGURE OUTPUT "${out}" CONTENT "${body}" @ONLY)
  target_sources(${target} PRIVATE "${out}" "${PROJECT_SOURCE_DIR}/tests/support/Scenario.cpp"
    "${PROJECT_SOURCE_DIR}/tests/support/ScenarioControls.cpp")
endfunction()
