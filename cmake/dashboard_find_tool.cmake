# dashboard_find_tool(<variable> NAMES <name>... FOR <what needs it>)
#
# Finds a program as find_program() does. When it is missing, a build with
# DASHBOARD_REQUIRE_TOOLS (the CI presets) fails to configure with one line naming the program and
# what needs it; any other build says in one status line what it skips, and goes on without.
function(dashboard_find_tool variable)
  cmake_parse_arguments(PARSE_ARGV 1 tool "" "FOR" "NAMES")
  find_program(${variable} NAMES ${tool_NAMES})
  dashboard_require(${variable} "${tool_FOR}" "${tool_NAMES}")
endfunction()

# dashboard_require(<found variable> <what needs it> <what to install>)
#
# The same for anything found by other means (a package, a target): fails the configure under
# DASHBOARD_REQUIRE_TOOLS when <found variable> is false, else says what is skipped.
function(dashboard_require found what install)
  if(${found})
    return()
  endif()
  list(JOIN install " " install)
  if(DASHBOARD_REQUIRE_TOOLS)
    message(FATAL_ERROR "${what} needs ${install}, which is missing: install it (scripts/test does)"
                        " or configure without DASHBOARD_REQUIRE_TOOLS")
  endif()
  message(STATUS "${what} skipped: install ${install} (scripts/test does)")
endfunction()
