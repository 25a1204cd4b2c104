// Overloaded: a visitor for std::visit made of lambdas, one per alternative.
#ifndef MARROWKIT_SRC_UTIL_OVERLOADED_H_
#define MARROWKIT_SRC_UTIL_OVERLOADED_H_

namespace marrowkit {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_OVERLOADED_H_
