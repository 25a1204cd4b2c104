// The pack metadata step on any pack.mcmeta. Properties: the step reads
// the file and fails as the check of its bytes does, leaving the quirks and
// the mask alone then; on success the quirks and the mask are those of the
// pack_format, named by one notice; and the file's document, rewritten
// compact without comments, passes or fails the check as the file does.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/driver/pack_meta.h"
#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace marrowkit {
namespace {

using fuzz::check;

bool same(const std::expected<std::int32_t, PackMetaError>& a, const std::expected<std::int32_t, PackMetaError>& b) {
  if (a.has_value() != b.has_value()) return false;
  return a ? *a == *b : a.error().text() == b.error().text();
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  const std::span<const std::uint8_t> content(data, size);
  const std::filesystem::path& pack = fuzz::scratch_directory();
  {
    std::ofstream file(pack / "pack.mcmeta", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    check(file.good(), "pack.mcmeta can be written");
  }

  const MinecraftQuirkSet quirks_before(0b10001);
  AssetTypeMask mask_before;
  mask_before.insert(AssetType::kMinecraftMetadata);
  mask_before.insert(AssetType::kMinecraftMetadataWithComments);
  MinecraftQuirkSet quirks = quirks_before;
  AssetTypeMask mask = mask_before;
  auto [sender, receiver] = StatusChannel::make(kStatusChannelCapacity);
  const auto step = read_pack_meta(OsFilesystem(), pack, quirks, true, &sender, true, mask);
  { auto dropped = std::move(sender); }
  std::vector<std::string> notices;
  for (;;) {
    auto received = receiver.receive();
    if (std::holds_alternative<StatusChannel::Closed>(received)) break;
    const auto* notification = std::get_if<StatusNotification>(&received);
    check(notification != nullptr && std::holds_alternative<Notice>(*notification), "the step sends notices only");
    notices.push_back(std::get<Notice>(*notification).text);
  }

  const auto checked = check_pack_meta(content);
  check(step.has_value() == checked.has_value(), "the step fails as the check of its bytes does");
  if (!checked) {
    check(step.error().text() == checked.error().text(), "the step fails with the check's error");
    check(quirks == quirks_before && mask == mask_before && notices.empty(), "a failed step changes nothing");
  } else {
    check(quirks == detected_quirks(*checked), "the quirks are the pack_format's");
    check(mask == detected_asset_type_mask(*checked), "the mask is the pack_format's");
    check(notices.size() == 1 && notices[0].starts_with("Working around automatically detected Minecraft quirks: "),
          "one notice names the quirks");
  }

  const auto document = read_json_text(content, JsonSyntax::kWithComments);
  if (!document) return 0;
  std::vector<std::uint8_t> compact;
  write_json(*document, JsonStyle::kCompact, compact);
  check(same(check_pack_meta(compact), checked), "the compact document passes or fails as the file does");
  return 0;
}
