#include "src/glsl/keywords.h"

#include <array>

namespace marrowkit::glsl {
namespace {

struct KeywordEntry {
  std::string_view word;
  Keyword keyword;
  // The first desktop version where the word is a keyword.
  std::uint32_t since;
};

constexpr std::array<KeywordEntry, 44> kKeywords = {{
    {"const", Keyword::kConst, 0},
    {"in", Keyword::kIn, 0},
    {"out", Keyword::kOut, 0},
    {"inout", Keyword::kInout, 0},
    {"attribute", Keyword::kAttribute, 0},
    {"uniform", Keyword::kUniform, 0},
    {"varying", Keyword::kVarying, 0},
    {"buffer", Keyword::kBuffer, 430},
    {"shared", Keyword::kShared, 430},
    {"centroid", Keyword::kCentroid, 120},
    {"sample", Keyword::kSample, 400},
    {"patch", Keyword::kPatch, 400},
    {"subroutine", Keyword::kSubroutine, 400},
    {"layout", Keyword::kLayout, 140},
    {"highp", Keyword::kHighp, 130},
    {"mediump", Keyword::kMediump, 130},
    {"lowp", Keyword::kLowp, 130},
    {"smooth", Keyword::kSmooth, 130},
    {"flat", Keyword::kFlat, 130},
    {"noperspective", Keyword::kNoperspective, 130},
    {"invariant", Keyword::kInvariant, 120},
    {"precise", Keyword::kPrecise, 400},
    {"coherent", Keyword::kCoherent, 420},
    {"volatile", Keyword::kVolatile, 420},
    {"restrict", Keyword::kRestrict, 420},
    {"readonly", Keyword::kReadonly, 420},
    {"writeonly", Keyword::kWriteonly, 420},
    {"precision", Keyword::kPrecision, 130},
    {"struct", Keyword::kStruct, 0},
    {"if", Keyword::kIf, 0},
    {"else", Keyword::kElse, 0},
    {"switch", Keyword::kSwitch, 0},
    {"case", Keyword::kCase, 0},
    {"default", Keyword::kDefault, 0},
    {"while", Keyword::kWhile, 0},
    {"do", Keyword::kDo, 0},
    {"for", Keyword::kFor, 0},
    {"continue", Keyword::kContinue, 0},
    {"break", Keyword::kBreak, 0},
    {"return", Keyword::kReturn, 0},
    {"discard", Keyword::kDiscard, 0},
    {"true", Keyword::kTrue, 0},
    {"false", Keyword::kFalse, 0},
    {"", Keyword::kNone, 0},
}};

}  // namespace

std::uint32_t keyword_version(std::uint32_t number, std::string_view profile) {
  if (profile != "es") return number;
  if (number >= 320) return 450;
  if (number >= 310) return 430;
  if (number >= 300) return 330;
  return 120;
}

Keyword classify_keyword(std::string_view word, std::uint32_t version) {
  if (word.empty()) return Keyword::kNone;
  for (const KeywordEntry& entry : kKeywords) {
    if (entry.word == word) return version >= entry.since ? entry.keyword : Keyword::kNone;
  }
  return Keyword::kNone;
}

}  // namespace marrowkit::glsl
