/*
 * Checks how ID texts are parsed, how candidate IDs are scored, and which source ends up supplying
 * the system ID. FakeSources replaces the real machine: its fields set what each source returns,
 * and its counter shows how many sources were asked. A usable override decides at once; otherwise
 * machine ID, product UUID and install date compete by entropy, and priority settles a tie. The
 * cell tests then show that this choice is made once, on the first get, and that a failed attempt
 * is remembered too.
 */
#include "src/pressle_zip/system_id.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// 16 bytes from text of 32 hex digits.
Uint128 id_of(const char* hex) {
  // The text must be one that parse_uuid_text accepts, since the result is dereferenced directly.
  return *parse_uuid_text(hex);
}

// Sixteen different byte values, the most varied that 16 bytes can be: 4 bits of entropy per byte,
// which scores 4 / 16 = 0.25.
constexpr char kDistinct[] = "00112233445566778899aabbccddeeff";

TEST(UuidText, ReadsTheFourFormsAndNothingElse) {
  // The first hex digits of the text are the most significant: 01 is the top byte and 10 the
  // lowest.
  const Uint128 expected = (Uint128{0x0123456789ABCDEFull} << 64) | 0xFEDCBA9876543210ull;
  for (const char* text : {"0123456789abcdefFEDCBA9876543210", "01234567-89AB-cdef-fedc-ba9876543210",
                           "{01234567-89ab-cdef-fedc-ba9876543210}", "urn:uuid:01234567-89ab-cdef-fedc-ba9876543210"}) {
    const auto id = parse_uuid_text(text);
    ASSERT_TRUE(id.has_value()) << text;
    EXPECT_TRUE(*id == expected) << text;
  }
  // Near misses, among them 31 digits, a trailing space, an underscore for a hyphen, a brace
  // closed by a parenthesis, an upper-case URN prefix and a non-hex digit. The last text has 36
  // characters and four hyphens like a valid one, but in the wrong places, so counting them is not
  // enough.
  for (const char* text : {"", "0123456789abcdefFEDCBA987654321", "0123456789abcdefFEDCBA9876543210 ",
                           "01234567-89ab-cdef-fedc_ba9876543210", "{01234567-89ab-cdef-fedc-ba9876543210)",
                           "URN:UUID:01234567-89ab-cdef-fedc-ba9876543210", "0123456789abcdefFEDCBA987654321g",
                           "0123456789-abcdef-FEDC-BA98-76543210"}) {
    EXPECT_FALSE(parse_uuid_text(text).has_value()) << text;
  }
}

TEST(SystemId, EntropyScoresAndLowEntropyFlag) {
  struct Case {
    const char* hex;
    float entropy;
    bool low;
  };
  // The score is the Shannon entropy of the 16 bytes, in bits per byte, divided by 16. Eight
  // values twice each give 3 bits, so 3 / 16 = 0.1875. Six pairs and four single bytes give 6 *
  // 2/16 * 3 + 4 * 1/16 * 4 = 3.25 bits, so 0.203125. These two rows enclose the limit for
  // low_entropy: the first is flagged, the second is not.
  const Case cases[] = {
      {kDistinct, 0.25f, false},
      {"00001111222233334444555566667777", 0.1875f, true},     // eight values twice each
      {"000011112222333344445555a1b2c3d4", 0.203125f, false},  // six twice, four once
      {"0000000000000000f1e2d3c4b5a69788", 0.15625f, true},    // eight zeros, eight distinct
      {"000000000000000000000000deadbeef", 0.08195f, true},    // an installation date
  };
  for (const Case& c : cases) {
    const auto id = SystemId::candidate(id_of(c.hex), false, 1);
    ASSERT_TRUE(id.has_value()) << c.hex;
    EXPECT_NEAR(id->entropy, c.entropy, 1e-5f) << c.hex;
    EXPECT_EQ(id->low_entropy, c.low) << c.hex;
  }
  EXPECT_EQ(SystemId::candidate(id_of(kDistinct), false, 1)->entropy, 0.25f);
  // All zeros and all ones are refused outright instead of being scored as zero entropy.
  EXPECT_FALSE(SystemId::candidate(0, false, 1).has_value());
  EXPECT_FALSE(SystemId::candidate(~Uint128{0}, false, 1).has_value());
}

// The callbacks capture this and read the fields when called, so the object must outlive the
// sources made from it and must not be moved meanwhile. Only the three fallback sources count in
// calls; reading the override does not.
struct FakeSources {
  std::optional<std::string> override_text, machine_id, product_uuid;
  std::optional<std::uint32_t> install_date;
  int calls = 0;

  SystemIdSources sources() {
    SystemIdSources s;
    s.override_text = [this] { return override_text; };
    s.machine_id = [this] {
      ++calls;
      return machine_id;
    };
    s.product_uuid = [this] {
      ++calls;
      return product_uuid;
    };
    s.install_date = [this] {
      ++calls;
      return install_date;
    };
    return s;
  }
};

TEST(SystemId, UsableOverrideWinsWithoutConsultingOtherSources) {
  for (const char* text : {"00112233445566778899AABBCCDDEEFF", "00112233-4455-6677-8899-aabbccddeeff",
                           "{00112233-4455-6677-8899-AABBCCDDEEFF}", "urn:uuid:00112233-4455-6677-8899-aabbccddeeff"}) {
    FakeSources fake;
    fake.override_text = text;
    // A valid machine ID with the same entropy is on offer, so the override has to win by
    // precedence and not for lack of a rival.
    fake.machine_id = "ffeeddccbbaa99887766554433221100";
    const auto id = SystemId::compute(fake.sources());
    ASSERT_TRUE(id.has_value()) << text;
    EXPECT_TRUE(id->id == id_of(kDistinct)) << text;
    EXPECT_EQ(id->priority, 255) << text;
    EXPECT_FALSE(id->is_volatile);
    EXPECT_EQ(fake.calls, 0) << text;
  }
}

TEST(SystemId, UnusableOverrideIsIgnored) {
  // The first two texts parse but are refused as all zeros and all ones; "not a uuid" fails in
  // parsing. Either way the choice falls through to the machine ID at priority 200.
  for (const char* text :
       {"00000000-0000-0000-0000-000000000000", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "not a uuid", "\xFF\xFE", ""}) {
    FakeSources fake;
    fake.override_text = text;
    fake.machine_id = "ffeeddccbbaa99887766554433221100";
    const auto id = SystemId::compute(fake.sources());
    ASSERT_TRUE(id.has_value()) << text;
    EXPECT_EQ(id->priority, 200) << text;
    // All three fallbacks are asked even though the machine ID, with 16 different bytes, already
    // has the top score.
    EXPECT_EQ(fake.calls, 3) << text;
  }
}

TEST(SystemId, ChoiceAmongMachineIdProductUuidAndInstallDate) {
  struct Case {
    const char* name;
    std::optional<std::string> machine_id, product_uuid;
    std::optional<std::uint32_t> install_date;
    int priority;
    bool low_entropy, is_volatile;
  };
  // Entropy is compared first, priority second. A machine ID of 0.1875 loses to a product UUID of
  // 0.25 despite 200 against 150. The date 0xDEADBEEF scores about 0.082, so it loses to a machine
  // ID of 0.15625 but beats one that repeats a single byte and scores 0. Only a result taken from
  // the date is volatile.
  const Case cases[] = {
      {"equal scores: higher priority", kDistinct, "ffeeddcc-bbaa-9988-7766-554433221100", 0xDEADBEEF, 200, false,
       false},
      {"better product UUID", "00001111222233334444555566667777", kDistinct, std::nullopt, 150, false, false},
      {"all-ones product UUID", std::nullopt, "ffffffff-ffff-ffff-ffff-ffffffffffff", 0xDEADBEEF, 50, true, true},
      {"low entropy still beats the date", "0000000000000000f1e2d3c4b5a69788", std::nullopt, 0xDEADBEEF, 200, true,
       false},
      {"date beats a one-byte machine ID", "11111111111111111111111111111111", std::nullopt, 0xDEADBEEF, 50, true,
       true},
      {"unparsable machine ID", "0011223344556677", std::nullopt, 0xDEADBEEF, 50, true, true},
      {"product UUID alone", std::nullopt, kDistinct, std::nullopt, 150, false, false},
  };
  for (const Case& c : cases) {
    FakeSources fake;
    fake.machine_id = c.machine_id;
    fake.product_uuid = c.product_uuid;
    fake.install_date = c.install_date;
    const auto id = SystemId::compute(fake.sources());
    ASSERT_TRUE(id.has_value()) << c.name;
    EXPECT_EQ(id->priority, c.priority) << c.name;
    EXPECT_EQ(id->low_entropy, c.low_entropy) << c.name;
    EXPECT_EQ(id->is_volatile, c.is_volatile) << c.name;
  }
}

TEST(SystemIdCell, NoSourceFailsOnceAndNeverRecomputes) {
  FakeSources fake;
  fake.product_uuid = "00000000-0000-0000-0000-000000000000";
  SystemIdCell cell(fake.sources());
  EXPECT_FALSE(cell.get_if_computed().has_value());
  // The second round must throw the same text from the remembered failure; the count of 3 below
  // proves that no source was asked again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      cell.get();
      ADD_FAILURE() << "no system ID expected";
    } catch (const InternalError& error) {
      EXPECT_STREQ(error.what(),
                   "Couldn't get a suitable system ID for ZIP field obfuscation. Aborting execution for safety. "
                   "Please review your system configuration or report a bug.");
    }
  }
  EXPECT_EQ(fake.calls, 3);
  EXPECT_FALSE(cell.get_if_computed().has_value());
}

TEST(SystemIdCell, ComputesOnFirstGetOnly) {
  FakeSources fake;
  fake.machine_id = kDistinct;
  SystemIdCell cell(fake.sources());
  EXPECT_FALSE(cell.get_if_computed().has_value());
  EXPECT_EQ(fake.calls, 0);
  EXPECT_EQ(cell.get().priority, 200);
  EXPECT_EQ(cell.get().priority, 200);
  EXPECT_EQ(fake.calls, 3);
  ASSERT_TRUE(cell.get_if_computed().has_value());
  EXPECT_TRUE(cell.get_if_computed()->id == id_of(kDistinct));
}

TEST(SystemIdSources, ThisMachineGivesUsableTextsOrNothing) {
  const SystemIdSources sources = SystemIdSources::of_this_machine();
  const char* previous = std::getenv("MARROWKIT_SYSTEM_ID");
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  ::setenv("MARROWKIT_SYSTEM_ID", "{00112233-4455-6677-8899-aabbccddeeff}", 1);
  // The sources were built before the variable was set, so this passes only if it is read at call
  // time. EXPECT rather than ASSERT lets the restoring code below run after a mismatch.
  EXPECT_EQ(sources.override_text(), "{00112233-4455-6677-8899-aabbccddeeff}");
  if (saved)
    ::setenv("MARROWKIT_SYSTEM_ID", saved->c_str(), 1);
  else
    ::unsetenv("MARROWKIT_SYSTEM_ID");

  // A machine may lack any of these three sources, so an absent value passes and only a present
  // one is checked.
  if (const auto text = sources.machine_id()) {
    EXPECT_TRUE(parse_uuid_text(*text).has_value());
  }
  if (const auto text = sources.product_uuid()) {
    EXPECT_FALSE(text->ends_with('\n'));
  }
  if (const auto date = sources.install_date()) {
    EXPECT_GT(*date, 0u);
  }
}

}  // namespace
}  // namespace marrowkit
