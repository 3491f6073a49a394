#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The licence line at the top of the project's source files.

    python3 tools/spdx.py           adds the line where it is missing
    python3 tools/spdx.py --check   lists the files without it; fails if any

Source files are the tracked C++, CMake, Python and shell files; the line
comes first, or right after a shebang.
"""

import pathlib
import subprocess
import sys

IDENTIFIER = "SPDX-License-Identifier: GPL-3.0-or-later"
ROOT = pathlib.Path(__file__).resolve().parent.parent

# Shell files without an extension, by path.
SHELL_FILES = {".ci/run", "tools/tubepack/completion/tubepack"}


def comment_for(path):
    """The line comment of the file's language, or None for other files."""
    name = path.name
    if name.endswith((".cpp", ".h", ".h.in")):
        return "//"
    if name == "CMakeLists.txt" or name.endswith((".cmake", ".py", ".sh")):
        return "#"
    if path.as_posix() in SHELL_FILES:
        return "#"
    return None


def tracked_files():
    """The files git tracks; outside a git checkout, the tree but for the
    build folders and hidden ones."""
    try:
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, check=True, capture_output=True).stdout
        return [name for name in listed.decode().split("\0") if name]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for path in sorted(ROOT.rglob("*")):
            parts = path.relative_to(ROOT).parts
            if path.is_file() and not any(p.startswith((".", "build")) for p in parts[:-1]):
                names.append(path.relative_to(ROOT).as_posix())
        return names


def source_files():
    for name in tracked_files():
        if not name.startswith("data/"):
            path = pathlib.PurePosixPath(name)
            comment = comment_for(path)
            if comment and (ROOT / name).is_file():
                yield name, comment


def has_line(text):
    return IDENTIFIER in "\n".join(text.splitlines()[:3])


def with_line(text, comment):
    line = f"{comment} {IDENTIFIER}\n"
    if text.startswith("#!"):
        first, _, rest = text.partition("\n")
        return f"{first}\n{line}{rest}"
    return line + text


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    missing = []
    for name, comment in source_files():
        path = ROOT / name
        text = path.read_text(encoding="utf-8")
        if has_line(text):
            continue
        missing.append(name)
        if not check:
            path.write_text(with_line(text, comment), encoding="utf-8")
    for name in missing:
        print(("no licence line: " if check else "added: ") + name)
    return 1 if check and missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
