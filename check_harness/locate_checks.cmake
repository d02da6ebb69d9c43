# Writes HEADER: where each check function of SOURCE is defined.
#
# A check function is defined at the start of a line as `void <name>()`. Its name's span is
# 1-based, on one line, from the column of its first letter to that column plus its length.
#
# Usage: cmake -DSOURCE=<file> -DUNIT=<path shown in reports> -DHEADER=<output> -P locate_checks.cmake

file(READ "${SOURCE}" content)
# A leading line break lets the first line match like every other.
set(content "\n${content}")
string(LENGTH "void " name_column_offset)
math(EXPR start_col "${name_column_offset} + 1")

string(REGEX MATCHALL "\nvoid [a-z0-9_]+\\(\\)" definitions "${content}")
set(entries "")
foreach(definition IN LISTS definitions)
  string(REGEX REPLACE "^\nvoid ([a-z0-9_]+)\\(\\)$" "\\1" name "${definition}")
  string(FIND "${content}" "${definition}" offset)
  string(SUBSTRING "${content}" 0 ${offset} before)
  string(REGEX REPLACE "[^\n]" "" line_breaks "${before}")
  string(LENGTH "${line_breaks}" lines_before)
  math(EXPR line "${lines_before} + 1")
  string(LENGTH "${name}" name_length)
  math(EXPR end_col "${start_col} + ${name_length}")
  string(APPEND entries
    "    {\"${name}\", {${line}, ${start_col}, ${line}, ${end_col}}},\n")
endforeach()

if(entries STREQUAL "")
  message(FATAL_ERROR "${SOURCE}: no check function (`void name()` at the start of a line)")
endif()

file(CONFIGURE OUTPUT "${HEADER}" @ONLY CONTENT [[
// Generated at build time from @UNIT@: where each check function's name stands.
#pragma once

#include <string_view>

#include "check_harness/test_descriptor.hpp"

namespace located_checks {

inline constexpr std::string_view SOURCE_UNIT = "@UNIT@";

inline constexpr check_harness::LocatedName NAMES[] = {
@entries@};

}  // namespace located_checks
]])
