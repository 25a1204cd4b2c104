// declared_vorbis_channels: the largest channel count that the Vorbis
// streams of an Ogg file declare, read from their identification headers
// without decoding anything, for sounds that are stored without being
// transcoded (transcoding checks the channels as it decodes).
//
// Pages are walked from the start of the file by their headers alone
// (checksums are not checked). A page that begins a stream and whose first
// packet starts with the identification header's type and "vorbis" gives
// that stream's channel count (the byte after the 32-bit version). The
// walk ends at the first byte that does not start a whole page, so bytes
// that are not Ogg, or a file cut short, count only up to there. 0 when no
// identification header is found.
#ifndef MARROWKIT_SRC_AUDIO_OGG_VORBIS_CHANNELS_H_
#define MARROWKIT_SRC_AUDIO_OGG_VORBIS_CHANNELS_H_

#include <cstdint>
#include <span>

namespace marrowkit::audio {

std::uint8_t declared_vorbis_channels(std::span<const std::uint8_t> file);

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_OGG_VORBIS_CHANNELS_H_
