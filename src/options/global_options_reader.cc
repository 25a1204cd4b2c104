/*
 * Picks the global options out of the options file's top-level entries and turns their values into
 * a GlobalOptions. A schema table pairs each key with the function that reads its value and the
 * member that receives it. deserialize_global_options looks every entry's key up there and, on
 * success, leaves the entries it didn't recognise in the caller's vector. A bit mask of the fields
 * met catches repeated keys and afterwards tells which of the two machine-derived defaults have to
 * be computed.
 */
#include "src/options/global_options_reader.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "src/options/enum_names.h"
#include "src/options/record_reader.h"
#include "src/options/value_readers.h"

namespace marrowkit {
namespace {

ReadResult<ZipSpecConformanceLevel> read_conformance_level(const toml::node& value) {
  return read_enum<ZipSpecConformanceLevel>(value, kZipSpecConformanceLevelNames,
                                            TableNamedVariant::kEmptyTableAccepted);
}

// An array of enumeration values; a value named twice is in the set once.
template <typename Enum, std::size_t N>
ReadResult<EnumSet<Enum>> read_enum_set(const toml::node& value, const std::array<std::string_view, N>& names,
                                        std::string_view expected) {
  const toml::array* array = value.as_array();
  // A lone name is not taken for a list of one: anything but an array is rejected.
  if (array == nullptr) return option_failure(invalid_type(value, expected));
  EnumSet<Enum> set;
  for (const toml::node& element : *array) {
    ReadResult<Enum> member = read_enum<Enum>(element, names, TableNamedVariant::kEmptyTableAccepted);
    // The first bad element rejects the whole list with that element's own message. An empty array
    // never gets here and gives the empty set.
    if (!member) return std::unexpected(std::move(member.error()));
    set.insert(*member);
  }
  return set;
}

ReadResult<MinecraftQuirkSet> read_quirk_set(const toml::node& value) {
  return read_enum_set<MinecraftQuirk>(value, kMinecraftQuirkNames, "a list of MinecraftQuirk");
}

ReadResult<MinecraftModSet> read_mod_set(const toml::node& value) {
  return read_enum_set<MinecraftMod>(value, kMinecraftModNames, "a list of MinecraftMod");
}

using G = GlobalOptions;

// Zero-based positions of `threads` and `spooling_buffers_size` in the schema's fields. The
// compiler doesn't compare them with the table: a row inserted above `threads` shifts both.
constexpr std::size_t kThreadsField = 14;
constexpr std::size_t kSpoolingBuffersSizeField = 15;

// A row's position is also its bit number in the `seen` mask below. `required` stays 0, as every
// global option has a default.
const RecordSchema<G, 16> kGlobalOptionsSchema{
    .name = "GlobalOptions",
    .fields = {{
        {"skip_pack_icon", set_field<G, &G::skip_pack_icon, read_bool>},
        {"validate_pack_metadata_file", set_field<G, &G::validate_pack_metadata_file, read_bool>},
        {"zip_spec_conformance_level", set_field<G, &G::zip_spec_conformance_level, read_conformance_level>},
        {"size_increasing_zip_obfuscation", set_field<G, &G::size_increasing_zip_obfuscation, read_bool>},
        {"percentage_of_zip_structures_tuned_for_obfuscation_discretion",
         set_field<G, &G::percentage_of_zip_structures_tuned_for_obfuscation_discretion, read_percentage>},
        {"never_store_pressle_times", set_field<G, &G::never_store_pressle_times, read_bool>},
        {"recompress_compressed_files", set_field<G, &G::recompress_compressed_files, read_bool>},
        {"zip_compression_iterations", set_field<G, &G::zip_compression_iterations, read_u8>},
        {"automatic_minecraft_quirks_detection", set_field<G, &G::automatic_minecraft_quirks_detection, read_bool>},
        {"work_around_minecraft_quirks", set_field<G, &G::work_around_minecraft_quirks, read_quirk_set>},
        {"automatic_asset_types_mask_detection", set_field<G, &G::automatic_asset_types_mask_detection, read_bool>},
        {"ignore_system_and_hidden_files", set_field<G, &G::ignore_system_and_hidden_files, read_bool>},
        {"allow_mods", set_field<G, &G::allow_mods, read_mod_set>},
        {"output_file_path", set_field<G, &G::output_file_path, read_path>},
        {"threads", set_field<G, &G::threads, read_nonzero_usize>},
        {"spooling_buffers_size", set_field<G, &G::spooling_buffers_size, read_usize>},
    }},
};

}  // namespace

std::uint64_t default_threads(const SystemFacts& facts) {
  return facts.logical_processors == 0 ? 1 : facts.logical_processors;
}

std::uint64_t default_spooling_buffers_size(const SystemFacts& facts) {
  const std::uint64_t processors = default_threads(facts);
  // One more than the largest 64-bit count would wrap to 0 and divide by zero, so that count is
  // used unchanged.
  const std::uint64_t divisor = processors == std::numeric_limits<std::uint64_t>::max() ? processors : processors + 1;
  // A shift by 20 would give MiB; 21 gives half the memory in MiB. With 8 GiB available and 7
  // processors: 4096 / 8 = 512.
  return (facts.available_memory_bytes >> 21) / divisor;
}

ReadResult<GlobalOptions> deserialize_global_options(std::vector<TomlEntry>& entries, const SystemInfo& system_info) {
  GlobalOptions options;
  std::uint32_t seen = 0;
  std::vector<TomlEntry> left;
  left.reserve(entries.size());
  for (const TomlEntry& entry : entries) {
    const std::optional<std::size_t> index = kGlobalOptionsSchema.find(entry.key);
    if (!index) {
      left.push_back(entry);
      continue;
    }
    const std::uint32_t bit = std::uint32_t{1} << *index;
    if (seen & bit) return option_failure(duplicate_field(entry.key));
    seen |= bit;
    if (ReadResult<void> read = kGlobalOptionsSchema.fields[*index].read(*entry.value, options); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  // Replaced only after the loop, which iterates over `entries`. An error return above therefore
  // leaves the caller's list as it was.
  entries = std::move(left);

  const SystemFacts facts = system_info();
  // The mask decides, not the value: a `spooling_buffers_size` of 0 written in the file looks like
  // the initial value but must be kept.
  if (!(seen & (std::uint32_t{1} << kThreadsField))) options.threads = default_threads(facts);
  if (!(seen & (std::uint32_t{1} << kSpoolingBuffersSizeField))) {
    options.spooling_buffers_size = default_spooling_buffers_size(facts);
  }
  return options;
}

}  // namespace marrowkit
