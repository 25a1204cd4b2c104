/*
 * Rewrites a palette and the pixels that refer to it together, so that indices follow their
 * entries. Both reductions fill the new palette while building a 256-entry map from old to new
 * index, then pass the pixel bytes through that map; compact_palette copies them unchanged when no
 * index moves.
 */
#include "png_optimizer/src/reduction/palette.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace ferncrest {

std::int32_t palette_sort_key(const Rgba8& entry) {
  // The colour terms add up to at most 1000 x 255 = 255000, below 262144: black at alpha 254 has
  // the key 66584576 and still sorts before white at alpha 255 with 66591720. The largest key,
  // 66846720, fits 32 bits.
  return std::int32_t{entry.a} * 262144 - 299 * std::int32_t{entry.r} - 587 * std::int32_t{entry.g} -
         114 * std::int32_t{entry.b};
}

SharedImage reorder_palette(const ImageData& image) {
  const auto* indexed = std::get_if<Indexed>(&image.color_type);
  if (indexed == nullptr || image.bit_depth != BitDepth::kEight) return nullptr;
  const std::vector<Rgba8>& palette = indexed->palette;
  std::vector<std::size_t> order(palette.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return palette_sort_key(palette[a]) < palette_sort_key(palette[b]);
  });
  if (std::is_sorted(order.begin(), order.end())) return nullptr;

  std::array<std::uint8_t, 256> map{};
  Indexed sorted;
  sorted.palette.reserve(palette.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    // order[i] is the old index of the entry now at i, so map is the inverse: opaque black then
    // opaque white gives order 1, 0, and old index 0 becomes 1.
    if (order[i] < map.size()) map[order[i]] = static_cast<std::uint8_t>(i);
    sorted.palette.push_back(palette[order[i]]);
  }
  std::vector<std::uint8_t> data(image.data.size());
  std::transform(image.data.begin(), image.data.end(), data.begin(), [&](std::uint8_t index) { return map[index]; });
  return make_image(std::move(sorted), image.width, image.height, image.interlaced, BitDepth::kEight, std::move(data));
}

SharedImage compact_palette(const ImageData& image, bool alpha_optimizations) {
  const std::vector<Rgba8>& palette = std::get<Indexed>(image.color_type).palette;
  std::array<bool, 256> used{};
  for (const std::uint8_t index : image.data) used[index] = true;

  std::array<std::uint8_t, 256> map{};
  Indexed compacted;
  bool moved = false;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) continue;
    Rgba8 entry = i < palette.size() ? palette[i] : Rgba8{0, 0, 0, 255};
    // Gives all fully transparent entries the same value, so that the search below merges them.
    if (alpha_optimizations && entry.a == 0) entry = Rgba8{};
    auto& kept = compacted.palette;
    const auto position = static_cast<std::size_t>(std::find(kept.begin(), kept.end(), entry) - kept.begin());
    if (position == kept.size()) kept.push_back(entry);
    map[i] = static_cast<std::uint8_t>(position);
    moved = moved || map[i] != i;
  }
  // Unused entries at the end can go without moving an index: with 4 entries and pixels using 0, 1
  // and 2, the palette shrinks to 3 and the data stays as it is.
  if (!moved && compacted.palette.size() >= palette.size()) return nullptr;

  std::vector<std::uint8_t> data;
  if (moved) {
    data.resize(image.data.size());
    std::transform(image.data.begin(), image.data.end(), data.begin(), [&](std::uint8_t index) { return map[index]; });
  } else {
    data = image.data;
  }
  return make_image(std::move(compacted), image.width, image.height, image.interlaced, BitDepth::kEight,
                    std::move(data));
}

}  // namespace ferncrest
