// The keywords of GLSL that the parser acts on, by language version. Words
// that later versions took as keywords stay names below that version
// (`sample`, `patch`, `subroutine` and `precise` below 400, `buffer` and
// `shared` below 430, `layout` below 140, the precision words below 130,
// ...). Below 140 the parser still reads `layout(` as the qualifier, which
// extensions bring to older versions. Type names are no keywords here: the parser
// reads every type name, built-in or not, as an identifier. Internal to the
// GLSL library.
#ifndef MARROWKIT_SRC_GLSL_KEYWORDS_H_
#define MARROWKIT_SRC_GLSL_KEYWORDS_H_

#include <cstdint>
#include <string_view>

namespace marrowkit::glsl {

enum class Keyword : std::uint8_t {
  kNone,
  // Qualifiers.
  kConst,
  kIn,
  kOut,
  kInout,
  kAttribute,
  kUniform,
  kVarying,
  kBuffer,
  kShared,
  kCentroid,
  kSample,
  kPatch,
  kSubroutine,
  kLayout,
  kHighp,
  kMediump,
  kLowp,
  kSmooth,
  kFlat,
  kNoperspective,
  kInvariant,
  kPrecise,
  kCoherent,
  kVolatile,
  kRestrict,
  kReadonly,
  kWriteonly,
  // Declarations and statements.
  kPrecision,
  kStruct,
  kIf,
  kElse,
  kSwitch,
  kCase,
  kDefault,
  kWhile,
  kDo,
  kFor,
  kContinue,
  kBreak,
  kReturn,
  kDiscard,
  kTrue,
  kFalse,
};

// The desktop version whose keywords a #version line selects: the number
// itself, or for the "es" profile the desktop version with the same words.
std::uint32_t keyword_version(std::uint32_t number, std::string_view profile);

// The keyword `word` is at `version` (a keyword_version), or kNone.
Keyword classify_keyword(std::string_view word, std::uint32_t version);

// Whether the keyword is a type qualifier (kConst to kWriteonly).
inline bool is_qualifier_keyword(Keyword keyword) {
  return keyword >= Keyword::kConst && keyword <= Keyword::kWriteonly;
}

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_KEYWORDS_H_
