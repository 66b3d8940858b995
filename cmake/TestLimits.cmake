# The tests' time limits and the tests' time factor (scripts/time-scale.sh). A test's TIMEOUT
# is written as the seconds an idle machine needs with room to spare; ctest multiplies it by
# the factor each time it runs, so that a busy or small machine only makes a hang take longer
# to notice. The factor is read when ctest starts (NEJI_TIME_SCALE, or chosen from the
# machine then) rather than when the tree is configured: ctest may run long after that, as a
# build or another stage of the test command goes first, or by hand on a machine whose load
# has changed since. ctest hands the factor on to every test in NEJI_TIME_SCALE, so that the
# harnesses' own waits use the same one.
#
# ctest reads a directory's include files before its tests and the directories in order, so
# the script that scales the limits belongs to a directory of its own added last
# (neji_scale_test_limits); the limits themselves are recorded in each directory that adds
# tests (neji_record_test_limits) once it is done.
#
# GoogleTest's listing of a program's tests runs in the build, right after configuring: its
# limit, NEJI_DISCOVERY_TIMEOUT (60 s), is scaled by the factor at configure time.

set(NEJI_TIME_SCALE_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/../scripts/time-scale.sh")
cmake_path(NORMAL_PATH NEJI_TIME_SCALE_SCRIPT)

execute_process(COMMAND bash "${NEJI_TIME_SCALE_SCRIPT}" --scaled 60
  OUTPUT_VARIABLE NEJI_DISCOVERY_TIMEOUT OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE neji_time_scale_error RESULT_VARIABLE neji_time_scale_status)
if(NOT neji_time_scale_status EQUAL 0)
  message(FATAL_ERROR "${neji_time_scale_error}")
endif()

# neji_record_test_limits(): at the start of a directory that adds tests; when the directory
# is done, every TIMEOUT of its tests is recorded for scaling.
function(neji_record_test_limits)
  cmake_language(DEFER CALL _neji_record_test_limits)
endfunction()

function(_neji_record_test_limits)
  get_directory_property(tests TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT seconds)
    if(seconds)
      set_property(GLOBAL APPEND PROPERTY NEJI_TEST_NAMES "${test}")
      set_property(GLOBAL APPEND PROPERTY NEJI_TEST_LIMITS "${seconds}")
    endif()
  endforeach()
endfunction()

# neji_scale_test_limits(): in the directory added last; makes the script that ctest runs
# there.
function(neji_scale_test_limits)
  get_property(names GLOBAL PROPERTY NEJI_TEST_NAMES)
  get_property(limits GLOBAL PROPERTY NEJI_TEST_LIMITS)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/scale-test-limits.cmake")
  file(CONFIGURE OUTPUT "${script}" @ONLY CONTENT [[
# Made by cmake/TestLimits.cmake: every test's TIMEOUT times the tests' time factor, which
# reaches the tests in NEJI_TIME_SCALE.
set(names [==[@names@]==])
set(limits [==[@limits@]==])
execute_process(COMMAND bash [==[@NEJI_TIME_SCALE_SCRIPT@]==]
  OUTPUT_VARIABLE factor OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE error RESULT_VARIABLE status)
if(status EQUAL 0)
  set(ENV{NEJI_TIME_SCALE} "${factor}")
  execute_process(COMMAND bash [==[@NEJI_TIME_SCALE_SCRIPT@]==] --scaled ${limits}
    OUTPUT_VARIABLE scaled ERROR_VARIABLE error RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${error}")
endif()
string(REGEX MATCHALL "[0-9]+" scaled "${scaled}")
foreach(name IN LISTS names)
  list(POP_FRONT scaled seconds)
  set_tests_properties("${name}" PROPERTIES TIMEOUT "${seconds}")
endforeach()
]])
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
