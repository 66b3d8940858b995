# The Windows program and its tests, cross-built with mingw-w64 (cmake/mingw-i686.cmake,
# cmake/mingw-x86_64.cmake; scripts/build-windows.sh runs both). Included by the top-level
# CMakeLists.txt when building for Windows.
#
# Targets: the display-free libraries as on Linux (neji_picture decodes JPEG through the
# Windows Imaging Component, neji_base finds resources with FindResourceW), neji_ui_win32 (the
# Win32 backend), NejiKikaku.exe (GUI subsystem, wWinMain, the resources of resources/app.rc) and,
# with NEJI_TESTS, the display-free test programs, run under wine64 by tests/windows/wine-env.sh.

# The Win32 backend: the peers, their factory, the backend object, the message box.
add_library(neji_ui_win32 STATIC
  src/ui/win32/Win32Backend.cpp
  src/ui/win32/Win32Accessible.cpp
  src/ui/win32/Win32Convert.cpp
  src/ui/win32/Win32Peer.cpp
  src/ui/win32/Win32PeerFactory.cpp
  src/ui/win32/Win32FormPeer.cpp
  src/ui/win32/Win32PanelPeer.cpp
  src/ui/win32/Win32ImagePeer.cpp
  src/ui/win32/Win32RadioGroupPeer.cpp
  src/ui/win32/Win32RadioButtonPeer.cpp
  src/ui/win32/Win32ComboBoxPeer.cpp
  src/ui/win32/Win32LabeledEditPeer.cpp
)
target_link_libraries(neji_ui_win32 PUBLIC neji_ui neji_picture neji_base comctl32 gdi32 user32 ole32 oleaut32 oleacc imm32)

# The icon, the manifest and the version record (resources/app.rc). The manifest and the version
# record carry the project's version: they are made here, in the build folder, from their .in
# files; the icon is found beside app.rc.
set(NEJI_RC_GENERATED_DIR "${CMAKE_BINARY_DIR}/resources")
configure_file(resources/version.rc.in "${NEJI_RC_GENERATED_DIR}/version.rc" @ONLY)
configure_file(resources/neji-kikaku.manifest.in "${NEJI_RC_GENERATED_DIR}/neji-kikaku.manifest" @ONLY)
# neji_add_windows_resources(TARGET): the program's resources in TARGET (the program, and the
# test programs that need its manifest). A source's properties belong to one directory: they
# are set in the target's.
function(neji_add_windows_resources target)
  set(rc "${PROJECT_SOURCE_DIR}/resources/app.rc")
  target_sources(${target} PRIVATE "${rc}")
  set_property(SOURCE "${rc}" TARGET_DIRECTORY ${target} PROPERTY INCLUDE_DIRECTORIES
    "${NEJI_RC_GENERATED_DIR}" "${PROJECT_SOURCE_DIR}/resources")
  set_property(SOURCE "${rc}" TARGET_DIRECTORY ${target} PROPERTY OBJECT_DEPENDS
    "${PROJECT_SOURCE_DIR}/resources/MAINICON.ico" "${NEJI_RC_GENERATED_DIR}/neji-kikaku.manifest"
    "${NEJI_RC_GENERATED_DIR}/version.rc")
endfunction()

# WIN32: the GUI subsystem (-mwindows); -municode: the entry point is wWinMain; --tsaware: the
# program is terminal-server aware (it reads no INI file of the Windows folder and writes
# nothing to HKLM), so that a Remote Desktop server runs it without the compatibility layer it
# puts under older programs.
add_executable(NejiKikaku WIN32 src/app/winmain.cpp src/app/RunProgram.cpp src/app/CommandLine.cpp)
neji_add_windows_resources(NejiKikaku)
target_link_options(NejiKikaku PRIVATE -municode -Wl,--tsaware)
# Printed by --version.
set_property(SOURCE src/app/CommandLine.cpp APPEND PROPERTY COMPILE_DEFINITIONS NEJI_VERSION="${PROJECT_VERSION}")
target_link_libraries(NejiKikaku PRIVATE neji_resources neji_forms neji_ui_win32)

# The files that the program must hold as RCDATA resources, for the read-back check
# (tests/windows/check_exe.py --rcdata-list).
list(TRANSFORM NEJI_RESOURCE_FILES PREPEND "${PROJECT_SOURCE_DIR}/" OUTPUT_VARIABLE neji_rcdata_paths)
list(JOIN neji_rcdata_paths "\n" neji_rcdata_paths)
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/rcdata-files.txt" CONTENT "${neji_rcdata_paths}\n")

# GoogleTest from Debian's sources (package googletest), built with this toolchain.
if(NEJI_TESTS)
  include(cmake/GoogleTestFromSources.cmake)
endif()

# The start-up baseline (bench/win32): a bare Win32 program showing the same controls and
# drawing, to time the program's start-up against (docs/performance.md). Built on request.
add_executable(startup_baseline_win32 WIN32 EXCLUDE_FROM_ALL bench/win32/baseline.cpp bench/win32/baseline.rc)
target_link_options(startup_baseline_win32 PRIVATE -municode)
target_link_libraries(startup_baseline_win32 PRIVATE comctl32 gdi32 user32 ole32 windowscodecs)
set_property(SOURCE bench/win32/baseline.rc APPEND PROPERTY INCLUDE_DIRECTORIES "${NEJI_RC_GENERATED_DIR}"
  "${PROJECT_SOURCE_DIR}/resources")
