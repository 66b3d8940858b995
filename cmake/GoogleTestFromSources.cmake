# GoogleTest built from Debian's sources (package googletest) with the toolchain in use, for a
# cross build that has no GoogleTest of its own (Windows, the browser). Its CMakeLists.txt
# defines GTest::gtest and GTest::gtest_main itself.
set(NEJI_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS "${NEJI_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
  message(FATAL_ERROR "GoogleTest's sources are not in ${NEJI_GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory("${NEJI_GOOGLETEST_SOURCE_DIR}" googletest EXCLUDE_FROM_ALL SYSTEM)
