/*
 * Produces the base and step from which output stream serials are computed. When randomness is
 * asked for, make_stream_serials fills five bytes from the given source, or from the clock-seeded
 * generator if that source fails, and derives both numbers from them the same way. The helpers at
 * the top serve that generator alone.
 */
#include "vorbis_optimizer/src/remuxer/stream_serials.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>

#include "vorbis_optimizer/src/log_targets.h"

namespace sablewren {
namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E37'79B9'7F4A'7C15u);
  z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9u;
  z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBu;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) {
  return (x << k) | (x >> (64 - k));
}

}  // namespace

bool os_random_bytes(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // A call may deliver fewer bytes than asked, so `done` moves the window on. The flag makes the
    // call fail rather than wait for the kernel's pool, and an interrupted call is simply
    // repeated.
    const ssize_t got = getrandom(out.data() + done, out.size() - done, GRND_NONBLOCK);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

void fallback_random_bytes(std::uint64_t seed, std::span<std::uint8_t, 5> out) {
  std::array<std::uint64_t, 4> s;
  // splitmix64 advances the local `seed` through its reference, so the four words come from
  // successive states.
  for (auto& word : s) word = splitmix64(seed);
  // One xoshiro256++ output.
  const std::uint64_t value = rotl(s[0] + s[3], 23) + s[0];
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

StreamSerials make_stream_serials(std::uint32_t first_serial, bool random, RandomSource source) {
  StreamSerials serials{first_serial, 1};
  if (!random) return serials;
  std::array<std::uint8_t, 5> bytes{};
  if (!source(bytes)) {
    log(Level::kWarn, kRemuxerTarget, [] {
      return std::string(
          "Could not get a cryptographically-secure random stream serial. Falling back to a timestamp-based random "
          "serial");
    });
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    fallback_random_bytes(
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count()), bytes);
  }
  serials.base += static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                  static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  // An odd step shares no factor with 2^32, so serials repeat only after 2^32 streams. A fifth
  // byte of 23 gives (23 & 15) * 2 + 1 = 15.
  serials.step = (bytes[4] & 15u) * 2 + 1;
  return serials;
}

}  // namespace sablewren
