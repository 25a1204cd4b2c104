/*
 * Checks the properties kind through its stream, first against literal results for both modes,
 * then against a real java.util.Properties. For that comparison loaded_form renders what
 * JavaPropertiesReader reads, minified gives the rewritten file, and java_loads runs an external
 * checker over a temporary folder holding both, so reader and writer are judged separately. JDK
 * files and seeded random inputs widen the range. The tests that need a JDK fail without one,
 * while the corpus test is skipped unless its environment variable is set.
 */
#include "src/pack_file/properties_file/properties_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/pack_file/properties_file/java_properties_reader.h"
#include "testing/command.h"
#include "testing/files.h"
#include "testing/pack_file_streams.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

namespace fs = std::filesystem;
using testing::eio_text;
using testing::failing_reader_of;
using testing::items_of;
using testing::reader_of;
using Items = std::vector<std::string>;

// Runs the kind over the input and returns its items as strings: a chunk as its description, "|"
// and its bytes, an error as "!", the kind, "|" and the message.
Items run(const std::string& input, bool minify, std::size_t piece = 8192) {
  return items_of(PropertiesFile({.reader = reader_of(input, piece),
                                  .size_hint = input.size(),
                                  .asset_type = AssetType::kGenericProperties,
                                  .options = {.minify_properties = minify}})
                      .process());
}

// Returns only the bytes after the prefix. On failure it records the failure and returns an empty
// string so the caller can go on; an empty result alone therefore proves nothing, since a file of
// comments minifies to nothing too.
std::string minified(const std::string& input) {
  const Items items = run(input, true);
  if (items.size() != 1 || !items[0].starts_with("Minified|")) {
    ADD_FAILURE() << "not minified: " << input;
    return "";
  }
  return items[0].substr(std::string_view("Minified|").size());
}

const std::string kBom = "\xEF\xBB\xBF";

TEST(PropertiesFile, MinifiesOrValidates) {
  struct Case {
    std::string input;
    Items minified;
    Items copied;
  };
  const std::string not_enough =
      "!PropertiesFile|Properties parse error: Malformed \\uxxxx encoding: not enough digits.";
  const Case cases[] = {
      {"# comment\n\nkey1 : value1\r\nkey2 = first\\\n    second line",
       {"Minified|key1=value1\nkey2=firstsecond\\ line\n"},
       {"Validated and copied|# comment\n\nkey1 : value1\r\nkey2 = first\\\n    second line"}},
      {"", {"Minified|"}, {"Validated and copied|"}},
      {"# only a comment\n", {"Minified|"}, {"Validated and copied|# only a comment\n"}},
      {"dup=1\ndup=2", {"Minified|dup=1\ndup=2\n"}, {"Validated and copied|dup=1\ndup=2"}},
      // A UTF-8 byte order mark goes in both modes; the other bytes stay.
      {kBom + "k=\xC3\xA9", {"Minified|k=\xC3\xA9\n"}, {"Validated and copied|k=\xC3\xA9"}},
      {kBom, {"Minified|"}, {"Validated and copied|"}},
      {"\xEF\xBB=x", {"Minified|\xEF\xBB=x\n"}, {"Validated and copied|\xEF\xBB=x"}},
      {"a=1\nk=\\u12", {not_enough + " (line_number = 2)"}, {not_enough + " (line_number = 2)"}},
      {"\n\nk=\\uzzzz",
       {"!PropertiesFile|Properties parse error: Malformed \\uxxxx encoding: not hex. (line_number = 3)"},
       {"!PropertiesFile|Properties parse error: Malformed \\uxxxx encoding: not hex. (line_number = 3)"}},
      {"k=\\udfff",
       {"!PropertiesFile|Properties parse error: Malformed \\uxxxx encoding: invalid character. (line_number = 1)"},
       {"!PropertiesFile|Properties parse error: Malformed \\uxxxx encoding: invalid character. (line_number = 1)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.input, true), c.minified) << c.input;
    EXPECT_EQ(run(c.input, false), c.copied) << c.input;
    // The same input with a piece argument of 3 must give the same result, so the outcome may not
    // depend on how the bytes arrive.
    EXPECT_EQ(run(c.input, true, 3), c.minified) << c.input;
  }
}

// The error must be the only item: nothing of "k=v" may appear as a chunk. The options are left at
// their defaults, as the read fails before the mode matters.
TEST(PropertiesFile, ReadErrorIsAnIoError) {
  EXPECT_EQ(
      items_of(PropertiesFile(
                   {.reader = failing_reader_of("k=v"), .size_hint = 3, .asset_type = AssetType::kGenericProperties})
                   .process()),
      (Items{"!PropertiesFile|I/O error: " + eio_text()}));
}

// The JDK's own configuration files, where this machine has them.
std::vector<fs::path> jdk_properties_files() {
  // A set of canonical paths, so a file reached through several symbolic links is listed once, and
  // the order is stable.
  std::set<fs::path> found;
  std::vector<fs::path> roots;
  for (const char* parent : {"/usr/lib/jvm", "/etc"}) {
    std::error_code error;
    // The error_code overload makes a missing parent directory an empty range instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(parent, error)) {
      const std::string name = entry.path().filename().string();
      // Under /etc only names beginning with "java-" count; under /usr/lib/jvm every entry does.
      if (std::string_view(parent) == "/etc" ? name.starts_with("java-") : true) roots.push_back(entry.path());
    }
  }
  for (const fs::path& root : roots) {
    std::error_code error;
    const fs::path conf = fs::exists(root / "conf", error) ? root / "conf" : root;
    for (auto it = fs::recursive_directory_iterator(conf, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      // Matches anywhere in the name, so "x.properties.template" is taken too.
      if (it->is_regular_file(error) && it->path().filename().string().find(".properties") != std::string::npos) {
        found.insert(fs::weakly_canonical(it->path(), error));
      }
    }
  }
  return {found.begin(), found.end()};
}

TEST(PropertiesFile, ValidationCopiesRealJavaFilesUnchanged) {
  const auto files = jdk_properties_files();
  ASSERT_FALSE(files.empty()) << "no JDK properties files (scripts/install-deps installs a JDK)";
  for (const fs::path& path : files) {
    std::string bytes = testing::read_text_file(path);
    const Items items = run(bytes, false);
    // The copy leaves out a leading byte order mark, so the expected bytes must as well.
    if (bytes.starts_with(kBom)) bytes.erase(0, kBom.size());
    EXPECT_EQ(items, Items{"Validated and copied|" + bytes}) << path;
  }
}

// Inputs that mix every construct of the syntax: raw bytes of all values,
// escapes of every kind (characters beyond windows-1252 and U+FFFF among
// them), separators, comments, continuations and the three line ends.
std::vector<std::string> generated_inputs(std::size_t count) {
  // The fixed seed gives the same inputs on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(20240611);
  // Uniform over 0 to n - 1; n must not be 0, because n - 1 would wrap around.
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const auto hex4 = [&](std::uint32_t unit) {
    static constexpr char kDigits[] = "0123456789abcdef0123456789ABCDEF";
    std::string out = "\\u";
    // An offset of 0 or 16 selects the lower-case or upper-case half of kDigits for all four
    // digits: the digit 10 is at index 10 as "a" and at 26 as "A".
    const std::size_t letter_case = pick(2) * 16;
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[((unit >> shift) & 0xF) + letter_case];
    return out;
  };
  const std::string structure = "\n\r=: \t\f#!";
  std::vector<std::string> inputs;
  for (std::size_t n = 0; n < count; ++n) {
    std::string input;
    const std::size_t tokens = pick(40);
    for (std::size_t t = 0; t < tokens; ++t) {
      switch (pick(10)) {
        case 0:
        case 1:
        case 2:
          input += static_cast<char>('a' + pick(26));
          break;
        case 3: {
          char byte;
          // A raw backslash would join with the next token, and before a "u" could form a
          // malformed escape.
          do byte = static_cast<char>(pick(256));
          while (byte == '\\');
          input += byte;
          break;
        }
        case 4:
          input += structure[pick(structure.size())];
          break;
        case 5: {
          char escaped;
          do escaped = static_cast<char>(pick(256));
          while (escaped == 'u');
          input += '\\';
          // Index 12 is the literal's terminating NUL, so an escaped NUL byte is among the
          // choices.
          input += pick(2) ? escaped : "tnfr\\ =:#!\n\r"[pick(13)];
          break;
        }
        case 6: {
          std::uint32_t unit;
          // Lone surrogates are drawn again because the reader rejects them. Half of the escapes
          // then use a value below 0x100 instead, where the writer often has a choice between byte
          // and escape.
          do unit = static_cast<std::uint32_t>(pick(0x10000));
          while (unit >= 0xD800 && unit <= 0xDFFF);
          input += hex4(pick(2) ? unit : static_cast<std::uint32_t>(pick(0x100)));
          break;
        }
        case 7: {
          // Spans U+10000 to U+10FFFF, the full range that surrogate pairs can express.
          const std::uint32_t c = 0x10000 + static_cast<std::uint32_t>(pick(0x100000));
          input += hex4(0xD800 + ((c - 0x10000) >> 10)) + hex4(0xDC00 + ((c - 0x10000) & 0x3FF));
          break;
        }
        case 8:
          // Takes 2 to 4 characters: a continuation followed by no blank, a space, or a space and
          // a tab.
          input += std::string("\\\n \t", 2 + pick(3));
          break;
        default:
          input += pick(2) ? "\r\n" : "\n";
          break;
      }
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

// The pairs as java.util.Properties keeps them (the last of equal keys),
// in the checker's form: hexadecimal UTF-16, sorted by key.
std::string loaded_form(const std::string& input) {
  const auto utf16_hex = [](std::u32string_view text) {
    std::u16string units;
    for (const char32_t c : text) {
      if (c > 0xFFFF) {
        units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        units += static_cast<char16_t>(c);
      }
    }
    char buffer[5];
    std::string out;
    for (const char16_t unit : units) {
      std::snprintf(buffer, sizeof buffer, "%04x", static_cast<unsigned>(unit));
      out += buffer;
    }
    return std::pair(units, out);
  };
  // Keyed by UTF-16 units, not code points, because that is how Java orders strings: U+10000
  // begins with 0xD800 and so sorts before U+E000.
  std::map<std::u16string, std::pair<std::string, std::string>> pairs;
  JavaPropertiesReader reader(testing::byte_span(input));
  while (auto item = reader.next()) {
    // One error replaces all pairs read before it. The line number is left out.
    if (!*item) return "ERROR " + item->error().description;
    auto [key_units, key_hex] = utf16_hex((*item)->key);
    pairs[key_units] = {key_hex, utf16_hex((*item)->value).second};
  }
  std::string out;
  // For "dup=1" followed by "dup=2" this gives "006400750070:0032;".
  for (const auto& [units, pair] : pairs) out += pair.first + ":" + pair.second + ";";
  return out;
}

// The Java checker, which the JDK of the install script provides: a test
// that needs it fails without it.
void require_java_checker() {
  // The ASSERT macros only return from this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  const fs::path checker = fs::path(MARROWKIT_JAVA_CLASSES_DIR) / "MarrowkitPropertiesLoadChecker.class";
  ASSERT_FALSE(std::string_view(MARROWKIT_JAVA).empty()) << "no Java runtime (scripts/install-deps installs one)";
  ASSERT_TRUE(fs::exists(checker)) << "the Java checker was not compiled: no javac";
}

// What java.util.Properties loads from each file of `directory`, in the
// checker's form: file name -> pairs, or "ERROR " and Java's message.
std::map<std::string, std::string> java_loads(const fs::path& directory) {
  const testing::CommandResult result = testing::run_command(
      testing::shell_quote(MARROWKIT_JAVA) + " -cp " + testing::shell_quote(MARROWKIT_JAVA_CLASSES_DIR) +
      " MarrowkitPropertiesLoadChecker " + testing::shell_quote(directory.string()));
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_EQ(result.exit_status, 0) << result.output;
  std::map<std::string, std::string> loaded;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    // The first tab separates name and form, so file names must not contain one. A line without a
    // tab maps to itself, because npos + 1 is 0.
    const std::size_t tab = line.find('\t');
    loaded[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return loaded;
}

TEST(PropertiesFile, JavaLoadsTheMinifiedFileAsTheOriginal) {
  ASSERT_NO_FATAL_FAILURE(require_java_checker());

  // The second input uses the highest and lowest surrogate pairs and ends in a lone backslash,
  // which is dropped and leaves an empty value. The third reads as k=v alone: CR LF after a
  // backslash is one line end, the second CR then ends the pair, and the last continuation leaves
  // an empty line on which "#" starts a comment.
  std::vector<std::string> inputs = {
      "cjk=\\u4e2d\\u6587\ncontrol=\\u0001abc\\u0000\\u001f\nc1=\\u0080\\u0081\\u009f",
      "emoji\\ud83d\\ude00=\\udbff\\udfff\\ud800\\udc00\nlast=\\",
      "k=\\\r\n  v\\\r\r\n\\\n\f\t #x=y",
  };
  std::string all_bytes = "k=";  // every byte; the line structure ones escaped
  for (int b = 0; b < 256; ++b) {
    // The backslash before LF and CR makes them continuations, which vanish from the value; the
    // doubled backslash stays as one.
    if (b == '\\' || b == '\n' || b == '\r') all_bytes += '\\';
    all_bytes += static_cast<char>(b);
  }
  inputs.push_back(all_bytes);
  for (const fs::path& path : jdk_properties_files()) inputs.push_back(testing::read_text_file(path));
  for (std::string& input : generated_inputs(300)) inputs.push_back(std::move(input));

  const testing::TempDir directory;
  std::vector<std::string> expected(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "case-%04zu", i);
    expected[i] = loaded_form(inputs[i]);
    directory.write(std::string(name) + ".in", inputs[i]);
    directory.write(std::string(name) + ".out", minified(inputs[i]));
  }

  std::map<std::string, std::string> loaded = java_loads(directory.path());
  // Two results per input, the original and its minified form; a missing one would otherwise only
  // show as an empty string below.
  ASSERT_EQ(loaded.size(), 2 * inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "case-%04zu", i);
    const std::string base = name;
    // The first comparison tests the reader against Java, the second whether the minified file
    // still loads as the same pairs.
    EXPECT_EQ(loaded[base + ".in"], expected[i]) << "Java reads the input otherwise: " << inputs[i];
    EXPECT_EQ(loaded[base + ".out"], expected[i]) << "Java reads the output otherwise: " << inputs[i];
  }
}

// A folder of properties files (a fuzz target's corpus, say) named by
// MARROWKIT_PROPERTIES_CORPUS: what the reader reads, Java loads the same,
// also from the minified file; what Java refuses, the reader refuses. (A
// lone surrogate, which Java keeps, the reader refuses alone.)
TEST(PropertiesFile, JavaLoadsACorpusAsTheReaderReadsIt) {
  const char* corpus = std::getenv("MARROWKIT_PROPERTIES_CORPUS");
  if (corpus == nullptr) GTEST_SKIP() << "MARROWKIT_PROPERTIES_CORPUS is not set";
  ASSERT_NO_FATAL_FAILURE(require_java_checker());
  const testing::TempDir directory;
  std::map<std::string, std::string> expected;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    const std::string input = testing::read_text_file(entry.path());
    // The kind drops a byte order mark that Java would read as text.
    if (!entry.is_regular_file() || input.starts_with(kBom)) continue;
    const std::string name = entry.path().filename().string();
    // The reference stays valid while the map grows, since std::map never moves its elements.
    const std::string& form = expected[name] = loaded_form(input);
    directory.write(name + ".in", input);
    // A refused input has no minified form, and minified() would record a failure for it.
    if (!form.starts_with("ERROR ")) directory.write(name + ".out", minified(input));
  }
  const std::map<std::string, std::string> loaded = java_loads(directory.path());
  for (const auto& [name, form] : expected) {
    // Throws if the checker reported nothing for this file, so a lost result cannot pass
    // unnoticed.
    const std::string& java = loaded.at(name + ".in");
    if (form.starts_with("ERROR ")) {
      // The reader's other two messages, for missing and for non-hexadecimal digits, must be
      // errors in Java too.
      if (!form.ends_with("invalid character.")) {
        EXPECT_TRUE(java.starts_with("ERROR ")) << name << ": " << form;
      }
      continue;
    }
    EXPECT_EQ(java, form) << name;
    EXPECT_EQ(loaded.at(name + ".out"), form) << name;
  }
}

}  // namespace
}  // namespace marrowkit
