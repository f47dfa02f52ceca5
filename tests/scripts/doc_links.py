#!/usr/bin/env python3
"""Checks that every relative link in the project's documents leads somewhere.

usage: doc_links.py <root> [<document>...]

Every link and image of each document (README.md, docs/*.md and
bench/README.md by default, relative to <root>) that is not a web address
must name a file or folder that exists, and a link with an anchor
(`file.md#heading`, or `#heading` within the same document) must name a
heading of that Markdown file, as GitHub makes anchors of headings. Links
inside code (fenced blocks and `inline code`) are text, not links.
Prints each broken link with its document and line, and ends with status 1
when there is one.
"""
import glob
import os
import re
import sys
import urllib.parse

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
INLINE_CODE = re.compile(r"(`+)(.+?)\1")
# [text](target) and ![alt](target); the text may hold one level of brackets.
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*(<[^>]*>|[^\s()]*(?:\([^\s()]*\)[^\s()]*)*)(?:\s+[\"'(].*?)?\s*\)")
DEFINITION = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def text_lines(path):
    """The document's lines outside fenced code, with their numbers."""
    inside = None
    with open(path, encoding="utf-8") as document:
        for number, line in enumerate(document, start=1):
            fence = FENCE.match(line)
            if fence:
                if inside is None:
                    inside = fence.group(1)
                elif fence.group(1) == inside:
                    inside = None
                continue
            if inside is None:
                yield number, line.rstrip("\n")


def slug(heading):
    """The anchor GitHub gives a heading: its text in lower case, without
    punctuation but hyphens and underscores, spaces made hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"<[^>]+>", "", text)
    text = text.replace("`", "").strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(path, cache={}):
    if path not in cache:
        seen = {}
        found = set()
        for _, line in text_lines(path):
            heading = HEADING.match(line)
            if not heading:
                continue
            base = slug(heading.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
        cache[path] = found
    return cache[path]


def targets(path):
    """Each link target of the document, with its line number."""
    for number, line in text_lines(path):
        line = INLINE_CODE.sub("", line)
        definition = DEFINITION.match(line)
        if definition:
            yield number, definition.group(1)
            continue
        for link in LINK.finditer(line):
            yield number, link.group(1)


def broken_links(root, document):
    problems = []
    path = os.path.join(root, document)
    for number, target in targets(path):
        target = target.strip("<>")
        if not target or SCHEME.match(target):
            continue
        file_part, _, anchor = target.partition("#")
        file_part = urllib.parse.unquote(file_part)
        linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
        where = f"{document}:{number}: {target}"
        if not os.path.exists(linked):
            problems.append(f"{where}: no such file")
        elif anchor and linked.endswith(".md") and urllib.parse.unquote(anchor) not in anchors(linked):
            problems.append(f"{where}: no heading with that anchor in {os.path.relpath(linked, root)}")
    return problems


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root = argv[1]
    documents = argv[2:] or (
        ["README.md"]
        + sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
        + ["bench/README.md"]
    )
    problems = []
    for document in documents:
        if not os.path.exists(os.path.join(root, document)):
            problems.append(f"{document}: no such document")
            continue
        problems += broken_links(root, document)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} broken link(s)")
        return 1
    print(f"every link of {len(documents)} document(s) leads somewhere")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
