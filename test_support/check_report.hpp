// Reading the report of the check executable.
#pragma once

#include <regex>
#include <set>
#include <string>

namespace test_support {

// checks_reported()
//
// Returns the names of the checks that `report` shows with `status` ("RUN", "OK" or "FAILED").
[[nodiscard]] inline std::set<std::string> checks_reported(const std::string& report,
                                                           const std::string& status) {
  const std::regex line{"\\[ +" + status + " +\\] dashboard_layout_tests\\.([a-z_]+)( \\(|\\n)"};
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(report.begin(), report.end(), line);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

}  // namespace test_support
