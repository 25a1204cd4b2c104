/*
 * Decides whether a word is a keyword in a given language version, from one sorted table that
 * stores the first desktop version for each word. The table has no ES column: keyword_version
 * first maps an ES number to a desktop one, and classify_keyword expects that result as its
 * version.
 */
#include "src/glsl/keywords.h"

#include <algorithm>
#include <array>

namespace marrowkit::glsl {
namespace {

struct KeywordEntry {
  std::string_view word;
  Keyword keyword;
  // The first desktop version where the word is a keyword.
  std::uint32_t since;
};

// Sorted by word, for a binary search.
constexpr std::array<KeywordEntry, 43> kKeywords = {{
    {"attribute", Keyword::kAttribute, 0},
    {"break", Keyword::kBreak, 0},
    {"buffer", Keyword::kBuffer, 430},
    {"case", Keyword::kCase, 0},
    {"centroid", Keyword::kCentroid, 120},
    {"coherent", Keyword::kCoherent, 420},
    {"const", Keyword::kConst, 0},
    {"continue", Keyword::kContinue, 0},
    {"default", Keyword::kDefault, 0},
    {"discard", Keyword::kDiscard, 0},
    {"do", Keyword::kDo, 0},
    {"else", Keyword::kElse, 0},
    {"false", Keyword::kFalse, 0},
    {"flat", Keyword::kFlat, 130},
    {"for", Keyword::kFor, 0},
    {"highp", Keyword::kHighp, 130},
    {"if", Keyword::kIf, 0},
    {"in", Keyword::kIn, 0},
    {"inout", Keyword::kInout, 0},
    {"invariant", Keyword::kInvariant, 120},
    {"layout", Keyword::kLayout, 140},
    {"lowp", Keyword::kLowp, 130},
    {"mediump", Keyword::kMediump, 130},
    {"noperspective", Keyword::kNoperspective, 130},
    {"out", Keyword::kOut, 0},
    {"patch", Keyword::kPatch, 400},
    {"precise", Keyword::kPrecise, 400},
    {"precision", Keyword::kPrecision, 130},
    {"readonly", Keyword::kReadonly, 420},
    {"restrict", Keyword::kRestrict, 420},
    {"return", Keyword::kReturn, 0},
    {"sample", Keyword::kSample, 400},
    {"shared", Keyword::kShared, 430},
    {"smooth", Keyword::kSmooth, 130},
    {"struct", Keyword::kStruct, 0},
    {"subroutine", Keyword::kSubroutine, 400},
    {"switch", Keyword::kSwitch, 0},
    {"true", Keyword::kTrue, 0},
    {"uniform", Keyword::kUniform, 0},
    {"varying", Keyword::kVarying, 0},
    {"volatile", Keyword::kVolatile, 420},
    {"while", Keyword::kWhile, 0},
    {"writeonly", Keyword::kWriteonly, 420},
}};
// The binary search misses words in an unsorted table, so an entry added in the wrong place stops
// the build here.
static_assert(std::is_sorted(kKeywords.begin(), kKeywords.end(),
                             [](const KeywordEntry& a, const KeywordEntry& b) { return a.word < b.word; }));

}  // namespace

// The ES steps are tested from the highest down, and a number between two steps takes the lower
// one. ES 300 maps to 330, where `layout` (140) is a keyword and `sample` (400) is still a name.
std::uint32_t keyword_version(std::uint32_t number, std::string_view profile) {
  if (profile != "es") return number;
  if (number >= 320) return 450;
  if (number >= 310) return 430;
  if (number >= 300) return 330;
  return 120;
}

Keyword classify_keyword(std::string_view word, std::uint32_t version) {
  const auto* entry = std::lower_bound(kKeywords.begin(), kKeywords.end(), word,
                                       [](const KeywordEntry& e, std::string_view w) { return e.word < w; });
  // The search yields the first entry not less than the word, which may be the end or another
  // word: "color" lands on "const" and is rejected here.
  if (entry == kKeywords.end() || entry->word != word) return Keyword::kNone;
  // A word that is too new gives kNone just like an unlisted one: `flat` (130) is a plain name at
  // 120 and kFlat at 130.
  return version >= entry->since ? entry->keyword : Keyword::kNone;
}

}  // namespace marrowkit::glsl
