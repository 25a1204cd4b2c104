/*
 * Checks how an entry's name is derived from its path and an optional canonical extension.
 */
#include "src/pack_file/entry_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace marrowkit {
namespace {

TEST(EntryName, ReplacesTheLastExtensionOfTheLastComponent) {
  struct Case {
    std::string path;
    std::optional<std::string_view> extension;
    std::string name;
  };
  // Without an extension the path stays as it is. A dot in a directory does not count, so
  // "assets/x.d/sounds/noext" gains ".ogg". In "..x" the last dot is at index 1, which leaves the
  // stem "." and gives "..ogg".
  const Case cases[] = {
      {"assets/x/sounds/b.c.oga", "ogg", "assets/x/sounds/b.c.ogg"},
      {"pack.mcmetac", "mcmeta", "pack.mcmeta"},
      {"assets/x/models/item/a.jsonc", "json", "assets/x/models/item/a.json"},
      {"assets/x/textures/a.png", std::nullopt, "assets/x/textures/a.png"},
      {"assets/x/sounds/noext", "ogg", "assets/x/sounds/noext.ogg"},
      {"assets/x.d/sounds/noext", "ogg", "assets/x.d/sounds/noext.ogg"},
      // Names starting with "." and ".." keep their whole name as stem.
      {"assets/x/sounds/.x", "ogg", "assets/x/sounds/.x.ogg"},
      {"..", "ogg", "...ogg"},
      {".x.wav", "ogg", ".x.ogg"},
      {"..x", "ogg", "..ogg"},
      {"a.", "ogg", "a.ogg"},
  };
  for (const Case& c : cases) EXPECT_EQ(entry_name(c.path, c.extension), c.name) << c.path;
}

}  // namespace
}  // namespace marrowkit
