/*
 * Checks the two debloat lists on small documents, the choice of list by asset type, and the path
 * forms that compile. The document cases go through debloated(), which parses, debloats and writes
 * compactly, so the comparison covers the order of members as well as their presence. The compile
 * test calls JsonPathRemover directly, since a path that fails inside a list ends in
 * internal_error.
 */
#include "src/pack_file/json_file/debloater.h"

#include <gtest/gtest.h>

#include <string>

#include "src/json/tests/json_test_support.h"
#include "src/pack_file/json_file/json_path_remover.h"

namespace marrowkit {
namespace {

std::string debloated(const std::string& text, BloatList list) {
  auto document = read_json_text(testing::byte_span(text), JsonSyntax::kStrict);
  EXPECT_TRUE(document.has_value()) << text;
  // EXPECT_TRUE does not stop the function, so this keeps a failed parse from being dereferenced.
  if (!document) return {};
  debloat_json_model(*document, list);
  return json_test::written(*document, JsonStyle::kCompact);
}

TEST(Debloater, RemovesListedMembersBySwapRemoval) {
  struct Case {
    BloatList list;
    std::string input;
    std::string output;
  };
  // In the meta case textures first takes the place of meta, then outliner that of name, and
  // removing textures brings elements to the front, which gives elements, outliner.
  const Case cases[] = {
      // The last member takes the removed one's place.
      {BloatList::kModel, R"({"credit":"me","textures":{"a":"b"},"elements":[]})",
       R"({"elements":[],"textures":{"a":"b"}})"},
      {BloatList::kTrainModel, R"({"meta":1,"name":2,"elements":3,"outliner":4,"textures":5})",
       R"({"elements":3,"outliner":4})"},
      // Comments go at every depth; credit and groups only at the root;
      // "comment" stays everywhere.
      {BloatList::kModel,
       R"({"__comment":"x","elements":[{"faces":{"up":{"__comment":"y","uv":[0]}}},[{"_comment":1,"k":2}]],)"
       R"("display":{"credit":"c","groups":[1],"comment":"z","__comment__":{"__comment":1}},"groups":[]})",
       R"({"display":{"credit":"c","groups":[1],"comment":"z"},"elements":[{"faces":{"up":{"uv":[0]}}},[{"k":2}]]})"},
      {BloatList::kModel, R"({"parent":"block/cube","textures":{"all":"x"}})",
       R"({"parent":"block/cube","textures":{"all":"x"}})"},
      // Train models: "color" goes directly inside elements entries, and at
      // every depth below outliner entries.
      {BloatList::kTrainModel,
       R"({"elements":[{"color":1,"from":[0],"faces":{},"deep":{"color":2}}],)"
       R"("outliner":["uuid-string",{"color":3,"children":[{"color":4,"origin":[1],"x":0}],"name":"g"}]})",
       R"({"elements":[{"deep":{"color":2},"from":[0]}],)"
       R"("outliner":["uuid-string",{"name":"g","children":[{"x":0}]}]})"},
      {BloatList::kTrainModel, R"({"animation_variable_placeholders":"","x":1})", R"({"x":1})"},
  };
  for (const Case& c : cases) EXPECT_EQ(debloated(c.input, c.list), c.output) << c.input;
}

TEST(Debloater, ListsBelongToModelTypesOnly) {
  EXPECT_EQ(bloat_list_for(AssetType::kMinecraftModel), BloatList::kModel);
  EXPECT_EQ(bloat_list_for(AssetType::kOptifineVanillaItemModelWithComments), BloatList::kModel);
  EXPECT_EQ(bloat_list_for(AssetType::kMtr3CustomTrainModelWithComments), BloatList::kTrainModel);
  EXPECT_EQ(bloat_list_for(AssetType::kGenericJson), std::nullopt);
  // A model by name, yet it takes the default branch and has no list.
  EXPECT_EQ(bloat_list_for(AssetType::kOptifineCustomEntityModel), std::nullopt);
}

TEST(JsonPathRemover, CompilesOnlyTheListForms) {
  // In order: a segment after a descendant, a last [*], no $, two missing names, an index, an
  // unclosed bracket, and a name cut short at the hyphen, which starts no form.
  for (const char* path : {"$..a.b", "$.a[*]", "a", "$.", "$..", "$[0]", "$['a'", "$.a-b"}) {
    EXPECT_FALSE(JsonPathRemover::compile(path).has_value()) << path;
  }
  // This list uses all four segment forms, so each branch of compile() that adds a segment
  // succeeds at least once.
  for (const auto path : kTrainModelBloatPaths) EXPECT_TRUE(JsonPathRemover::compile(path).has_value()) << path;
}

}  // namespace
}  // namespace marrowkit
