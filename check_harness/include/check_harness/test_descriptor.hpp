// The description of one check, as a check executable hands it to the harness.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>

namespace check_harness {

// Where a check runs relative to the code it checks.
enum class TestKind : std::uint8_t {
  Unit,         // Inside the library it checks.
  Integration,  // In an executable of its own, through the library's public interface.
};

// A 1-based span of source text on one line or several.
struct SourceSpan {
  std::uint32_t start_line;
  std::uint32_t start_col;
  std::uint32_t end_line;
  std::uint32_t end_col;
};

// One check: what the harness shows, whether and how it runs, and the function it calls.
struct TestDescriptor {
  std::string_view name;  // Identifies the check in reports and selections.
  bool skipped;           // Reported as skipped instead of run.
  std::optional<std::string_view> skip_reason;
  bool expects_failure;          // Passes only if an assertion of the check fails.
  std::string_view source_unit;  // Source file path, relative to the project root.
  std::uint32_t start_line;      // Span of the check's name in `source_unit`.
  std::uint32_t start_col;
  std::uint32_t end_line;
  std::uint32_t end_col;
  TestKind kind;
  void (*run)();  // Returning is a pass; a failed assertion fails the check.
};

// Where a function of a given name is defined; build-time generated tables list these.
struct LocatedName {
  std::string_view name;
  SourceSpan span;
};

// span_of()
//
// Returns the span of `name` in `located`. Evaluated in a constant expression, a name that is
// not in `located` does not compile, so a descriptor cannot point at a function that is not
// defined where the table says.
[[nodiscard]] constexpr SourceSpan span_of(std::span<const LocatedName> located,
                                           std::string_view name) {
  for (const LocatedName& entry : located) {
    if (entry.name == name) {
      return entry.span;
    }
  }
  throw std::invalid_argument("no check function of this name is defined in the source unit");
}

}  // namespace check_harness
