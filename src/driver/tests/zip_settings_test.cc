/*
 * Checks the derived ZIP settings in two parts. A table compares whole structs for the values that
 * depend on the conformance level, the time switch and the spooling size; then one set of options
 * checks, field by field, the values that are carried over.
 */
#include "src/driver/zip_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace marrowkit {
namespace {

TEST(PressleZipSettings, DerivedFromTheGlobalOptions) {
  struct Case {
    ZipSpecConformanceLevel level;
    bool never_store_times;
    std::uint64_t spool_mib;
    // Fields a row leaves out keep the struct's defaults.
    PressleZipSettings settings;
  };
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  // The rows around 2^44 pin the saturation: 2^44 - 1 MiB is 2^64 - 2^20 bytes, written as kMax -
  // 2^20 + 1, and one MiB more gives kMax.
  const Case cases[] = {
      {ZipSpecConformanceLevel::kPedantic, false, 0, {.spool_buffers_size = 0}},
      {ZipSpecConformanceLevel::kHigh, false, 1, {.spool_buffers_size = 1 << 20, .store_pressle_time = true}},
      {ZipSpecConformanceLevel::kHigh,
       true,
       (std::uint64_t{1} << 44) - 1,
       {.spool_buffers_size = kMax - (1 << 20) + 1}},
      {ZipSpecConformanceLevel::kBalanced,
       false,
       std::uint64_t{1} << 44,
       {.spool_buffers_size = kMax, .store_pressle_time = true, .enable_deduplication = true}},
      {ZipSpecConformanceLevel::kDisregard,
       true,
       3,
       {.spool_buffers_size = 3 << 20, .enable_obfuscation = true, .enable_deduplication = true}},
  };
  for (const Case& c : cases) {
    GlobalOptions options;
    options.zip_spec_conformance_level = c.level;
    options.never_store_pressle_times = c.never_store_times;
    options.spooling_buffers_size = c.spool_mib;
    // The spooling size differs in every row, so it identifies the failing one.
    EXPECT_EQ(pressle_zip_settings(options), c.settings) << c.spool_mib;
  }
  GlobalOptions options;
  options.zip_compression_iterations = 7;
  options.percentage_of_zip_structures_tuned_for_obfuscation_discretion = 37;
  options.size_increasing_zip_obfuscation = true;
  options.work_around_minecraft_quirks.insert(MinecraftQuirk::kJava8ZipParsing);
  const PressleZipSettings settings = pressle_zip_settings(options);
  EXPECT_EQ(settings.zopfli_iterations, 7);
  EXPECT_EQ(settings.obfuscation_discretion_percentage, 37);
  EXPECT_TRUE(settings.size_increasing_obfuscation);
  EXPECT_TRUE(settings.java8_zip_parsing_workaround);
}

}  // namespace
}  // namespace marrowkit
