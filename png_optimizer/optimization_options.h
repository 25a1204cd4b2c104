// The settings of one optimization: which filter strategies are tried,
// which compressor writes the final image data, which reductions may run,
// which auxiliary chunks are kept and how long the whole may take.
// The caller owns the options; the optimizer only reads them.
#ifndef MARROWKIT_PNG_OPTIMIZER_OPTIMIZATION_OPTIONS_H_
#define MARROWKIT_PNG_OPTIMIZER_OPTIMIZATION_OPTIONS_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "png_optimizer/image_data.h"

namespace ferncrest {

// A set that remembers insertion order: iteration yields the values in the
// order they were first inserted; inserting a present value changes
// nothing. Meant for the handful of values the options hold.
template <typename T>
class InsertionOrderedSet {
 public:
  InsertionOrderedSet() = default;
  InsertionOrderedSet(std::initializer_list<T> values) {
    for (const T& value : values) insert(value);
  }

  // Returns whether the value was new.
  bool insert(const T& value) {
    if (contains(value)) return false;
    values_.push_back(value);
    return true;
  }
  bool erase(const T& value) {
    const auto it = std::find(values_.begin(), values_.end(), value);
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
  }
  bool contains(const T& value) const {
    return std::find(values_.begin(), values_.end(), value) != values_.end();
  }
  std::size_t size() const {
    return values_.size();
  }
  bool empty() const {
    return values_.empty();
  }
  auto begin() const {
    return values_.begin();
  }
  auto end() const {
    return values_.end();
  }

  friend bool operator==(const InsertionOrderedSet&, const InsertionOrderedSet&) = default;

 private:
  std::vector<T> values_;
};

// The per-row filter choice. 0 to 4 are the PNG filter types applied to
// every row; 5 to 9 choose a type per row. The value order also breaks
// ties between filter trials (the smaller value wins).
enum class FilterStrategy : std::uint8_t {
  kNone = 0,
  kSub = 1,
  kUp = 2,
  kAverage = 3,
  kPaeth = 4,
  kMinSum = 5,
  kEntropy = 6,
  kBigrams = 7,
  kBigEnt = 8,
  kBrute = 9,
};

// The variant name: "None", "Sub", ..., "Brute".
std::string_view display_text(FilterStrategy filter);

using FilterSet = InsertionOrderedSet<FilterStrategy>;

// The compressor of the final image data (and of recompressed ICC
// profiles).
struct DeflaterChoice {
  enum class Kind : std::uint8_t { kLibdeflate = 0, kZopfli = 1 };
  Kind kind = Kind::kLibdeflate;
  // The libdeflate level (0 to 12) or the Zopfli iteration count.
  std::uint8_t value = 12;

  static DeflaterChoice libdeflate(std::uint8_t level) {
    return {Kind::kLibdeflate, level};
  }
  static DeflaterChoice zopfli(std::uint8_t iterations) {
    return {Kind::kZopfli, iterations};
  }
  friend bool operator==(const DeflaterChoice&, const DeflaterChoice&) = default;
};

// The level in decimal for libdeflate, "zopfli" for Zopfli.
std::string display_text(DeflaterChoice choice);

// A four-byte PNG chunk type such as "iCCP".
using ChunkName = std::array<char, 4>;

inline ChunkName chunk_name(std::string_view text) {
  ChunkName name{};
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 4), name.begin());
  return name;
}

// Which auxiliary chunks go into the output file.
struct KeepAll {
  friend bool operator==(const KeepAll&, const KeepAll&) = default;
};
// Keeps the chunks whose name is not listed.
struct RemoveListed {
  InsertionOrderedSet<ChunkName> names;
  friend bool operator==(const RemoveListed&, const RemoveListed&) = default;
};
// Keeps only sRGB, iCCP, cICP and pHYs.
struct KeepEssential {
  friend bool operator==(const KeepEssential&, const KeepEssential&) = default;
};
// Keeps only the listed chunks.
struct KeepListed {
  InsertionOrderedSet<ChunkName> names;
  friend bool operator==(const KeepListed&, const KeepListed&) = default;
};
struct RemoveAll {
  friend bool operator==(const RemoveAll&, const RemoveAll&) = default;
};
using ChunkStripMode = std::variant<KeepAll, RemoveListed, KeepEssential, KeepListed, RemoveAll>;

// A duration of whole seconds and nanoseconds (below 1,000,000,000).
struct TimeLimit {
  std::uint64_t seconds = 0;
  std::uint32_t nanoseconds = 0;

  static TimeLimit of_seconds(std::uint64_t seconds) {
    return {seconds, 0};
  }
  friend auto operator<=>(const TimeLimit&, const TimeLimit&) = default;
};

// The defaults are lossless settings without a time limit; a caller that
// needs particular settings sets every field.
struct OptimizationOptions {
  // Which auxiliary chunks are written, and whether an iCCP chunk may
  // become sRGB.
  ChunkStripMode chunk_strip_mode = RemoveAll{};
  // Counted from the start of the optimization; once elapsed, the
  // remaining reductions, evaluations and filter trials are skipped.
  // Absent: no limit.
  std::optional<TimeLimit> time_limit;
  // The strategies of the filter phase, tried in set order.
  FilterSet filter_set = {FilterStrategy::kNone, FilterStrategy::kBigrams, FilterStrategy::kMinSum,
                          FilterStrategy::kBigEnt, FilterStrategy::kBrute};
  DeflaterChoice deflater_choice = DeflaterChoice::libdeflate(12);
  // Permits changing the colour of fully transparent pixels and palette
  // entries (zeroing, merging, alpha removal with a transparent colour,
  // rewriting in the row filters).
  bool alpha_optimizations = true;
  // 16 to 8 bits, unpacking below 8 bits, packing into 1, 2 or 4 bits.
  bool reduce_bit_depth = true;
  // Gray channels, alpha removal, palette expansion and conversion.
  bool reduce_color_type = true;
  // Palette compaction and sorting.
  bool reduce_palette = true;
  // Permits results with a grayscale colour type.
  bool reduce_grayscale = true;
  // Recompress the image data even when no step changed the image.
  bool recompress_unchanged = true;
  // Narrow 16-bit samples by scaling when they do not narrow losslessly.
  bool scale_16_bit = false;
  // Choose the filter by fast trial compression and compress only the
  // winner with `deflater_choice`.
  bool quick_filter_evaluation = true;
  // The interlacing to convert to; absent keeps the input's.
  std::optional<InterlaceMode> target_interlacing;
};

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_OPTIMIZATION_OPTIONS_H_
