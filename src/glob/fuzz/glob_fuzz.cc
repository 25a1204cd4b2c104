// The glob compiler on any patterns, matched against any paths. The input
// is lines: patterns up to the first empty line, paths after it.
// Properties: a pattern is rejected exactly when a small reference parser
// of the glob language rejects it, with the error's pattern quoted; valid
// UTF-8 patterns always compile together (unless the set outgrows the
// regular-expression engine's memory budget); and the set matches each
// valid UTF-8 path exactly as a reference backtracking matcher does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/glob/glob.h"
#include "src/glob/glob_set.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

using fuzz::check;

constexpr std::size_t kMaxPatterns = 8;
constexpr std::size_t kMaxPaths = 8;
constexpr std::size_t kMaxCompared = 96;      // bytes of a pattern or path compared with the reference
constexpr std::size_t kMaxAlternatives = 32;  // brace expansions of one pattern

// Code points of valid UTF-8.
std::u32string decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<std::uint8_t>(text[i + k]) & 0x3Fu);
    out.push_back(c);
    i += length;
  }
  return out;
}

// The reference: the pattern as a list of brace-free alternatives, each a
// list of items.
struct Item {
  enum Kind { kLiteral, kOne, kStar, kDoubleStar, kClass } kind;
  char32_t literal = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges = {};
  // A `**` with a component boundary on both sides as written: the start
  // or end of the pattern, a "/", or (inside a group) what borders the
  // group.
  bool whole = false;
};
using Sequence = std::vector<Item>;

bool is_slash(const Item& item) {
  return item.kind == Item::kLiteral && item.literal == U'/';
}

// One element of the pattern as written: an item, or a group of
// alternatives.
struct Element {
  Item item;
  std::vector<Sequence> alternatives = {};
  bool is_group = false;
};

// Whether elements[i] is a component boundary: a "/" or past the end.
bool bounds(const std::vector<Element>& elements, std::size_t i) {
  return i >= elements.size() || (!elements[i].is_group && is_slash(elements[i].item));
}

void mark_whole(Sequence& s, std::size_t i, bool before, bool after) {
  if (s[i].kind != Item::kDoubleStar) return;
  s[i].whole = (i == 0 ? before : is_slash(s[i - 1])) && (i + 1 == s.size() ? after : is_slash(s[i + 1]));
}

// Parses the glob language over code points; nullopt when the pattern is
// invalid. Alternatives are then expanded (each group multiplies them);
// past kMaxAlternatives `too_many` is set and the expansion is left out.
std::optional<std::vector<Sequence>> reference_parse(const std::u32string& p, bool& too_many) {
  std::vector<Element> elements;
  bool in_group = false;
  const auto add = [&](const Item& item) {
    if (in_group) {
      elements.back().alternatives.back().push_back(item);
    } else {
      elements.push_back({item});
    }
  };
  for (std::size_t i = 0; i < p.size();) {
    const char32_t c = p[i++];
    if (c == U'\\') {
      if (i == p.size()) return std::nullopt;
      add({Item::kLiteral, p[i++]});
    } else if (c == U'?') {
      add({Item::kOne});
    } else if (c == U'*') {
      std::size_t stars = 1;
      while (i < p.size() && p[i] == U'*') ++i, ++stars;
      add({stars == 2 ? Item::kDoubleStar : Item::kStar});
    } else if (c == U'[') {
      Item item{Item::kClass};
      if (i < p.size() && (p[i] == U'!' || p[i] == U'^')) item.negated = true, ++i;
      bool first = true;
      bool dash = false;  // a range is open
      for (;; first = false) {
        if (i == p.size()) return std::nullopt;
        const char32_t m = p[i++];
        if (m == U']' && !first) break;
        if (m == U'-' && !first && !dash) {
          dash = true;
        } else if (dash) {
          if (item.ranges.back().first > m) return std::nullopt;
          item.ranges.back().second = m;
          dash = false;
        } else {
          item.ranges.emplace_back(m, m);
        }
      }
      if (dash) item.ranges.emplace_back(U'-', U'-');
      add(item);
    } else if (c == U'{') {
      if (in_group) return std::nullopt;
      in_group = true;
      elements.push_back({Item{Item::kLiteral}, {{}}, true});
    } else if (c == U',' && in_group) {
      if (elements.back().alternatives.size() == kMaxAlternatives) too_many = true;
      if (!too_many) elements.back().alternatives.emplace_back();
    } else if (c == U'}') {
      if (!in_group) return std::nullopt;
      in_group = false;
    } else {
      add({Item::kLiteral, c});
    }
  }
  if (in_group) return std::nullopt;

  std::vector<Sequence> done = {{}};
  for (std::size_t e = 0; e < elements.size() && !too_many; ++e) {
    const bool before = e == 0 || bounds(elements, e - 1);
    const bool after = bounds(elements, e + 1);
    if (!elements[e].is_group) {
      Sequence alone = {elements[e].item};
      mark_whole(alone, 0, before, after);
      for (Sequence& s : done) s.push_back(alone[0]);
      continue;
    }
    std::vector<Sequence>& alternatives = elements[e].alternatives;
    if (done.size() * alternatives.size() > kMaxAlternatives) too_many = true;
    if (too_many) break;
    std::vector<Sequence> product;
    for (Sequence& tail : alternatives) {
      for (std::size_t i = 0; i < tail.size(); ++i) mark_whole(tail, i, before, after);
      for (const Sequence& head : done) {
        Sequence joined = head;
        joined.insert(joined.end(), tail.begin(), tail.end());
        product.push_back(std::move(joined));
      }
    }
    done = std::move(product);
  }
  return done;
}

// Whether s[i...] matches path[at...]: a whole `**` spans whole
// components, none included (everything left when it is last); any other
// `**` is `*`.
bool matches(const Sequence& s, std::size_t i, const std::u32string& path, std::size_t at,
             std::vector<signed char>& memo) {
  signed char& known = memo[i * (path.size() + 1) + at];
  if (known >= 0) return known != 0;
  bool result = false;
  if (i == s.size()) {
    result = at == path.size();
  } else {
    const Item& item = s[i];
    const bool whole = item.whole;
    switch (item.kind) {
      case Item::kLiteral:
        result = at < path.size() && path[at] == item.literal && matches(s, i + 1, path, at + 1, memo);
        break;
      case Item::kOne:
        result = at < path.size() && path[at] != U'/' && matches(s, i + 1, path, at + 1, memo);
        break;
      case Item::kClass: {
        if (at == path.size()) break;
        bool in = false;
        for (const auto& [first, last] : item.ranges) in = in || (first <= path[at] && path[at] <= last);
        result = in != item.negated && matches(s, i + 1, path, at + 1, memo);
        break;
      }
      case Item::kStar:
      case Item::kDoubleStar:
        if (whole && i + 1 == s.size()) {
          result = true;  // everything that is left
        } else if (whole) {
          // None, or any run of whole components with their "/" (the "/"
          // after the `**` being the last of them).
          result = matches(s, i + 2, path, at, memo);
          for (std::size_t end = at; !result && end < path.size(); ++end) {
            result = path[end] == U'/' && matches(s, i + 2, path, end + 1, memo);
          }
        } else {
          for (std::size_t end = at;; ++end) {
            if (matches(s, i + 1, path, end, memo)) {
              result = true;
              break;
            }
            if (end == path.size() || path[end] == U'/') break;
          }
        }
        break;
    }
  }
  known = result ? 1 : 0;
  return result;
}

bool reference_matches(const std::vector<Sequence>& alternatives, const std::u32string& path) {
  for (const Sequence& s : alternatives) {
    std::vector<signed char> memo((s.size() + 1) * (path.size() + 1), -1);
    if (matches(s, 0, path, 0, memo)) return true;
  }
  return false;
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  std::vector<std::string> patterns;
  std::vector<std::string> paths;
  bool in_paths = false;
  std::string_view rest = fuzz::as_text({data, size});
  while (!rest.empty()) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (!in_paths && line.empty()) {
      in_paths = true;
    } else if (!in_paths && patterns.size() < kMaxPatterns) {
      patterns.emplace_back(line);
    } else if (in_paths && paths.size() < kMaxPaths) {
      paths.emplace_back(line);
    }
  }

  bool all_valid = true;
  bool all_utf8 = true;
  bool too_many = false;
  std::vector<std::optional<std::vector<Sequence>>> references;
  for (const std::string& pattern : patterns) {
    const auto glob = Glob::parse(pattern);
    if (!glob) {
      check(glob.error().text().starts_with("error parsing glob '" + pattern + "': "), "errors quote the pattern");
    } else {
      check(glob->pattern() == pattern, "a glob keeps its pattern");
    }
    all_valid = all_valid && glob.has_value();
    if (!is_valid_utf8(pattern)) {
      all_utf8 = false;
      references.emplace_back();
      continue;
    }
    auto reference = reference_parse(decode(pattern), too_many);
    check(reference.has_value() == glob.has_value(), "a pattern is valid exactly when the reference parses it");
    references.push_back(pattern.size() <= kMaxCompared ? std::move(reference) : std::nullopt);
  }
  if (!all_valid) return 0;

  const auto set = GlobSet::compile(std::span<const std::string>(patterns));
  if (!set) {
    check(!all_utf8 || set.error().text() == "pattern too large - compile failed",
          "valid UTF-8 patterns compile together");
    return 0;
  }
  check(set->size() == patterns.size(), "the set holds every pattern");
  for (const std::string& path : paths) {
    const std::vector<std::size_t> found = set->matches(path);
    if (!is_valid_utf8(path) || path.size() > kMaxCompared || too_many) continue;
    const std::u32string points = decode(path);
    std::vector<std::size_t> expected;
    for (std::size_t k = 0; k < patterns.size(); ++k) {
      if (!references[k]) {
        expected.clear();
        expected.push_back(SIZE_MAX);  // not compared
        break;
      }
      if (reference_matches(*references[k], points)) expected.push_back(k);
    }
    if (expected.size() == 1 && expected[0] == SIZE_MAX) continue;
    if (found != expected) {
      for (const std::string& pattern : patterns) std::fprintf(stderr, "pattern: %s\n", pattern.c_str());
      std::fprintf(stderr, "path: %s\nmatched:", path.c_str());
      for (const std::size_t k : found) std::fprintf(stderr, " %zu", k);
      std::fprintf(stderr, "\nreference:");
      for (const std::size_t k : expected) std::fprintf(stderr, " %zu", k);
      std::fprintf(stderr, "\n");
    }
    check(found == expected, "the set matches as the reference does");
  }
  return 0;
}
