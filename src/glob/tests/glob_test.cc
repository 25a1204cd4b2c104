/*
 * Checks the glob language, its error texts and the behaviour of sets through the public
 * interface. Two tables drive the single-pattern tests: one runs pattern and path pairs through a
 * compiled set, the other compares the exact parse error. The GlobSet tests then cover index
 * order, the empty set, and which error wins when compiling fails.
 */
#include "src/glob/glob.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/glob/glob_set.h"

namespace marrowkit {
namespace {

// Compiles a set of one pattern, so a match is exactly the index list {0}. The streamed error() is
// evaluated only when the expectation fails, and the later has_value() test is needed because
// EXPECT_TRUE does not return.
bool glob_matches(const std::string& pattern, const std::string& path) {
  auto set = GlobSet::compile(std::vector<std::string>{pattern});
  EXPECT_TRUE(set.has_value()) << pattern << ": " << set.error().text();
  return set.has_value() && set->matches(path) == std::vector<std::size_t>{0};
}

TEST(Glob, MatchesWholePathsWithTheGlobLanguage) {
  struct Case {
    std::string pattern;
    std::string path;
    bool matches;
  };
  const Case cases[] = {
      // A backslash escapes the next character and is never a separator.
      {"assets\\minecraft/**", "assetsminecraft/x", true},
      {"assets\\minecraft/**", "assets/minecraft/x", false},
      {"a\\*", "a*", true},
      {"a\\*", "ab", false},
      // * and ? stay inside one component.
      {"*.png", "a.png", true},
      {"*.png", "d/a.png", false},
      {"?", "a", true},
      {"?", "\xC3\xA9", true},
      {"?", "/", false},
      {"?*.png", ".png", false},
      // ** spans whole components, none included.
      {"**", "a/b/c", true},
      {"**/b.txt", "b.txt", true},
      {"**/b.txt", "a/c/b.txt", true},
      {"**/b.txt", "ab.txt", false},
      {"a/**/b", "a/b", true},
      {"a/**/b", "a/x/y/b", true},
      {"a/**/b", "a/xb", false},
      {"a/**", "a/x/y", true},
      {"a/**", "a", false},
      {"assets/*/textures/**/?*.png", "assets/minecraft/textures/stone.png", true},
      // A ** inside a component matches like *.
      {"a**b", "axyb", true},
      {"a**b", "ax/yb", false},
      {"**.png", "d/a.png", false},
      {"a/***/b", "a/x/y/b", false},
      // Brace alternatives; a comma outside braces is literal.
      {"{a,b/c}.txt", "b/c.txt", true},
      {"{a,b/c}.txt", "c.txt", false},
      {"x{,y}", "x", true},
      {"x{,y}", "xy", true},
      {"{**/x,y}", "x", true},
      {"{**/x,y}", "a/b/x", true},
      // A whole ** ending an alternative also matches no component.
      {"x/{a,**}/y", "x/y", true},
      {"x/{a,**}/y", "x/q/r/y", true},
      {"x/{a,**}/y", "x/a/y", true},
      {"x/{a,**}/y", "x/ay", false},
      {"{**}/b", "b", true},
      {"a,b", "a,b", true},
      // Character classes.
      {"[0-9]*", "5a", true},
      {"[0-9]*", "a5", false},
      {"[!a]", "b", true},
      {"[!a]", "a", false},
      {"[^a]", "a", false},
      {"[]]", "]", true},
      {"[a-]", "-", true},
      {"[-a]", "-", true},
      {"[\xC3\xA9-\xC3\xBC]", "\xC3\xB6", true},
      {"[{]x[}]", "{x}", true},
      {"[*]", "a", false},
      // Case-sensitive; regular-expression syntax is literal.
      {"pack.png", "PACK.PNG", false},
      {"a+b(c).$^|", "a+b(c).$^|", true},
      {"a b", "a b", true},
      // Names may hold a newline.
      {"*", "a\nb", true},
      {"**", "a\n/b", true},
      {"?", "\n", true},
  };
  // The message names pattern and path, as the failing row could not be told from two booleans.
  // EXPECT_EQ lets the remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(glob_matches(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
}

TEST(Glob, ReportsInvalidPatterns) {
  struct Case {
    std::string pattern;
    std::string text;
  };
  // In "[]" the bracket right after the opening one is a literal member, so the class is still
  // unclosed at the end of the pattern.
  const Case cases[] = {
      {"[a-", "error parsing glob '[a-': unclosed character class; missing ']'"},
      {"[]", "error parsing glob '[]': unclosed character class; missing ']'"},
      {"[z-a]", "error parsing glob '[z-a]': invalid range; 'z' > 'a'"},
      {"a}", "error parsing glob 'a}': unopened alternate group; missing '{' (maybe escape '}' with '[}]'?)"},
      {"{a,b", "error parsing glob '{a,b': unclosed alternate group; missing '}' (maybe escape '{' with '[{]'?)"},
      {"{a,{b}}", "error parsing glob '{a,{b}}': nested alternate groups are not allowed"},
      {"a\\", "error parsing glob 'a\\': dangling '\\'"},
  };
  for (const Case& c : cases) {
    auto glob = Glob::parse(c.pattern);
    // Must be an ASSERT: calling error() on an expected that holds a value is undefined.
    ASSERT_FALSE(glob.has_value()) << c.pattern;
    EXPECT_EQ(glob.error().text(), c.text);
  }
}

TEST(GlobSet, GivesEveryMatchingIndexInAscendingOrder) {
  auto set = GlobSet::compile(std::vector<std::string_view>{"**/*.json", "x", "a/**", "a/b.json", "*"});
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->size(), 5u);
  EXPECT_EQ(set->matches("a/b.json"), (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(set->matches("x"), (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(set->matches("b/c"), std::vector<std::size_t>{});

  // An empty set holds no compiled automaton, so matches() has to answer without one.
  auto empty = GlobSet::compile(std::vector<std::string>{});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->matches("anything").empty());
}

TEST(GlobSet, ReportsTheFirstInvalidPatternOrTheEnginesText) {
  // Both the second and the third pattern are invalid; parsing in order means that the range error
  // of index 1 is reported and "{" is never reached.
  auto invalid = GlobSet::compile(std::vector<std::string_view>{"ok", "[b-a]", "{"});
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().text(), "error parsing glob '[b-a]': invalid range; 'b' > 'a'");

  // Each compiles on its own, but not both together.
  const std::vector<std::string> big = {"a" + std::string(9000, '?'), "b" + std::string(9000, '?')};
  // Shows that one pattern of this length fits the engine's budget, so the failure below comes
  // from the combined size.
  ASSERT_TRUE(GlobSet::compile(std::span(big).first(1)).has_value());
  auto too_large = GlobSet::compile(big);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().text(), "pattern too large - compile failed");

  // Valid as a glob, but no valid UTF-8 for the engine.
  auto engine = GlobSet::compile(std::vector<std::string_view>{"a\xFF"});
  ASSERT_FALSE(engine.has_value());
  // The kind separates an engine error from a parse error. The wording belongs to RE2, so the text
  // is only checked to be present and without the glob prefix.
  EXPECT_EQ(engine.error().kind(), GlobError::Kind::kRegex);
  EXPECT_FALSE(engine.error().text().empty());
  EXPECT_FALSE(engine.error().text().starts_with("error parsing glob")) << engine.error().text();
}

}  // namespace
}  // namespace marrowkit
