// The sound memory budget: one process-wide weighted semaphore over the
// bytes that the sounds being processed hold. A sound takes its estimate
// before its file is read and gives it back once its entry's bytes are
// made, so that many large sounds in flight at once, whatever the thread
// count, stay within the budget. A sound whose estimate is above the whole
// budget is never processed: it fails with the audio kind's
// TooBigForMemory error, before anything is read (or, for the libvorbis
// cost below, once read but before libvorbis sees it).
//
// The estimate comes from what is known before reading: the file's size N
// (the size when it was opened), whether it is Ogg Vorbis input and which
// of the kind's steps run. The kind holds
// - the input, read whole: N;
// - when transcoded, the encoded output and, when optimized, the
//   optimizer's copy of it, each counted as N for Ogg Vorbis input (the
//   same codec at a like bitrate) and as N / 4 for the other formats (PCM
//   and FLAC hold far more bytes per second than the encoder writes at its
//   default qualities; MP3 or AAC about twice as many at 128 kbit/s), and
//   16 MiB of decoder, resampler and encoder state;
// - when optimized without transcoding, the optimizer's output, which it
//   sizes at N.
// The fallback of a transcoded Ogg Vorbis input to its own optimized form
// holds the input and two optimized results, the transcoded one and the
// input's own (the encoded output is released before the input is
// optimized): the three terms above. The
// entry's bytes, once handed on, are not counted. The sums saturate.
//
// An Ogg Vorbis input that is transcoded goes to libvorbis, whose cost the
// size does not tell: a setup header of a few KiB may declare codebooks
// that take GiB to set up (about 10 bytes an entry, up to 255 x (2^24 - 1)
// entries; vorbis_codebook_cost.h has the figures measured). Once the file
// is read, the scan of its setup headers (vorbis_setup_scan.h) gives that
// heap, and the sound's estimate grows by it and, when libvorbis's work
// arrays need more stack than the worker has left, by the stack of the
// thread it then decodes on (4 MiB and 12 bytes an entry of the largest
// codebook; 196 MiB for a file the scan could not read through). The
// sound gives its first estimate back and waits for the whole one (held
// while waiting for more, two sounds could wait for each other for ever);
// one whose whole estimate is above the budget fails before libvorbis
// reads it.
#ifndef MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_SOUND_MEMORY_BUDGET_H_
#define MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_SOUND_MEMORY_BUDGET_H_

#include <cstdint>

#include "src/options/file_options.h"
#include "src/util/system_info.h"
#include "src/util/weighted_semaphore.h"

namespace marrowkit {

// The estimate above, in bytes, for a file of `file_size` bytes, with
// `vorbis_decoding_bytes` for libvorbis's codebooks and thread.
std::uint64_t estimated_sound_memory(std::uint64_t file_size, bool is_ogg_vorbis, const AudioFileOptions& options,
                                     std::uint64_t vorbis_decoding_bytes = 0);

// The larger of 1 GiB and a quarter of the available memory.
std::uint64_t sound_memory_budget_bytes(const SystemInfo& system_info);

// The process-wide budget, sized from the real machine on first use.
WeightedSemaphore& sound_memory_budget();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_SOUND_MEMORY_BUDGET_H_
