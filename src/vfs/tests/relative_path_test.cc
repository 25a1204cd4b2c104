/*
 * Checks both sides of the path rule: accepted text comes back unchanged, and refused text gives
 * the exact message and debug form.
 */
#include "src/vfs/relative_path.h"

#include <gtest/gtest.h>

#include <string>

namespace marrowkit {
namespace {

TEST(RelativePath, AcceptsUtf8UpTo65535Bytes) {
  // Plain ASCII, two-byte characters and a path of exactly the greatest length.
  for (const std::string& text :
       {std::string("pack.png"), std::string("assets/minecraft/\xC3\xA9t\xC3\xA9.png"), std::string(65535, 'a')}) {
    auto path = RelativePath::create(text);
    ASSERT_TRUE(path.has_value()) << text.size();
    EXPECT_EQ(path->text(), text);
  }
}

TEST(RelativePath, RejectsNonUnicodeAndTooBigPaths) {
  struct Case {
    std::string input;
    std::string text;
    std::string debug;
  };
  // The byte FF never occurs in UTF-8, so it shows up as U+FFFD, encoded EF BF BD, in both texts.
  // The 65536-byte row is one byte over the limit.
  const Case cases[] = {
      {"a/b\xFF.png", "The path contains non UTF-8 characters: a/b\xEF\xBF\xBD.png",
       "NonUnicode(\"a/b\xEF\xBF\xBD.png\")"},
      {std::string(65536, 'a'), "The path exceeds the 65535 bytes size limit", "TooBig"},
      // Non-Unicode is reported first, even when the path is also too long.
      {std::string(65536, 'a') + "\xFF",
       "The path contains non UTF-8 characters: " + std::string(65536, 'a') + "\xEF\xBF\xBD",
       "NonUnicode(\"" + std::string(65536, 'a') + "\xEF\xBF\xBD\")"},
  };
  for (const Case& c : cases) {
    auto path = RelativePath::create(c.input);
    ASSERT_FALSE(path.has_value());
    EXPECT_EQ(path.error().text(), c.text);
    EXPECT_EQ(path.error().debug_text(), c.debug);
  }
}

}  // namespace
}  // namespace marrowkit
