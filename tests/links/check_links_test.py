#!/usr/bin/env python3
"""Cases of scripts/check-links.py: small source trees, each with one page,
and whether the checker passes them."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-links.py")

# The other files of every tree.
FILES = {
    "docs/glossary.md": "# Glossary of the engine's short names\n\n## Quantities\n\ntext\n\n## Quantities\n",
    "docs/images/in.png": "png",
    "base/qvBase.h": "one\ntwo\nthree\n",
    "notes.md": "Setext heading\n==============\n\n## `velmorin -help` & the *options*\n\n"
                "<a name=\"kept\"></a>\n\n```\n# Not a heading\n```\n",
}

# (name, README text, passes)
CASES = [
    ("file link", "See [the glossary](docs/glossary.md).", True),
    ("missing file", "See [the glossary](docs/glosary.md).", False),
    ("image", "![input](docs/images/in.png)", True),
    ("missing image", "![input](docs/images/out.png)", False),
    ("folder", "[images](docs/images/)", True),
    ("anchor of another page", "[q](docs/glossary.md#quantities)", True),
    ("anchor: apostrophe dropped", "[g](docs/glossary.md#glossary-of-the-engines-short-names)", True),
    ("anchor: a second equal heading", "[q](docs/glossary.md#quantities-1)", True),
    ("anchor: no third equal heading", "[q](docs/glossary.md#quantities-2)", False),
    ("anchor: case and spaces kept", "[q](docs/glossary.md#Quantities)", False),
    ("anchor of this page", "# Top part\n\n[up](#top-part)", True),
    ("stale anchor of this page", "# Top part\n\n[up](#top)", False),
    ("setext heading", "[s](notes.md#setext-heading)", True),
    ("code and emphasis marks dropped", "[o](notes.md#velmorin--help--the-options)", True),
    ("HTML anchor", "[k](notes.md#kept)", True),
    ("a heading inside a code block makes no anchor", "[n](notes.md#not-a-heading)", False),
    ("a link inside a code span is not followed", "Write `[x](missing.md)` for a link.", True),
    ("a link inside a fenced block is not followed", "```\n[x](missing.md)\n```", True),
    ("a link after a fenced block is followed", "```\ncode\n```\n[x](missing.md)", False),
    ("web links are not followed", "[w](https://example.org/missing.md) <mailto:x@example.org>", True),
    ("reference definition", "[g][1]\n\n[1]: docs/missing.md", False),
    ("HTML image", "<img src=\"docs/images/missing.png\">", False),
    ("lines of a source file", "[b](base/qvBase.h#L2-L3)", True),
    ("lines past a source file's end", "[b](base/qvBase.h#L4)", False),
    ("sections only in Markdown", "[b](base/qvBase.h#top)", False),
    ("out of the tree", "[x](../README.md)", False),
    ("escaped spaces", "[x](docs/images/in%2Epng)", True),
]


class CheckLinksTest(unittest.TestCase):
    def run_checker(self, readme, docs_page=None):
        with tempfile.TemporaryDirectory() as root:
            for name, text in FILES.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "w", encoding="utf-8") as f:
                    f.write(text)
            with open(os.path.join(root, "README.md"), "w", encoding="utf-8") as f:
                f.write(readme + "\n")
            if docs_page is not None:
                with open(os.path.join(root, "docs", "page.md"), "w", encoding="utf-8") as f:
                    f.write(docs_page + "\n")
            return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)

    def test_cases(self):
        for name, readme, passes in CASES:
            with self.subTest(name):
                result = self.run_checker(readme)
                self.assertEqual(result.returncode == 0, passes, result.stderr)

    def test_pages_under_docs_are_checked_relative_to_their_folder(self):
        self.assertEqual(self.run_checker("", "[g](glossary.md#quantities)").returncode, 0)
        broken = self.run_checker("", "[r](../README.md#nothing)")
        self.assertEqual(broken.returncode, 1)
        self.assertIn("docs/page.md:1: ../README.md#nothing: no heading makes the anchor #nothing", broken.stderr)


if __name__ == "__main__":
    unittest.main()
