// Early returns for functions that return std::expected: the error of a
// failed step becomes the caller's error.
//
//   SABLEWREN_TRY(step());                    // for std::expected<void, E>
//   SABLEWREN_ASSIGN_OR_RETURN(auto x, f());  // x = *f() or return its error
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_TRY_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_TRY_H_

#include <expected>
#include <utility>

#define SABLEWREN_CONCAT_INNER(a, b) a##b
#define SABLEWREN_CONCAT(a, b) SABLEWREN_CONCAT_INNER(a, b)

#define SABLEWREN_TRY(expression)                                          \
  do {                                                                     \
    if (auto sablewren_try_result = (expression); !sablewren_try_result) { \
      return std::unexpected(std::move(sablewren_try_result).error());     \
    }                                                                      \
  } while (false)

#define SABLEWREN_ASSIGN_OR_RETURN_IMPL(result, lhs, expression)  \
  auto result = (expression);                                     \
  if (!result) return std::unexpected(std::move(result).error()); \
  lhs = std::move(*result)

#define SABLEWREN_ASSIGN_OR_RETURN(lhs, expression) \
  SABLEWREN_ASSIGN_OR_RETURN_IMPL(SABLEWREN_CONCAT(sablewren_result_, __LINE__), lhs, expression)

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_TRY_H_
