// The built-in Ogg Vorbis file that stands for a silent sound: one logical
// stream (serial 0) on two pages, the three Vorbis header packets and no
// audio packet, so it plays as nothing at all. The first page holds the
// identification header (1 channel, 1 Hz, no bitrates, blocks of 512 and
// 4096 samples); the second, which ends the stream, holds an empty comment
// header and the smallest setup header a decoder accepts (one codebook of
// one unused entry, one floor, residue, mapping and mode). Both page
// checksums are valid.
#ifndef MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_EMPTY_AUDIO_OGG_VORBIS_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_EMPTY_AUDIO_OGG_VORBIS_FILE_H_

#include <array>
#include <cstdint>

namespace marrowkit {

extern const std::array<std::uint8_t, 153> kEmptyAudioOggVorbisFile;

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_EMPTY_AUDIO_OGG_VORBIS_FILE_H_
