// `#moj_import` placeholders: the restore rules, the Windows join rules they
// rely on (on any host), and imports through the preprocessor and back.
#include "src/glsl/moj_import_placeholders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "src/glsl/directive_insertion.h"
#include "src/glsl/preprocessor.h"
#include "src/glsl/printer.h"
#include "src/glsl/tests/glsl_test_support.h"
#include "src/glsl/windows_path.h"

namespace marrowkit::glsl {
namespace {

// std::string copies, so that the tables below can join them to literals with +.
const std::string kPrefix(kMojImportPlaceholderPrefix);
const std::string kMarker(kRelativeMarker);

struct RestoreCase {
  std::string printed;
  std::string restored;
};

TEST(RestoreMojImportLine, FollowsTheRestoreTable) {
  // The marker followed by a backslash is what joining an angle-bracket import to the marker
  // directory yields, so only that form comes back as <...>. The marker alone, or followed by a
  // slash, is taken as a quoted name. Blanks before the prefix are dropped with it, while a line
  // that does not match keeps everything.
  const RestoreCase cases[] = {
      {"    " + kPrefix + kMarker + "\\fog.glsl", "#moj_import <fog.glsl>"},
      {kPrefix + "light.glsl", "#moj_import \"light.glsl\""},
      {kPrefix + kMarker + "\\sub/fog.glsl", "#moj_import <sub/fog.glsl>"},
      {kPrefix, "#moj_import \"\""},
      {kPrefix + kMarker, "#moj_import \"" + kMarker + "\""},
      {kPrefix + kMarker + "/fog.glsl", "#moj_import \"" + kMarker + "/fog.glsl\""},
      {"\t\n\f\r " + kPrefix + "a.glsl", "#moj_import \"a.glsl\""},
      // Only tab, line feed, form feed, carriage return and space are skipped.
      {"\v" + kPrefix + "a.glsl", "\v" + kPrefix + "a.glsl"},
      {"\xC2\xA0" + kPrefix + "a.glsl", "\xC2\xA0" + kPrefix + "a.glsl"},
      {"x" + kPrefix + "a.glsl", "x" + kPrefix + "a.glsl"},
      // The prefix counts with its final blank.
      {kPrefix.substr(0, kPrefix.size() - 1) + "\ta.glsl", kPrefix.substr(0, kPrefix.size() - 1) + "\ta.glsl"},
      {"#pragma optimize(on)", "#pragma optimize(on)"},
      {"", ""},
  };
  for (const RestoreCase& c : cases) EXPECT_EQ(restore_moj_import_line(c.printed), c.restored) << c.printed;
}

TEST(RestoreMojImports, KeepsEveryLineAndTheFinalLineFeed) {
  EXPECT_EQ(restore_moj_imports(""), "");
  EXPECT_EQ(restore_moj_imports("\n"), "\n");
  EXPECT_EQ(restore_moj_imports("#version 150\n" + kPrefix + kMarker + "\\a.glsl\nvoid main(){}\n" + kPrefix + "b"),
            "#version 150\n#moj_import <a.glsl>\nvoid main(){}\n#moj_import \"b\"");
  // Lines are split at the line feed only: the carriage return counts as part of the name and ends
  // up inside the quotes, and the empty second line stays.
  EXPECT_EQ(restore_moj_imports(kPrefix + "b\r\n\n"), "#moj_import \"b\r\"\n\n");
}

TEST(WindowsPath, JoinsAsWindowsDoes) {
  struct JoinCase {
    std::string directory;
    std::string path;
    std::string joined;
  };
  // A path with its own drive or share replaces the directory altogether, even the drive-relative
  // "C:x.glsl". A path that merely starts with a separator keeps the directory's drive or share:
  // "C:\a" and "\x" give "C:\x". A bare "C:" takes no separator, since "C:\x" would be another
  // place than "C:x". An empty path still adds the separator.
  const JoinCase cases[] = {
      {"", "a.glsl", "a.glsl"},
      {kMarker, "fog.glsl", kMarker + "\\fog.glsl"},
      {kMarker, "sub/fog.glsl", kMarker + "\\sub/fog.glsl"},
      {kMarker, "C:/x.glsl", "C:/x.glsl"},
      {kMarker, "C:x.glsl", "C:x.glsl"},
      {kMarker, "/x.glsl", "/x.glsl"},
      {kMarker, "\\x.glsl", "\\x.glsl"},
      {kMarker, "\\\\server\\share\\x.glsl", "\\\\server\\share\\x.glsl"},
      {kMarker, "//server/share/x.glsl", "//server/share/x.glsl"},
      {kMarker, "\\\\?\\C:\\x.glsl", "\\\\?\\C:\\x.glsl"},
      {"dir\\", "x", "dir\\x"},
      {"dir/", "x", "dir/x"},
      {"C:", "x", "C:x"},
      {"C:\\a", "\\x", "C:\\x"},
      {"\\\\server\\share\\a", "/x", "\\\\server\\share/x"},
      {"a\\b", "", "a\\b\\"},
  };
  for (const JoinCase& c : cases) {
    EXPECT_EQ(join_windows_path(c.directory, c.path), c.joined) << c.directory << " + " << c.path;
  }
}

TEST(WindowsPath, TellsAbsolutePathsAndParents) {
  EXPECT_TRUE(is_absolute_windows_path("C:/x.glsl"));
  EXPECT_TRUE(is_absolute_windows_path("c:\\x"));
  EXPECT_TRUE(is_absolute_windows_path("\\\\server\\share"));
  EXPECT_TRUE(is_absolute_windows_path("\\\\?\\anything"));
  // A drive without a separator depends on the current directory of that drive, and a leading
  // slash without a drive on the current drive, so neither is absolute.
  EXPECT_FALSE(is_absolute_windows_path("C:x.glsl"));
  EXPECT_FALSE(is_absolute_windows_path("/x.glsl"));
  EXPECT_FALSE(is_absolute_windows_path("x.glsl"));
  EXPECT_FALSE(is_absolute_windows_path(kMarker + "\\x.glsl"));

  // Cuts at the last separator of either kind and drops it, unless it is the root itself, as in
  // "\" and "C:\". The first case matters for nested imports: the parent of a file below the
  // marker is the marker again.
  EXPECT_EQ(windows_parent_directory(kMarker + "\\fog.glsl"), kMarker);
  EXPECT_EQ(windows_parent_directory("a/b\\c.glsl"), "a/b");
  EXPECT_EQ(windows_parent_directory("fog.glsl"), "");
  EXPECT_EQ(windows_parent_directory("\\x.glsl"), "\\");
  EXPECT_EQ(windows_parent_directory("C:\\x.glsl"), "C:\\");
  EXPECT_EQ(windows_parent_directory("C:x.glsl"), "C:");
}

// The placeholder file system, counting its reads.
class CountingFileSystem : public FileSystem {
 public:
  // Hands the caller's flag on to the inner file system, so the flag has to outlive this object.
  explicit CountingFileSystem(bool& imports_seen) : inner_(imports_seen) {}
  std::expected<std::string, std::string> canonicalize(std::string_view path) override {
    return inner_.canonicalize(path);
  }
  bool exists(std::string_view path) override {
    return inner_.exists(path);
  }
  std::expected<std::string, std::string> read(std::string_view path) override {
    // Counts before forwarding, so a read that fails is counted too.
    ++reads[std::string(path)];
    return inner_.read(path);
  }

  std::map<std::string, int> reads;

 private:
  ImportPlaceholderFileSystem inner_;
};

TEST(MojImportPlaceholders, ComeBackInTheFormTheyWereWrittenIn) {
  const char* shader =
      "#version 150\n"
      "#moj_import <fog.glsl>\n"
      "uniform vec4 ColorModulator;\n"
      "#moj_import <sub/fog.glsl>\n"
      "#moj_import \"light.glsl\"\n"
      "#moj_import <C:/x.glsl>\n"
      "#moj_import </x.glsl>\n"
      "#moj_import <fog.glsl>\n"
      "void main() {}\n";
  bool imports_seen = false;
  CountingFileSystem file_system(imports_seen);
  // The marker serves as the only include directory, so <fog.glsl> resolves to the marker, a
  // backslash and the name, while "light.glsl" stays free of it.
  auto parsed = preprocess_and_parse(shader, file_system, {kMarker}, ParseOptions{});
  ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
  EXPECT_TRUE(imports_seen);
  EXPECT_EQ(file_system.reads[kMarker + "\\fog.glsl"], 1);  // read once, expanded twice
  // Six import lines name five different files. The lookup above adds no entry as long as its file
  // was read; for a file never read, operator[] would insert a zero and change this size.
  EXPECT_EQ(file_system.reads.size(), 5u);

  // Has to come before printing: until then the placeholder directives are only in the list beside
  // the unit, and the text would have no lines to restore.
  insert_directives(parsed->unit, parsed->directives);
  std::string printed;
  print_translation_unit(parsed->unit, kCompactPrinterSettings, printed);
  // The two imports <C:/x.glsl> and </x.glsl> come back in quotes. Their paths replace the marker
  // when joined, so the placeholder holds no trace of the angle brackets.
  EXPECT_EQ(restore_moj_imports(printed),
            "#version 150\n"
            "#moj_import <fog.glsl>\n"
            "uniform vec4 ColorModulator;\n"
            "#moj_import <sub/fog.glsl>\n"
            "#moj_import \"light.glsl\"\n"
            "#moj_import \"C:/x.glsl\"\n"
            "#moj_import \"/x.glsl\"\n"
            "#moj_import <fog.glsl>\n"
            "void main(){}");
}

// The skipped text is never included, so the flag stays false and the import is gone from the
// output along with its #if block.
TEST(MojImportPlaceholders, AnImportInASkippedBlockIsNotSeen) {
  auto parsed = support::parse_shader("#if 0\n#moj_import <fog.glsl>\n#endif\nvoid main() {}");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_FALSE(parsed->imports_seen);
  EXPECT_EQ(support::print(parsed->unit, kCompactPrinterSettings), "void main(){}");
}

}  // namespace
}  // namespace marrowkit::glsl
