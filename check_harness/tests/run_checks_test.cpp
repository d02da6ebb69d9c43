// run_checks() honours every field of a descriptor, as seen in the report of a sample table.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "process_runner.hpp"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  std::string check;
  std::string status;  // The report's "[ ... ]" tag for the check.
  std::string shows;   // A line the report shows for it; empty if none is asserted.
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) { return out << o.check; }

const std::string OK = "[       OK ]";
const std::string FAILED = "[  FAILED  ]";
const std::string SKIPPED = "[  SKIPPED ]";

class DescriptorTest : public testing::TestWithParam<Outcome> {};

TEST_P(DescriptorTest, IsReportedAsItAsks) {
  const Outcome& o = GetParam();
  const auto result =
      test_support::run_process({SAMPLE_CHECKS, "--gtest_filter=sample_checks." + o.check});
  EXPECT_EQ(result.exit_code, o.status == FAILED ? 1 : 0) << result.out;
  EXPECT_NE(result.out.find(o.status + " sample_checks." + o.check + " ("), std::string::npos)
      << result.out;
  if (!o.shows.empty()) {
    EXPECT_NE(result.out.find(o.shows), std::string::npos) << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DescriptorTest,
    testing::Values(Outcome{"passes", OK, ""},
                    Outcome{"fails", FAILED, "\nassertion failed: 1 + 1 == 3\n"},
                    Outcome{"expected_to_fail_and_fails", OK, ""},
                    Outcome{"expected_to_fail_but_passes", FAILED,
                            "the check passed, but it is expected to fail"},
                    Outcome{"skipped_with_reason", SKIPPED, "\nneeds a display server\n"},
                    Outcome{"skipped_without_reason", SKIPPED, ""}),
    [](const auto& info) { return info.param.check; });

// Positions in the report are relative to the project root, the check's and its failure's alike.
TEST(RunChecks, ReportsKindAndSourcePositionOfEachCheck) {
  const fs::path report =
      fs::temp_directory_path() / ("sample_checks_" + std::to_string(getpid()) + ".xml");
  const auto result = test_support::run_process(
      {SAMPLE_CHECKS, "--gtest_filter=*.passes:*.fails", "--gtest_output=xml:" + report.string()});
  ASSERT_EQ(result.exit_code, 1) << result.out;
  std::ifstream file{report};
  const std::string xml{std::istreambuf_iterator<char>{file}, {}};
  fs::remove(report);
  EXPECT_TRUE(std::regex_search(
      xml,
      std::regex{
          R"(<testcase name="passes" file="check_harness/tests/sample_checks.cpp" line="10")"}))
      << xml;
  EXPECT_NE(xml.find(R"(<property name="kind" value="unit"/>)"), std::string::npos) << xml;
  EXPECT_NE(xml.find(R"(<property name="name_span" value="10:6-10:12"/>)"), std::string::npos)
      << xml;
  EXPECT_NE(xml.find(R"(<failure message="check_harness/tests/sample_checks.cpp:12&#x0A;)"
                     R"(assertion failed: 1 + 1 == 3")"),
            std::string::npos)
      << xml;
}

// A caller that gives no version has no --version: it is an unknown option like any other.
TEST(RunChecks, VersionIsUnknownWithoutOne) {
  const auto result = test_support::run_process({SAMPLE_CHECKS, "--version"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "sample_checks: unknown option '--version'; run 'sample_checks --help' to see the "
            "options\n");
}

}  // namespace
