/*
 * Makes sounds, passes them through external encoders and decodes the result, all in memory from
 * the caller's view. A generated signal becomes a WAVE file, which convert() hands to a shell
 * command through temporary files, and the encoder's Ogg output can go to decode_ogg(), which
 * reads it through a callback over the byte span.
 */
#include "testing/sounds.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "testing/command.h"
#include "testing/temp_dir.h"

namespace marrowkit::testing {
namespace {

// Low byte first; bytes of `value` above `bytes` are dropped, which is also what shortens negative
// samples to their width.
void put_le(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void put_text(Bytes& out, std::string_view text) {
  for (const char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// The read cursor vorbisfile gets as its data source. It does not own the bytes, which must
// outlive the decoding.
struct MemoryOgg {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// Follows fread: the result counts items of `size` bytes, not bytes, and 0 means the end.
std::size_t read_memory_ogg(void* destination, std::size_t size, std::size_t count, void* source) {
  auto& input = *static_cast<MemoryOgg*>(source);
  const std::size_t bytes = std::min(size * count, input.bytes.size() - input.position);
  std::memcpy(destination, input.bytes.data() + input.position, bytes);
  input.position += bytes;
  return size == 0 ? 0 : bytes / size;
}

}  // namespace

Bytes wav_file(const Planar& channels, std::uint32_t rate, int bits, std::uint32_t header_rate) {
  const std::size_t frames = channels.empty() ? 0 : channels[0].size();
  const int bytes_per_sample = bits / 8;
  const std::size_t block_align = channels.size() * static_cast<std::size_t>(bytes_per_sample);
  const std::size_t data_size = frames * block_align;
  const std::uint32_t written_rate = header_rate != 0 ? header_rate : rate;
  Bytes out;
  out.reserve(44 + data_size);
  put_text(out, "RIFF");
  // The size of all that follows this field: the 44 header bytes less the first 8, plus the data.
  // For 100 frames of 16-bit stereo, block_align is 4, data_size 400 and this field 436.
  put_le(out, 36 + data_size, 4);
  put_text(out, "WAVEfmt ");
  put_le(out, 16, 4);
  put_le(out, 1, 2);  // PCM
  put_le(out, channels.size(), 2);
  put_le(out, written_rate, 4);
  put_le(out, written_rate * block_align, 4);
  put_le(out, block_align, 2);
  put_le(out, static_cast<std::uint64_t>(bits), 2);
  put_text(out, "data");
  put_le(out, data_size, 4);
  for (std::size_t i = 0; i < frames; ++i) {
    for (const auto& channel : channels) {
      const double sample = std::clamp(static_cast<double>(channel[i]), -1.0, 1.0);
      if (bits == 8) {
        // Unsigned with silence at 128: -1 gives 1, 0 gives 128 and 1 gives 255.
        out.push_back(static_cast<std::uint8_t>(std::lround(sample * 127.0) + 128));
      } else {
        const double scale = bits == 16 ? 32767.0 : 8388607.0;
        // The cast keeps the two's complement bits, so -1.0 at 16 bits is -32767, written as 01
        // 80.
        put_le(out, static_cast<std::uint64_t>(std::llround(sample * scale)), bytes_per_sample);
      }
    }
  }
  return out;
}

Planar test_signal(const TestSignal& signal) {
  const auto frames = static_cast<std::size_t>(signal.seconds * signal.sampling_frequency);
  const auto channels = static_cast<std::size_t>(signal.channels);
  const auto rate = static_cast<double>(signal.sampling_frequency);
  Planar samples(channels, std::vector<float>(frames));
  // Wraps modulo 2^32; the multiplier is odd, so different seeds start from different states.
  std::uint32_t noise_state = signal.seed * 2654435761u + 1;
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const double t = static_cast<double>(frame) / rate;
    for (std::size_t c = 0; c < channels; ++c) {
      // The frequency heard is the derivative of the phase, so the sweep climbs from 200 to 4200
      // Hz over the signal, not to 2200. Channel c runs c percent higher, which keeps the channels
      // from being identical.
      const double sweep =
          std::sin(2 * std::numbers::pi * (200 + 2000 * t / signal.seconds) * t * (1 + 0.01 * static_cast<double>(c)));
      const double tones =
          0.3 * std::sin(2 * std::numbers::pi * 440 * t) + 0.2 * std::sin(2 * std::numbers::pi * 3150 * t);
      noise_state = noise_state * 1664525u + 1013904223u;
      // The upper 24 bits of the state, mapped to -1 up to just below 1. The state advances for
      // every sample of every channel, so channels do not share their noise.
      const double noise = (static_cast<double>(noise_state >> 8) / (1 << 24) - 0.5) * 2;
      const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 1.5 * t);
      const double value = envelope * (0.4 * sweep + tones) * (1 - signal.noise) + signal.noise * noise;
      // The tone mix stays within 0.9, so with `noise` between 0 and 1 the clamp changes nothing.
      // The factor limits 16-bit output of wav_file to 30000 either way.
      samples[c][frame] = static_cast<float>(std::clamp(value, -1.0, 1.0) * (30000.0 / 32767.0));
    }
  }
  return samples;
}

Bytes convert(std::string_view command, std::span<const std::uint8_t> input, std::string_view in_extension,
              std::string_view out_extension) {
  // Removed with both files only after the return value has been read, and also when the command
  // fails.
  const TempDir dir;
  const auto in = dir.path() / ("in." + std::string(in_extension));
  const auto out = dir.path() / ("out." + std::string(out_extension));
  write_file(in, input);
  std::string line(command);
  for (const auto& [key, path] : {std::pair{std::string("{in}"), in}, std::pair{std::string("{out}"), out}}) {
    // Paths go in already quoted, so `command` must not put quotes around {in} or {out}. Each
    // search starts from the front again, so a path must not contain the key itself.
    for (std::size_t at; (at = line.find(key)) != std::string::npos;)
      line.replace(at, key.size(), shell_quote(path.string()));
  }
  // run_command collects standard output only; the redirection brings a tool's error messages into
  // the exception text.
  const auto result = run_command(line + " 2>&1");
  if (result.exit_status != 0) {
    throw std::runtime_error("failed (is the tool installed?): " + line + "\n" + result.output);
  }
  return read_file(out);
}

Bytes encode_with_oggenc(const TestSignal& signal, const std::string& options) {
  return convert("oggenc -Q " + options + " -o {out} {in}",
                 wav_file(test_signal(signal), static_cast<std::uint32_t>(signal.sampling_frequency)), "wav", "ogg");
}

std::expected<DecodedOgg, int> decode_ogg(std::span<const std::uint8_t> ogg) {
  MemoryOgg input{ogg};
  OggVorbis_File file;
  // Without a seek callback vorbisfile reads the input as a plain stream from front to back;
  // without a close callback `input` stays the caller's.
  const ov_callbacks callbacks = {read_memory_ogg, nullptr, nullptr, nullptr};
  if (const int r = ov_open_callbacks(&input, &file, nullptr, 0, callbacks); r < 0) return std::unexpected(r);
  DecodedOgg decoded;
  const vorbis_info* info = ov_info(&file, -1);
  decoded.channels = info->channels;
  decoded.rate = info->rate;
  decoded.samples.resize(static_cast<std::size_t>(info->channels));
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    const long frames = ov_read_float(&file, &pcm, 4096, &link);
    // A gap in the data is not fatal: decoding goes on behind it, and nothing is inserted for the
    // lost samples. Other negative codes discard what was decoded so far.
    if (frames == OV_HOLE) continue;
    if (frames < 0) {
      ov_clear(&file);
      return std::unexpected(static_cast<int>(frames));
    }
    if (frames == 0) break;
    // `pcm` points into vorbisfile's own buffers, valid until the next read, so the samples are
    // copied each round.
    for (std::size_t c = 0; c < decoded.samples.size(); ++c) {
      decoded.samples[c].insert(decoded.samples[c].end(), pcm[c], pcm[c] + frames);
    }
  }
  ov_clear(&file);
  return decoded;
}

}  // namespace marrowkit::testing
