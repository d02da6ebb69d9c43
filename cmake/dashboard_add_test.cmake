# dashboard_add_test(<name> SOURCES <file>... LABELS <label>...
#                    [LIBRARIES <target>...] [DEFINITIONS <definition>...] [DEPENDS <target>...]
#                    [TIMEOUT <seconds>] [PROCESSORS <count>])
#
# Declares a GoogleTest executable of this project's tests: built from SOURCES with the
# project's warnings and instrumentation, linked to GoogleTest's main, the test support library
# and LIBRARIES, compiled with DEFINITIONS, built after DEPENDS (the programs it runs), and each
# of its tests registered with CTest under LABELS, bounded by TIMEOUT when given (five times
# TIMEOUT in a sanitizer build), each counted by CTest as PROCESSORS processors when given.
# quick_loop builds what the quick loop's tests (labels unit and checks: the test preset quick)
# run and nothing else. dashboard_add_test adds each test of label unit to it; a test registered
# otherwise names what it runs with dashboard_quick_loop_needs.
add_custom_target(quick_loop)

# dashboard_quick_loop_needs(<target>...): the quick loop's tests run these targets' files.
function(dashboard_quick_loop_needs)
  add_dependencies(quick_loop ${ARGN})
endfunction()

function(dashboard_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "" "TIMEOUT;PROCESSORS" "SOURCES;LABELS;LIBRARIES;DEFINITIONS;DEPENDS")
  if(NOT test_SOURCES OR NOT test_LABELS)
    message(FATAL_ERROR "dashboard_add_test(${name}): SOURCES and LABELS are required")
  endif()
  add_executable(${name} ${test_SOURCES})
  target_link_libraries(${name}
    PRIVATE ${test_LIBRARIES} test_support::test_support GTest::gtest_main dashboard::build_options)
  if(test_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${test_DEFINITIONS})
  endif()
  if(test_DEPENDS)
    add_dependencies(${name} ${test_DEPENDS})
  endif()
  if("unit" IN_LIST test_LABELS)
    dashboard_quick_loop_needs(${name})
  endif()
  set(properties LABELS "${test_LABELS}")
  if(test_TIMEOUT)
    # A sanitizer build runs several times slower, the more so on a machine of two cores running
    # several tests at once; the timeout bounds a hang, not the speed.
    if(DASHBOARD_SANITIZERS)
      math(EXPR test_TIMEOUT "${test_TIMEOUT} * 5")
    endif()
    list(APPEND properties TIMEOUT ${test_TIMEOUT})
  endif()
  if(test_PROCESSORS)
    list(APPEND properties PROCESSORS ${test_PROCESSORS})
  endif()
  gtest_discover_tests(${name} PROPERTIES ${properties})
endfunction()
