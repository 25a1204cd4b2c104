#!/usr/bin/env python3
"""The layering check on a copy of this tree with one include added."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "include-matrix")
SKIP_DIRS = {".git", "build", "docs", "examples", "node_modules"}


def copy_sources(destination):
    """The CMakeLists.txt files and the C++ sources of the tree, nothing else."""
    for directory, subdirectories, files in os.walk(ROOT):
        subdirectories[:] = [d for d in subdirectories if d not in SKIP_DIRS and not d.startswith(".")]
        for name in files:
            if name == "CMakeLists.txt" or name.endswith((".h", ".cc", ".h.in")):
                source = os.path.join(directory, name)
                target = os.path.join(destination, os.path.relpath(source, ROOT))
                os.makedirs(os.path.dirname(target), exist_ok=True)
                shutil.copyfile(source, target)


class IncludeMatrixCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.tree = os.path.join(cls.scratch.name, "tree")
        copy_sources(cls.tree)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def check(self):
        return subprocess.run([sys.executable, SCRIPT, "--check", "--root", self.tree], capture_output=True,
                              text=True)

    def with_added_line(self, relative, line):
        """Runs the check with `line` added in front of the file's first #include, then restores the file."""
        path = os.path.join(self.tree, relative)
        with open(path, encoding="utf-8") as file:
            original = file.read()
        first = original.index("#include")
        with open(path, "w", encoding="utf-8") as file:
            file.write(original[:first] + line + "\n" + original[first:])
        try:
            return self.check()
        finally:
            with open(path, "w", encoding="utf-8") as file:
                file.write(original)

    def test_the_tree_as_it_is_passes(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_an_include_of_an_unlinked_target_fails_naming_file_header_and_targets(self):
        cases = [
            # One kind of the shared kinds' target includes the optimizer of another kind.
            ("src/pack_file/json_file/json_file.cc", "png_optimizer/ferncrest.h", "ferncrest",
             "marrowkit_pack_file"),
            # ... or the GLSL facility, which only the shader kind links.
            ("src/pack_file/json_file/json_file.cc", "src/glsl/ast.h", "marrowkit_glsl", "marrowkit_pack_file"),
            # A kind with a target of its own includes another such kind.
            ("src/pack_file/png_file/png_file.cc", "src/pack_file/shader_file/shader_file.h",
             "marrowkit_shader_file", "marrowkit_png_file"),
            # A header-only header of a folder counts as its target's.
            ("src/pressle_zip/pressle_zip.cc", "src/pack_file/pack_file.h", "marrowkit_pack_file",
             "marrowkit_pressle_zip"),
            # A test includes what its binary does not link.
            ("src/json/tests/json_reader_test.cc", "src/glob/glob.h", "marrowkit_glob", "marrowkit_json_tests"),
        ]
        for relative, header, header_target, own_target in cases:
            with self.subTest(file=relative, header=header):
                result = self.with_added_line(relative, f'#include "{header}"')
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{relative} includes {header} of {header_target}, which {own_target} does not link",
                              result.stderr)

    def test_an_include_through_a_private_link_fails(self):
        # The driver links the audio kind, which links the transcoding library privately: its headers are
        # the audio kind's business, not the driver's.
        result = self.with_added_line("src/driver/process_pack.cc", '#include "src/audio/vorbis_encoder.h"')
        self.assertEqual(result.returncode, 1)
        self.assertIn("which marrowkit_driver does not link", result.stderr)

    def test_a_source_file_of_no_target_fails(self):
        path = os.path.join(self.tree, "src", "json", "stray.cc")
        with open(path, "w", encoding="utf-8") as file:
            file.write("int stray() { return 0; }\n")
        try:
            result = self.check()
        finally:
            os.remove(path)
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/json/stray.cc is in no target's source list", result.stderr)


if __name__ == "__main__":
    unittest.main()
