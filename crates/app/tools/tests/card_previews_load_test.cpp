// card_previews_load's renders: it runs the render command it is given on cards files of the
// sizes it prints, and fails as soon as one render fails. The readings that follow the renders
// take tens of seconds and print figures only; scripts/test runs them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "scratch_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;
using test_support::run_process;

class CardLoadRenders : public test_support::ScratchFolder {
 protected:
  // A render command that appends to `renders.log` the picture's file name and the number of
  // cards and of notes in the cards file it is given, one render a line, and exits with the
  // status of `statuses` for the render of that number (0 past its end).
  [[nodiscard]] fs::path render_command(const std::vector<int>& statuses) const {
    std::string cases;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      cases += std::to_string(i + 1) + ") exit " + std::to_string(statuses[i]) + " ;; ";
    }
    fs::path script = root() / "render";
    std::ofstream{script} << "#!/bin/sh\n"
                          << "log='" << (root() / "renders.log").string() << "'\n"
                          << "echo \"$(basename \"$1\") $(grep -o '\"title\"' \"$2\" | wc -l)"
                             " $(grep -o '\"body\"' \"$2\" | wc -l)\" >>\"$log\"\n"
                          << "case $(wc -l <\"$log\") in " << cases << "esac\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }

  [[nodiscard]] std::vector<std::string> renders() const {
    std::ifstream log{root() / "renders.log"};
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  [[nodiscard]] ProcessResult run_load(const fs::path& render) const {
    return run_process({CARD_PREVIEWS_LOAD, render.string()},
                       {.working_directory = root(), .time_limit = std::chrono::seconds{60}});
  }
};

TEST_F(CardLoadRenders, RunsTheRenderOnFilesOfTheCardsItReportsAndStopsAtTheFirstFailure) {
  const ProcessResult result = run_load(render_command({0, 0, 7}));
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_EQ(result.err, "card_previews_load: the render of 100000 cards failed with status 7\n");
  EXPECT_EQ(renders(), (std::vector<std::string>{"picture.png 1000 1000", "picture.png 10000 10000",
                                                 "picture.png 100000 100000"}));
  // Each render that passed is a row of its cards, and the readings never start.
  std::istringstream out{result.out};
  std::vector<std::string> rows;
  for (std::string line; std::getline(out, line);) {
    if (!line.empty()) {
      rows.push_back(line.substr(0, line.find(' ')));
    }
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Rendering", "cards", "1000", "10000"})) << result.out;
}

TEST_F(CardLoadRenders, AFirstRenderThatFailsEndsTheRunAtOnce) {
  const ProcessResult result = run_load(render_command({3}));
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_EQ(result.err, "card_previews_load: the render of 1000 cards failed with status 3\n");
  EXPECT_EQ(renders(), std::vector<std::string>{"picture.png 1000 1000"});
}

TEST_F(CardLoadRenders, ARenderCommandThatCannotRunIsAFailure) {
  const ProcessResult result = run_load(root() / "no-such-render");
  EXPECT_EQ(result.exit_code, 1) << result.out << result.err;
  EXPECT_NE(result.err.find("card_previews_load: "), std::string::npos) << result.err;
}

}  // namespace
