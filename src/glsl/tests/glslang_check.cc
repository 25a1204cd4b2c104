/*
 * Reduces what glslangValidator prints about a shader to text that can be compared with that of
 * another shader. A caller first expands the import lines, then validate writes the source to a
 * file, runs the tool and, on success, normalizes the dump. For that the indented lines are
 * rebuilt into a tree, one-child sequences are folded, and the tree is written out again.
 */
#include "src/glsl/tests/glslang_check.h"

#include <algorithm>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "testing/command.h"
#include "testing/files.h"

namespace marrowkit::glsl::support {
namespace {

namespace fs = std::filesystem;

// A tree dump as (depth, text) lines, positions stripped; a "Sequence" with
// one child is replaced by that child.
struct DumpNode {
  std::string text;
  std::vector<DumpNode> children;
};

void render(const DumpNode& node, int depth, std::string& out) {
  out.append(static_cast<std::size_t>(2 * depth), ' ');
  out += node.text + "\n";
  for (const DumpNode& child : node.children) render(child, depth + 1, out);
}

// Works from the leaves up, so nested sequences fold completely: Sequence(Sequence(x)) first
// becomes Sequence(x), then x.
DumpNode collapsed(DumpNode node) {
  for (DumpNode& child : node.children) child = collapsed(std::move(child));
  if (node.text == "Sequence" && node.children.size() == 1) return std::move(node.children[0]);
  return node;
}

std::string normalized_tree(const std::string& dump) {
  // Matches "0:12" as well as "0:? "; the blank after the question mark belongs to the marker, so
  // what follows starts with the indentation.
  static const std::regex kPosition(R"(^[0-9]+:([0-9]+|\? ))");
  std::istringstream lines(dump);
  std::string line;
  std::getline(lines, line);  // the file name
  DumpNode root;
  // path[d] is the parent for a node at depth d, with the root at path[0].
  std::vector<DumpNode*> path = {&root};
  std::string header;
  while (std::getline(lines, line)) {
    std::smatch match;
    if (!std::regex_search(line, match, kPosition)) {
      // Other lines without a position are kept and take part in the comparison, gathered ahead of
      // the tree.
      if (!line.starts_with("WARNING:")) header += line + "\n";
      continue;
    }
    const std::string rest = match.suffix();
    const std::size_t indent = rest.find_first_not_of(' ');
    const std::size_t depth = indent == std::string::npos ? 0 : indent / 2;
    // After nodes at depths 0, 1 and 2 the path holds four pointers; a line at depth 1 cuts it to
    // two, the root and the node at depth 0. The minimum keeps a line that is indented too far
    // under the last node.
    path.resize(std::min(path.size(), depth + 1));
    DumpNode* parent = path.back();
    parent->children.push_back(DumpNode{rest.substr(std::min(rest.size(), indent)), {}});
    // Growing `children` may move the siblings, but the path was just cut back to the parent, so
    // no pointer to a sibling is still held.
    path.push_back(&parent->children.back());
  }
  std::string out = header;
  for (const DumpNode& node : root.children) render(collapsed(node), 0, out);
  return out;
}

}  // namespace

bool have_glslang() {
  return testing::run_command("glslangValidator --version >/dev/null 2>&1").exit_status == 0;
}

std::optional<std::string> stage_of(const fs::path& path) {
  const std::string extension = path.extension().string();
  if (extension == ".vert" || extension == ".vsh") return "vert";
  if (extension == ".frag" || extension == ".fsh") return "frag";
  if (extension == ".geom" || extension == ".gsh") return "geom";
  if (extension == ".glsl") {
    const std::string name = path.stem().string();
    if (name.find("vertex") != std::string::npos) return "vert";
    if (name.find("fragment") != std::string::npos) return "frag";
  }
  return std::nullopt;
}

std::string inline_imports(const std::string& text, const fs::path& directory, const fs::path& include_root,
                           int depth) {
  static const std::regex kImport(R"(^\s*#\s*moj_import\s*([<"])([^>"]*)[>"].*$)");
  std::istringstream lines(text);
  std::string out;
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    // At depth 8 an import line is copied as it stands, which also ends a cycle of imports.
    if (depth < 8 && std::regex_match(line, match, kImport)) {
      const fs::path target = (match[1] == "<" ? include_root : directory) / match[2].str();
      out += inline_imports(testing::read_text_file(target), target.parent_path(), include_root, depth + 1);
    } else {
      out += line;
    }
    out += '\n';
  }
  return out;
}

Validation validate(const testing::TempDir& dir, const std::string& name, const std::string& stage,
                    const std::string& source) {
  const fs::path file = dir.write(name + "." + stage, source);
  // -d reads a source without #version as desktop GLSL instead of ES, and -i prints the
  // intermediate tree.
  const testing::CommandResult result =
      testing::run_command("glslangValidator -d -i -S " + stage + " " + testing::shell_quote(file.string()) + " 2>&1");
  Validation validation{result.exit_status == 0, "", result.output};
  if (validation.accepted) validation.tree = normalized_tree(result.output);
  return validation;
}

}  // namespace marrowkit::glsl::support
