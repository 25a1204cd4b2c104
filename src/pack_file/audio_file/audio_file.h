// AudioFile: the pack-file kind of sounds: GenericOggVorbisAudio (.ogg,
// .oga) and GenericAudio (.mp3, .flac, .wav, .m4a). Every entry is Ogg
// Vorbis, named with the extension "ogg", and counts as compressed.
//
// The stream reads the whole file on its first next() and then, in that
// same call, with the memory it is estimated to hold taken from the sound
// memory budget (sound_memory_budget.h) before reading and given back at
// its end:
// 1. transcodes it (decoding, signal conditioning, Vorbis encoding) unless
//    it is Ogg Vorbis and `transcode_ogg` is off; a sound whose samples
//    are all zero becomes kEmptyAudioOggVorbisFile when
//    `empty_audio_optimization` is on. Either way a sound of more than two
//    channels fails (untranscoded, when a Vorbis identification header
//    declares them: ogg_vorbis_channels.h);
// 2. with `two_pass_vorbis_optimization_and_validation`, passes the result
//    through Sablewren, obfuscated only when `ogg_obfuscation` is asked
//    for and permitted. When an Ogg Vorbis input that kept its channel
//    count and pitch is smaller than its transcoded and optimized form,
//    the input itself is optimized and stored instead; should Sablewren
//    refuse the input, the transcoded form is stored after all.
// It yields one chunk, with one of the statuses below, or one error item
// (variant AudioFile, an AudioFileError's text), and then ends. A sound
// whose estimate is above the whole budget fails with TooBigForMemory
// without being read. An Ogg Vorbis input to be transcoded has its setup
// headers scanned first (vorbis_setup_scan.h): libvorbis's heap for its
// codebooks joins its estimate, which may then fail it the same way before
// libvorbis reads it, and when libvorbis's work arrays need more stack
// than the calling thread has left, steps 1 and 2 run on a thread with
// that stack (counted in the estimate too), or fail with NoDecodingThread
// when the system refuses one.
#ifndef MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_AUDIO_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_AUDIO_FILE_H_

#include <string_view>

#include "src/options/file_options.h"
#include "src/pack_file/pack_file.h"
#include "src/util/weighted_semaphore.h"

namespace marrowkit {

// Not transcoded, not optimized.
inline constexpr std::string_view kAudioCopied = "Copied";
// Not transcoded, optimized.
inline constexpr std::string_view kAudioValidatedAndOptimized = "Validated and optimized";
// Transcoded, not optimized.
inline constexpr std::string_view kAudioTranscoded = "Transcoded";
// Transcoded and optimized.
inline constexpr std::string_view kAudioTranscodedValidatedAndOptimized = "Transcoded, validated and optimized";
// Transcoded, but the optimized input was stored instead.
inline constexpr std::string_view kAudioTranscodingYieldedBiggerFile =
    "Validated and optimized, but transcoding yielded a bigger file. Try tweaking options for extra savings";

class AudioFile {
 public:
  // The asset type is one of the audio kind's (an InternalError otherwise).
  // `memory_budget`, which must outlive the stream, replaces the
  // process-wide sound memory budget when given.
  explicit AudioFile(PackFileInput<AudioFileOptions> input, WeightedSemaphore* memory_budget = nullptr);

  // The stream over the file, with the extension "ogg" and is_compressed
  // true. Reads nothing.
  OptimizedPackFile process() &&;

 private:
  PackFileInput<AudioFileOptions> input_;
  WeightedSemaphore& memory_budget_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_AUDIO_FILE_H_
