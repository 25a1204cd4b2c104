// rewrite_setup_header: a new setup header written from the parsed model,
// every codebook with the codeword lengths that its use counts call for,
// and the table of new codewords with which the audio packets are
// re-encoded. Fields the parse dropped are written with the values of the
// Vorbis I specification; the codebooks, floors, residues, mappings and
// modes keep their number, order and meaning.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_SETUP_HEADER_REWRITE_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_SETUP_HEADER_REWRITE_H_

#include <cstdint>
#include <vector>

#include "vorbis_optimizer/src/vorbis/codebook.h"
#include "vorbis_optimizer/src/vorbis/codec_setup.h"

namespace sablewren {

struct OptimizedCodecSetup {
  // The parsed setup. Each codebook keeps the tree of its old codeword
  // lengths, which decodes the input; its entry_frequencies now hold the
  // new lengths.
  CodecSetup setup;
  // One table per codebook, in codebook order: the new codeword of each
  // used entry.
  std::vector<CodewordTable> codeword_tables;
};

// Replaces the content of `packet` with the new header. Writing to memory
// cannot fail.
OptimizedCodecSetup rewrite_setup_header(CodecSetup setup, std::vector<std::uint8_t>& packet);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_SETUP_HEADER_REWRITE_H_
