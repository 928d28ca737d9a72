#!/usr/bin/env python3
"""Every relative link of README.md, FIDELITY.md and docs/*.md names a file
or folder that is there, and every #anchor a heading of the page it names
(as GitHub makes anchors of headings). Links in code are not links.

Usage: readme_links.py SOURCE_DIR [PAGE...]   (the pages, relative to
SOURCE_DIR, default README.md FIDELITY.md docs/*.md)
"""
import glob
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(([^()\s]+)\)")


def prose_lines(path):
    """(number, line) of the lines outside code blocks, code spans blanked."""
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.lstrip().startswith("```"):
                fenced = not fenced
                continue
            if fenced or line.startswith("    ") or line.startswith("\t"):
                continue
            yield number, re.sub(r"`[^`]*`", "``", line)


def anchors(path):
    """The anchors GitHub gives the page's headings."""
    seen = {}
    found = set()
    fenced = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.lstrip().startswith("```"):
                fenced = not fenced
            if fenced:
                continue
            m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
            if not m:
                continue
            text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", m.group(1))  # a link's text
            text = text.replace("`", "")
            slug = re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")
            n = seen.get(slug, 0)
            seen[slug] = n + 1
            found.add(slug if n == 0 else f"{slug}-{n}")
    return found


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: readme_links.py SOURCE_DIR [PAGE...]")
    root = sys.argv[1]
    pages = sys.argv[2:] or ["README.md", "FIDELITY.md"] + sorted(
        os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))
    bad = 0
    links = 0
    for page in pages:
        path = os.path.join(root, page)
        for number, line in prose_lines(path):
            for target in LINK.findall(line):
                if re.match(r"^[a-z][a-z0-9+.-]*:", target):  # https:, mailto:
                    continue
                links += 1
                name, _, anchor = target.partition("#")
                named = os.path.normpath(os.path.join(os.path.dirname(path), name)) if name else path
                where = f"{page}:{number}: ({target})"
                if not os.path.exists(named):
                    print(f"{where}: {os.path.relpath(named, root)} is not there")
                    bad += 1
                elif anchor and not named.endswith(".md"):
                    print(f"{where}: an anchor into a file that is not a page")
                    bad += 1
                elif anchor and anchor not in anchors(named):
                    print(f"{where}: {os.path.relpath(named, root)} has no heading #{anchor}")
                    bad += 1
    if bad:
        sys.exit(f"readme_links: {bad} of {links} links lead nowhere")
    print(f"readme_links: all {links} relative links of {len(pages)} pages lead somewhere")


if __name__ == "__main__":
    main()
