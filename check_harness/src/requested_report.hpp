// The report that --gtest_output (or GTEST_OUTPUT, or XML_OUTPUT_FILE) asks for, written by the
// harness rather than by GoogleTest, which ignores a failed write: a report that was asked for and
// not written fails the run.
#pragma once

#include <string>
#include <string_view>

namespace check_harness::detail {

class RequestedReport {
 public:
  RequestedReport() = default;
  RequestedReport(const RequestedReport&) = delete;
  RequestedReport& operator=(const RequestedReport&) = delete;
  ~RequestedReport();

  // redirect()
  //
  // Takes `output` (GoogleTest's output setting, valid in form: "xml", "json:report.json",
  // "xml:reports/") as the report asked for, and creates the file in memory that GoogleTest is to
  // write it into instead; nothing is created on disk yet. Returns an empty string, or one line
  // saying why not.
  [[nodiscard]] std::string redirect(std::string_view output);

  // redirected_output()
  //
  // Returns the output setting that has GoogleTest write the report into the memory file. It
  // must be given to GoogleTest before its initialisation, which fixes where reports go.
  [[nodiscard]] std::string redirected_output() const;

  // open()
  //
  // Opens, without truncating it, the file that the output setting names for the program
  // `program`, creating it and its directory as GoogleTest would. Returns an empty string, or one
  // line saying why the report cannot be written there.
  [[nodiscard]] std::string open(std::string_view program);

  // deliver()
  //
  // Writes what GoogleTest wrote into the memory file to the report's file, replacing what the file
  // held. Returns an empty string once every byte is written, or one line saying what failed.
  [[nodiscard]] std::string deliver();

 private:
  std::string format_;
  std::string path_;
  int target_ = -1;
  int memory_ = -1;
};

}  // namespace check_harness::detail
