#include "src/pack_file/audio_file/empty_audio_ogg_vorbis_file.h"

namespace marrowkit {

// Integers are little-endian; the Vorbis setup header is packed least
// significant bit first.
constinit const std::array<std::uint8_t, 153> kEmptyAudioOggVorbisFile = {
    // Page 0: "OggS", version 0, first page of the stream, granule 0,
    // serial 0, sequence 0, CRC-32, one segment of 30 bytes.
    'O', 'g', 'g', 'S', 0x00, 0x02,                  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x4B, 0x61, 0x58, 0x62, 0x01, 30,                //
    // Identification header: type 1, "vorbis", version 0, 1 channel, 1 Hz,
    // maximum, nominal and minimum bitrate -1, block sizes 2^9 and 2^12,
    // framing bit.
    0x01, 'v', 'o', 'r', 'b', 'i', 's',                                      //
    0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00,                    //
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //
    0xC9, 0x01,                                                              //
    // Page 1: "OggS", version 0, last page of the stream, granule 0,
    // serial 0, sequence 1, CRC-32, two segments of 16 and 50 bytes.
    'O', 'g', 'g', 'S', 0x00, 0x04,                  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  //
    0x81, 0x1A, 0xCC, 0x19, 0x02, 16, 50,            //
    // Comment header: type 3, "vorbis", an empty vendor string, no user
    // comments, framing bit.
    0x03, 'v', 'o', 'r', 'b', 'i', 's',                    //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,  //
    // Setup header: type 5, "vorbis", then the bit-packed fields:
    0x05, 'v', 'o', 'r', 'b', 'i', 's',  //
    // 1 codebook (count - 1 = 0 in 8 bits); sync pattern 0x564342;
    // 1 dimension (16 bits); 1 entry (24 bits);
    0x00, 0x42, 0x43, 0x56, 0x01, 0x00, 0x01, 0x00, 0x00,  //
    // then 1 bit unordered, 1 bit sparse, the one entry's used flag 0,
    // lookup type 0 (4 bits): 0x02 with a bit to spare; then 1 time-domain
    // placeholder (count - 1 = 0 in 6 bits) of value 0 (16 bits), 1 floor
    // (6 bits) of type 1 (16 bits) with 0 partitions (5 bits), multiplier
    // field 0 (2 bits) and 0 range bits (4 bits); 1 residue (6 bits) of
    // type 0 (16 bits) with begin 0 and end 0 (24 bits each), partition
    // size field 0 (24 bits), classifications field 0 (6 bits), classbook
    // 0 (8 bits) and cascade 0 (3 low bits, high-bits flag 0); 1 mapping
    // (6 bits) of type 0 (16 bits), submap flag 0, coupling flag 0,
    // reserved 0 (2 bits), submap 0 with time 0, floor 0 and residue 0
    // (8 bits each); 1 mode (6 bits) with block flag 0, window type 0 and
    // transform type 0 (16 bits each) and mapping 0 (8 bits); the framing
    // bit, the last bit of the last byte.
    0x02, 0x00, 0x00, 0x00, 0x08,                                //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,        //
};

}  // namespace marrowkit
