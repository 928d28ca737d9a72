#!/usr/bin/env python3
"""Tells a room's public headers from its private ones, and moves the private
ones into the room's detail/ folder.

A room is a folder src/NAME/ or src/front/NAME/ with a CMakeLists.txt (the
intro's logic has none, and is left as it is). A header of a room is public
when the code of another room or of tools/ includes it; tests, benchmarks
and fuzz targets may include a room's private headers, and do not make them
public. Every other header at the top of a room is private: it is moved to
detail/ with `git mv`, its include guard renamed, and each mention of its
path ("room/name.h") rewritten, in #include lines and in the build files
and documents that name it.

  split-headers.py           print the plan: each room's headers, public
                             and private, and who includes the public ones
  split-headers.py --apply   carry it out (the work tree must be clean)
"""
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SRC = os.path.join(ROOT, "src")
# Where #include lines are read (and rewritten), and which of them decide
# what is public.
CODE_DIRS = ["src", "tools", "tests", "bench", "fuzz"]
DECIDING_DIRS = ["src", "tools"]
CODE_EXT = (".cpp", ".h", ".c", ".S", ".in")
# Other files that may name a header by its path from src/.
TEXT_NAMES = ("CMakeLists.txt",)
TEXT_EXT = (".cmake", ".md", ".txt", ".sh", ".py")
TEXT_DIRS = ["src", "tools", "tests", "bench", "fuzz", "cmake", "docs", "scripts", "dos", "web", "packaging"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def git_files(dirs):
    out = subprocess.run(["git", "ls-files", "-z", "--"] + dirs, cwd=ROOT, check=True,
                         capture_output=True).stdout.decode()
    return [f for f in out.split("\0") if f]


def rooms():
    found = []
    for parent in ("", "front/"):
        base = os.path.join(SRC, parent)
        for name in sorted(os.listdir(base)):
            room = parent + name
            if room == "front" or not os.path.isfile(os.path.join(SRC, room, "CMakeLists.txt")):
                continue
            found.append(room)
    return found


def room_of(path, all_rooms):
    """The room a file belongs to (src/ paths only), or its top folder."""
    if path.startswith("src/"):
        rel = path[4:]
        for r in sorted(all_rooms, key=len, reverse=True):
            if rel.startswith(r + "/"):
                return r
        return "src/" + rel.split("/")[0]
    return path.split("/")[0]


def guard(path_from_src):
    return "YEX_" + re.sub(r"[^A-Za-z0-9]", "_", path_from_src[: -len(".h")]).upper() + "_H"


def plan():
    all_rooms = rooms()
    includers = {}  # "room/name.h" -> set of files that include it
    for f in git_files(CODE_DIRS):
        if not f.endswith(CODE_EXT):
            continue
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as h:
            for inc in INCLUDE.findall(h.read()):
                includers.setdefault(inc, set()).add(f)
    result = []
    for r in all_rooms:
        headers = sorted(n for n in os.listdir(os.path.join(SRC, r))
                         if n.endswith(".h") and os.path.isfile(os.path.join(SRC, r, n)))
        public, private = {}, []
        for n in headers:
            users = includers.get(f"{r}/{n}", set())
            outside = sorted(u for u in users if u.split("/")[0] in DECIDING_DIRS and room_of(u, all_rooms) != r)
            if outside:
                public[n] = outside
            else:
                private.append(n)
        # The room's main header: the one the most files of other rooms
        # include (tools/ counting only where src/ ties).
        main = max(public, key=lambda n: (sum(u.startswith("src/") for u in public[n]), len(public[n])),
                   default=None)
        result.append((r, main, public, private))
    return result


def show(result):
    for r, main, public, private in result:
        print(f"{r}/")
        for n, users in sorted(public.items(), key=lambda kv: kv[0] != main):
            label = "public, the main one" if n == main else "public"
            print(f"  {n:28} {label}: {len(users)} file(s) outside, e.g. {', '.join(users[:3])}")
        for n in private:
            print(f"  {n:28} private -> {r}/detail/{n}")


def apply(result):
    if subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"], cwd=ROOT, check=True,
                      capture_output=True).stdout.strip():
        sys.exit("split-headers.py: the work tree has changes; commit them first")
    moves = {}  # old path from src/ -> new
    for r, _, _, private in result:
        for n in private:
            moves[f"{r}/{n}"] = f"{r}/detail/{n}"
    if not moves:
        print("split-headers.py: every header of every room is public; nothing to move")
        return
    for old, new in moves.items():
        os.makedirs(os.path.dirname(os.path.join(SRC, new)), exist_ok=True)
        subprocess.run(["git", "mv", "src/" + old, "src/" + new], cwd=ROOT, check=True)
        p = os.path.join(SRC, new)
        with open(p, encoding="utf-8") as h:
            text = h.read()
        with open(p, "w", encoding="utf-8") as h:
            h.write(re.sub(r"\b%s\b" % guard(old), guard(new), text))
    # One pass over every text file: a path is rewritten where it stands
    # whole (not the tail of a longer path).
    pattern = re.compile(r"(?<![\w/.-])(%s)(?![\w])" % "|".join(re.escape(o) for o in moves))
    changed = 0
    for f in git_files(TEXT_DIRS) + [n for n in TEXT_NAMES if os.path.isfile(os.path.join(ROOT, n))]:
        if not (f.endswith(CODE_EXT) or f.endswith(TEXT_EXT) or os.path.basename(f) in TEXT_NAMES):
            continue
        p = os.path.join(ROOT, f)
        with open(p, encoding="utf-8", errors="surrogateescape") as h:
            text = h.read()
        new_text = pattern.sub(lambda m: moves[m.group(1)], text)
        if new_text != text:
            with open(p, "w", encoding="utf-8", errors="surrogateescape") as h:
                h.write(new_text)
            changed += 1
    print(f"split-headers.py: {len(moves)} header(s) moved to detail/, {changed} file(s) rewritten;"
          " now run scripts/format.sh")


def main():
    args = sys.argv[1:]
    if args not in ([], ["--apply"]):
        sys.exit("split-headers.py: unknown arguments %s (--apply, or none to print the plan)" % " ".join(args))
    result = plan()
    show(result)
    if args == ["--apply"]:
        apply(result)


if __name__ == "__main__":
    main()
