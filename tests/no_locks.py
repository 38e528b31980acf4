#!/usr/bin/env python3
"""Fails when the engine, the music theory library or the kernels take locks
or use atomics: those libraries serve one instance on one thread at a time
and share only tables filled before the program's entry.

usage: no_locks.py libraries ARCHIVE...   undefined symbols of the static
                                          libraries (nm -u)
       no_locks.py sources FOLDER...      the C++ sources under the folders
A function-local static with a dynamic initialiser shows in the first as a
__cxa_guard_* call (its initialisation is guarded by a lock).
"""
import os
import re
import subprocess
import sys

SYMBOLS = re.compile(r"^(pthread_mutex_|pthread_rwlock_|pthread_spin_|pthread_cond_|pthread_once"
                     r"|__cxa_guard_|__atomic_|__sync_)")
SOURCE_WORDS = re.compile(r"\bstd::(mutex|recursive_mutex|timed_mutex|recursive_timed_mutex"
                          r"|shared_mutex|shared_timed_mutex|atomic\w*|call_once|once_flag"
                          r"|lock_guard|unique_lock|scoped_lock|shared_lock)\b"
                          r"|\bshared_ptr\b|\bmake_shared\b|\bweak_ptr\b"
                          r"|#\s*include\s*<(mutex|atomic|shared_mutex|condition_variable)>")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def undefined_symbols(archive):
    out = subprocess.run(["nm", "-u", archive], check=True, capture_output=True, text=True).stdout
    member = archive
    for line in out.splitlines():
        line = line.strip()
        if line.endswith(":"):
            member = line[:-1]
        elif line:
            yield member, line.split()[-1]


def scan_libraries(archives):
    found = []
    for archive in archives:
        count = 0
        for member, symbol in undefined_symbols(archive):
            count += 1
            if SYMBOLS.match(symbol):
                found.append(f"{os.path.basename(archive)}({member}): {symbol}")
        if count == 0:
            found.append(f"{archive}: no undefined symbols at all (not an archive?)")
    return found


def code_of(text):
    """The text without comments and string literals, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("\n" * text.count("\n", i, end))
            i = end
        elif c == '"' and not text.startswith('#', text.rfind("\n", 0, i) + 1):
            i += 1
            while i < n and text[i] != '"':
                i += 2 if text[i] == "\\" else 1
            i += 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    return "".join(out)


def scan_sources(folders):
    found = []
    files = 0
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in sorted(names):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, name)
                files += 1
                with open(path, encoding="utf-8", errors="replace") as f:
                    code = code_of(f.read())
                for number, line in enumerate(code.splitlines(), 1):
                    m = SOURCE_WORDS.search(line)
                    if m:
                        found.append(f"{path}:{number}: {m.group(0)}")
    if files == 0:
        found.append("no sources found under " + " ".join(folders))
    return found


def main(argv):
    if len(argv) < 3 or argv[1] not in ("libraries", "sources"):
        print(__doc__, file=sys.stderr)
        return 2
    found = scan_libraries(argv[2:]) if argv[1] == "libraries" else scan_sources(argv[2:])
    for f in found:
        print(f)
    if found:
        print(f"{len(found)} lock or atomic use(s) found", file=sys.stderr)
        return 1
    print("no locks, no atomics")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
