#!/usr/bin/env python3
"""Fails when the README or a page under docs/ links to something that is not there.

    python3 scripts/check-links.py [SOURCE_ROOT]

Every link and image of README.md and docs/**/*.md is followed: a relative
file or folder must exist inside the source tree; a "#section" (alone, or
after a Markdown file's name) must be the anchor of one of that file's
headings, made by the rule the repository's web pages use: the heading's
text in lower case, its punctuation dropped, each space a hyphen, and a
heading met before with the same anchor adds "-1", "-2", ... A "#L<n>" or
"#L<n>-L<m>" after another file names lines it must have. Links with a scheme
(https:, mailto:) are not followed; code blocks and code spans hold no links.
"""
import os
import re
import sys
from urllib.parse import unquote

FENCE = re.compile(r"^\s{0,3}(`{3,}|~{3,})")
ATX_HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)(?:\s+#+)?\s*$")
SETEXT_UNDERLINE = re.compile(r"^\s{0,3}(=+|-+)\s*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) and ![alt](target); the target may be <bracketed> and
# followed by a "title".
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^\s()]*(?:\([^\s()]*\)[^\s()]*)*)(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML_TARGET = re.compile(r"<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*\"([^\"]*)\"", re.IGNORECASE)
HTML_ANCHOR = re.compile(r"<a\b[^>]*?\b(?:name|id)\s*=\s*\"([^\"]*)\"", re.IGNORECASE)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
LINE_ANCHOR = re.compile(r"^L(\d+)(?:-L(\d+))?$")


def prose_lines(text, blank_code_spans=True):
    """(number, line) of the lines outside fenced code blocks, code spans blanked unless asked."""
    fence = None
    for number, line in enumerate(text.splitlines(), 1):
        opening = FENCE.match(line)
        if fence is not None:
            if opening and opening.group(1)[0] == fence[0] and len(opening.group(1)) >= len(fence):
                fence = None
            continue
        if opening:
            fence = opening.group(1)
            continue
        yield number, CODE_SPAN.sub(lambda m: " " * len(m.group(0)), line) if blank_code_spans else line


def plain_text(heading):
    """A heading's text as it reads: links and images by their text, no emphasis or code marks."""
    heading = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    heading = re.sub(r"<[^>]+>", "", heading)
    return heading.replace("`", "").replace("*", "")


def slug(heading):
    text = plain_text(heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(text):
    """The anchors of a Markdown text's headings and HTML anchors."""
    found = set()
    seen = {}
    previous = None
    for _, line in prose_lines(text, blank_code_spans=False):
        heading = None
        match = ATX_HEADING.match(line)
        if match:
            heading = match.group(2)
        elif previous and previous.strip() and SETEXT_UNDERLINE.match(line) and not ATX_HEADING.match(previous):
            heading = previous.strip()
        for name in HTML_ANCHOR.findall(line):
            found.add(name)
        previous = line
        if heading is None:
            continue
        base = slug(heading)
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else "%s-%d" % (base, count))
    return found


def targets(text):
    """(line number, target) of every link and image of a Markdown text."""
    for number, line in prose_lines(text):
        for match in INLINE_LINK.finditer(line):
            yield number, match.group(1)
        definition = REFERENCE_DEFINITION.match(line)
        if definition:
            yield number, definition.group(1)
        for target in HTML_TARGET.findall(line):
            yield number, target


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def problem(root, page, target, cache):
    """Why a link target of page does not resolve, or None."""
    target = target.strip()
    if target.startswith("<") and target.endswith(">"):
        target = target[1:-1]
    if not target or SCHEME.match(target) or target.startswith("//"):
        return None
    path, _, anchor = target.partition("#")
    path = unquote(path.split("?", 1)[0])
    anchor = unquote(anchor)
    if path.startswith("/"):
        resolved = os.path.normpath(os.path.join(root, path.lstrip("/")))
    else:
        resolved = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
    if os.path.commonpath([root, resolved]) != root:
        return "leads out of the source tree"
    if not os.path.exists(resolved):
        return "no such file"
    if not anchor:
        return None
    if os.path.isdir(resolved):
        return "a folder has no sections"
    if resolved.endswith(".md"):
        if resolved not in cache:
            cache[resolved] = anchors(read(resolved))
        return None if anchor in cache[resolved] else "no heading makes the anchor #%s" % anchor
    lines = LINE_ANCHOR.match(anchor)
    if not lines:
        return "only Markdown files have sections (#%s)" % anchor
    with open(resolved, "rb") as f:
        count = sum(1 for _ in f)
    last = int(lines.group(2) or lines.group(1))
    return None if 1 <= int(lines.group(1)) <= last <= count else "has %d lines, not #%s" % (count, anchor)


def pages(root):
    readme = os.path.join(root, "README.md")
    if os.path.isfile(readme):
        yield readme
    for folder, dirs, files in os.walk(os.path.join(root, "docs")):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def main():
    root = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    problems = []
    links = 0
    cache = {}
    checked = list(pages(root))
    for page in checked:
        for number, target in targets(read(page)):
            links += 1
            why = problem(root, page, target, cache)
            if why:
                problems.append("%s:%d: %s: %s" % (os.path.relpath(page, root), number, target, why))
    for line in problems:
        print(line, file=sys.stderr)
    if problems:
        print("check-links: %d broken link(s)" % len(problems), file=sys.stderr)
        return 1
    print("check-links: %d links of %d pages lead where they say" % (links, len(checked)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
