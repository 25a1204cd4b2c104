// Writes the seeds of previous_zip_reader_fuzz: small ZIPs as the writer
// makes them, under the fuzz targets' date cipher, one per kind of setting
// (plain, compressed, deduplicated, obfuscated, with the prefix, with the
// Java 8 workaround, and without processing times, which has no options
// fingerprint either). Run by fuzz/make-seeds:
//   previous_zip_seed_writer <seed directory>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "src/pressle_zip/fuzz/zip_fuzz_support.h"

namespace marrowkit {
namespace {

// One ZIP to write: name is its file name inside the seed directory, and entries are pairs of name
// and data, added in this order.
struct Seed {
  std::string name;
  PressleZipSettings settings;
  std::vector<std::pair<std::string, std::string>> entries;
};

// Builds one ZIP without a previous one, so its entries all come in through add_file. Each entry's
// data arrives as a single chunk with compression not skipped, and the result of each writer step
// goes through check.
void write_seed(const std::filesystem::path& directory, const Seed& seed) {
  auto zip = PressleZip::create(seed.settings, nullptr, &fuzz::zip_date_cipher());
  fuzz::check(zip.has_value(), "a writer can be made");
  for (const auto& [name, data] : seed.entries) {
    fuzz::ChunksInMemory stream({data});
    fuzz::check((*zip)->add_file(name, stream, false, data.size()).has_value(), "an entry can be added");
  }
  fuzz::check((*zip)->finish(directory / seed.name, fuzz::unsynced_calls()).has_value(), "the seed is written");
}

}  // namespace
}  // namespace marrowkit

int main(int argc, char** argv) {
  using namespace marrowkit;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);
  const std::string model = R"({"parent":"block/cube_all","textures":{"all":"block/stone"}})";
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"pack.mcmeta", R"({"pack":{"pack_format":15,"description":"Seed"}})"},
      {"assets/minecraft/models/block/stone.json", model},
      {"assets/minecraft/models/block/stone_copy.json", model},
      {"assets/minecraft/lang/\xC3\xA9t\xC3\xA9.lang", "key=value\n"},
      {"empty.txt", ""},
  };
  const PressleZipSettings plain{.spool_buffers_size = 1 << 20, .zopfli_iterations = 0, .store_pressle_time = true};
  PressleZipSettings compressed = plain;
  compressed.zopfli_iterations = 1;
  PressleZipSettings deduplicated = plain;
  deduplicated.enable_deduplication = true;
  PressleZipSettings obfuscated = compressed;
  obfuscated.enable_obfuscation = true;
  obfuscated.enable_deduplication = true;
  PressleZipSettings tuned = obfuscated;
  tuned.obfuscation_discretion_percentage = 100;
  PressleZipSettings prefixed = obfuscated;
  prefixed.size_increasing_obfuscation = true;
  PressleZipSettings java8 = obfuscated;
  java8.java8_zip_parsing_workaround = true;
  PressleZipSettings without_times = plain;
  without_times.store_pressle_time = false;
  for (const Seed& seed :
       {Seed{"empty.zip", plain, {}}, Seed{"plain.zip", plain, entries}, Seed{"compressed.zip", compressed, entries},
        Seed{"deduplicated.zip", deduplicated, entries}, Seed{"obfuscated.zip", obfuscated, entries},
        Seed{"tuned.zip", tuned, entries}, Seed{"prefixed.zip", prefixed, entries}, Seed{"java8.zip", java8, entries},
        Seed{"without_times.zip", without_times, entries}}) {
    write_seed(directory, seed);
  }
  return 0;
}
