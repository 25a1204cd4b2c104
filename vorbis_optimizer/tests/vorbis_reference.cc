/*
 * Gives the optimizer's tests an independent view of Vorbis data: libogg splits a file into
 * packets per stream, and libvorbis decodes packets to samples. Between the two, optimize_packets
 * runs the optimizer over a packet list, so a test can decode the list before and after and
 * compare the samples. Packet lists hold the three header packets first, and audio starts at index
 * 3.
 */
#include "vorbis_optimizer/tests/vorbis_reference.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "vorbis_optimizer/src/vorbis/header_packets.h"
#include "vorbis_optimizer/src/vorbis/optimizer.h"

namespace sablewren::testing {

std::vector<OggStreamPackets> read_ogg_packets(std::span<const std::uint8_t> file) {
  std::vector<OggStreamPackets> streams;
  std::map<int, ogg_stream_state> states;
  std::map<int, std::size_t> index;
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  // The whole file goes into one libogg buffer, so the page loop never has to feed in more data.
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
  std::memcpy(buffer, file.data(), file.size());
  ogg_sync_wrote(&sync, static_cast<long>(file.size()));
  ogg_page page;
  while (ogg_sync_pageout(&sync, &page) == 1) {
    const int serial = ogg_page_serialno(&page);
    // Pages of several streams may be interleaved, so each serial number has its own state. The
    // index keeps the result in order of first appearance, which the map alone would not.
    if (!states.contains(serial)) {
      ogg_stream_init(&states[serial], serial);
      index[serial] = streams.size();
      streams.push_back({static_cast<std::uint32_t>(serial), {}});
    }
    ogg_stream_pagein(&states[serial], &page);
    ogg_packet packet;
    while (ogg_stream_packetout(&states[serial], &packet) == 1) {
      // Copied, because the packet's memory belongs to libogg and is reused by later calls.
      streams[index[serial]].packets.emplace_back(packet.packet, packet.packet + packet.bytes);
    }
  }
  for (auto& [serial, state] : states) ogg_stream_clear(&state);
  ogg_sync_clear(&sync);
  return streams;
}

DecodedAudio decode_vorbis(const std::vector<Packet>& packets) {
  DecodedAudio decoded;
  if (packets.size() < 3) {
    decoded.error = "fewer than three packets";
    return decoded;
  }
  vorbis_info info;
  vorbis_comment comment;
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  const auto as_ogg_packet = [](const Packet& packet, std::size_t number) {
    ogg_packet op{};
    // The libogg struct has a non-const pointer, though the packet is just read here.
    op.packet = const_cast<unsigned char*>(packet.data());
    op.bytes = static_cast<long>(packet.size());
    op.b_o_s = number == 0;
    // No position is given, so libvorbis doesn't trim samples by it and the full decoded output
    // can be compared.
    op.granulepos = -1;
    op.packetno = static_cast<ogg_int64_t>(number);
    return op;
  };
  for (std::size_t i = 0; i < 3; ++i) {
    ogg_packet op = as_ogg_packet(packets[i], i);
    // The headers must go in as identification, comment and setup, in that order. A refusal
    // returns before the decoder state exists, so just comment and info are cleared.
    if (const int result = vorbis_synthesis_headerin(&info, &comment, &op); result != 0) {
      decoded.error = "header " + std::to_string(i) + " refused: " + std::to_string(result);
      vorbis_comment_clear(&comment);
      vorbis_info_clear(&info);
      return decoded;
    }
  }
  decoded.channels = info.channels;
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_synthesis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  for (std::size_t i = 3; i < packets.size(); ++i) {
    ogg_packet op = as_ogg_packet(packets[i], i);
    if (vorbis_synthesis(&block, &op) != 0) {
      // A refused packet is counted and not handed to the synthesis, and decoding goes on with the
      // next one.
      ++decoded.refused_packets;
      continue;
    }
    vorbis_synthesis_blockin(&dsp, &block);
    float** pcm;
    int samples;
    while ((samples = vorbis_synthesis_pcmout(&dsp, &pcm)) > 0) {
      for (int s = 0; s < samples; ++s) {
        for (int c = 0; c < info.channels; ++c) decoded.samples.push_back(pcm[c][s]);
      }
      // Marks the samples as consumed; without it pcmout would return the same ones again and the
      // loop would not end.
      vorbis_synthesis_read(&dsp, samples);
    }
  }
  // Cleared in reverse order of setup, because the decoder state refers to the info.
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return decoded;
}

std::expected<OptimizedPackets, VorbisOptimizerError> optimize_packets(const std::vector<Packet>& packets,
                                                                       VorbisHeaderSettings settings) {
  OptimizedPackets result;
  if (packets.empty()) return result;
  auto identification = parse_identification_header(packets[0]);
  if (!identification) return std::unexpected(identification.error());
  VorbisOptimizer optimizer;
  // The first pass must see all packets before any is rewritten, since new codewords depend on the
  // counts of the whole stream. It starts at 1 because the identification header is passed in
  // parsed form.
  for (std::size_t i = 1; i < packets.size(); ++i) {
    auto analysis = optimizer.analyze_packet(packets[i], *identification, settings);
    if (!analysis) return std::unexpected(analysis.error());
  }
  for (const Packet& packet : packets) {
    auto rewritten = optimizer.rewrite_packet(packet, *identification);
    if (!rewritten) return std::unexpected(rewritten.error());
    // Success without a value means that the packet is dropped, which is counted and is not an
    // error.
    if (!*rewritten) {
      ++result.discarded;
      continue;
    }
    result.packets.emplace_back((*rewritten)->data.begin(), (*rewritten)->data.end());
    if ((*rewritten)->padding_holds_field) ++result.padding_holds_field;
  }
  return result;
}

std::uint64_t audio_bytes(const std::vector<Packet>& packets) {
  std::uint64_t bytes = 0;
  // Skips the three headers; a shorter list gives 0.
  for (std::size_t i = 3; i < packets.size(); ++i) bytes += packets[i].size();
  return bytes;
}

}  // namespace sablewren::testing
