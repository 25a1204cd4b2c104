// The GLSL preprocessor, parser and printer on any text, on a stack of the
// 4 MiB that any task may take of a worker's stack. Both parses run: the plain one
// (parse_without_preprocessing) on any bytes, and the full one as the
// shader kind runs it (preprocess_and_parse with `#moj_import`
// placeholders, directives put back) on valid UTF-8, which the kind
// requires first (but for texts with more than one #version: see
// full_parse), its placeholders printed back as `#moj_import` lines as the
// kind writes them. Properties: an error says what is wrong; a unit that
// parses, printed with either preset, parses again; printing that with the
// same preset gives the same text (a fixed point); and the unit printed
// readably and parsed again prints compactly as the first unit does (the
// same tree, but for float literals, which the compact preset shortens).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "src/glsl/directive_insertion.h"
#include "src/glsl/moj_import_placeholders.h"
#include "src/glsl/parser.h"
#include "src/glsl/preprocessor.h"
#include "src/glsl/printer.h"
#include "src/util/stack_thread.h"
#include "src/util/utf8.h"

namespace marrowkit::glsl {
namespace {

using fuzz::check;

constexpr std::size_t kWorkerStackBytes = std::size_t{4} << 20;
constexpr ParseOptions kOptions{};

// With `restore`, `#moj_import` placeholders become the lines they stand
// for, as the shader kind writes them.
std::string print(const TranslationUnit& unit, const PrinterSettings& settings, bool restore) {
  std::string out;
  print_translation_unit(unit, settings, out);
  return restore ? restore_moj_imports(out) : out;
}

// Whether a `#moj_import` line names its file with "/*" or "//" in it: the
// game takes the name up to its closing bracket or quote, while a parse
// that never saw the import reads a comment there.
bool import_name_holds_comment_opener(std::string_view printed) {
  for (std::size_t at = 0; (at = printed.find("#moj_import", at)) != std::string_view::npos; ++at) {
    const std::string_view line = printed.substr(at, printed.find('\n', at) - at);
    if (line.find("/*") != std::string_view::npos || line.find("//") != std::string_view::npos) return true;
  }
  return false;
}

void check_parsed(const std::expected<TranslationUnit, SyntaxError>& unit, bool restore) {
  if (!unit) {
    check(!unit.error().message.empty(), "an error says what is wrong");
    return;
  }
  const PrinterSettings* presets[] = {&kReadablePrinterSettings, &kCompactPrinterSettings};
  for (int i = 0; i < 2; ++i) {
    const PrinterSettings& settings = *presets[i];
    const PrinterSettings& other = *presets[1 - i];
    const std::string printed = print(*unit, settings, restore);
    // Both presets print the import lines alike.
    if (import_name_holds_comment_opener(printed)) return;
    const auto again = parse_without_preprocessing(printed, kOptions);
    if (!again) {
      std::fputs("printed:\n", stderr);
      std::fwrite(printed.data(), 1, printed.size(), stderr);  // NULs included
      std::fprintf(stderr, "\nerror: %s\n", again.error().text().c_str());
    }
    check(again.has_value(), "a printed unit parses again");
    const std::string reprinted = print(*again, settings, restore);
    const std::string other_printed = print(*unit, other, restore);
    const std::string other_reprinted = print(*again, other, restore);
    if (reprinted != printed || other_reprinted != other_printed) {
      std::fprintf(stderr, "printed:\n%s\nprinted again:\n%s\nother preset:\n%s\nother preset again:\n%s\n",
                   printed.c_str(), reprinted.c_str(), other_printed.c_str(), other_reprinted.c_str());
    }
    check(reprinted == printed, "printing the printed unit again gives the same text");
    // The compact preset shortens float literals, which the readable one
    // prints as they are written.
    check(&settings == &kCompactPrinterSettings || other_reprinted == other_printed,
          "the printed unit is the same tree");
  }
}

struct FullParse {
  std::expected<TranslationUnit, SyntaxError> unit;
  bool imports_seen = false;
};

// Nothing for a text with more than one #version, which is no GLSL: its
// first #version chooses the keywords, while the one #version put back
// takes the highest number, under which the printed text may read
// differently (`sample` is a keyword from 400 on).
std::optional<FullParse> full_parse(std::string_view text) {
  FullParse result;
  ImportPlaceholderFileSystem file_system(result.imports_seen);
  auto parsed = preprocess_and_parse(text, file_system, {std::string(kRelativeMarker)}, kOptions);
  if (!parsed) {
    result.unit = std::unexpected(std::move(parsed.error()));
    return result;
  }
  const auto versions = std::ranges::count(parsed->directives, DirectiveKind::kVersion, &Directive::kind);
  if (versions > 1) return std::nullopt;
  insert_directives(parsed->unit, parsed->directives);
  result.unit = std::move(parsed->unit);
  return result;
}

}  // namespace
}  // namespace marrowkit::glsl

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  const std::string_view text = fuzz::as_text({data, size});
  const bool ran = run_on_stack_of(glsl::kWorkerStackBytes, [&] {
    glsl::check_parsed(glsl::parse_without_preprocessing(text, glsl::kOptions), false);
    if (!is_valid_utf8(text)) return;
    if (const auto parsed = glsl::full_parse(text)) glsl::check_parsed(parsed->unit, parsed->imports_seen);
  });
  fuzz::check(ran, "a thread with a worker's stack can be made");
  return 0;
}
