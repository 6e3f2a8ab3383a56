"""Every path of the repository that a page names exists.

    paths_test.py SOURCE_DIR PAGE...

A path is named in a code span (`src/run/run.cpp`, `tools/bench [SET...]`: its first word) or as
the first word of a line of a fenced block, and starts with one of the repository's folders
below; a `*` stands for any name (`src/export/last_line.*`). Prints each path that is not there
with its page and line, and exits 1 if there is one.
"""

import glob
import os
import re
import sys

FOLDERS = ("src/", "tests/", "tools/", "scripts/", "doc/", "packaging/", ".ci/")


def named_paths(text):
    """(line, path) for each path the text names, in order."""
    fence = re.compile(r"^```.*?^```", re.MULTILINE | re.DOTALL)
    found = []
    for block in fence.finditer(text):
        first_line = text.count("\n", 0, block.start()) + 1
        for offset, line in enumerate(block.group(0).splitlines()[1:-1], start=1):
            words = line.split()
            if words:
                found.append((first_line + offset, words[0]))
    outside = fence.sub(lambda block: "\n" * block.group(0).count("\n"), text)
    for span in re.finditer(r"`([^`]+)`", outside):
        words = span.group(1).split()
        if words:
            found.append((outside.count("\n", 0, span.start()) + 1, words[0]))
    return sorted((line, path.rstrip(".,:;")) for line, path in found if path.startswith(FOLDERS))


def exists(source, path):
    full = os.path.join(source, path)
    return bool(glob.glob(full)) if "*" in path else os.path.exists(full)


def main():
    source, pages = sys.argv[1], sys.argv[2:]
    missing = 0
    checked = 0
    for page in pages:
        with open(os.path.join(source, page), encoding="utf-8") as file:
            text = file.read()
        for line, path in named_paths(text):
            checked += 1
            if not exists(source, path):
                print("%s:%d: %s does not exist" % (page, line, path))
                missing += 1
    if checked == 0:
        print("no path found in " + " ".join(pages))
        return 1
    print("%d paths named, %d missing" % (checked, missing))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
