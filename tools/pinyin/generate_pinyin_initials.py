#!/usr/bin/env python3
"""Writes the pinyin initial of every CJK ideograph U+4E00..U+9FA5 as a C++ table.

Input: Unicode's Unihan_Readings.txt(.bz2) (kMandarin readings). The first
reading of a character is its most common one; its first Latin letter,
upper-cased and without tone marks, is the character's index letter. A
character without a reading gets '#', the index of names that do not start
with a letter.

Usage: generate_pinyin_initials.py UNIHAN_READINGS OUTPUT_INC
"""
import bz2
import sys
import unicodedata

FIRST = 0x4E00
LAST = 0x9FA5


def open_readings(path):
    if path.endswith(".bz2"):
        return bz2.open(path, "rt", encoding="utf-8")
    return open(path, "rt", encoding="utf-8")


def initial_of(reading):
    # "lǘ" -> "L"; "ń" (a syllabic nasal) -> "N"; "ê̄" -> "E"
    for ch in unicodedata.normalize("NFD", reading):
        if "a" <= ch.lower() <= "z":
            return ch.upper()
    return "#"


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: generate_pinyin_initials.py UNIHAN_READINGS OUTPUT_INC")
    source, output = sys.argv[1], sys.argv[2]
    initials = ["#"] * (LAST - FIRST + 1)
    with open_readings(source) as readings:
        for line in readings:
            if line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3 or fields[1] != "kMandarin":
                continue
            code = int(fields[0][2:], 16)
            if FIRST <= code <= LAST:
                first_reading = fields[2].split()[0] if fields[2].split() else ""
                initials[code - FIRST] = initial_of(first_reading)
    with_reading = sum(1 for c in initials if c != "#")
    if with_reading < len(initials) // 2:
        sys.exit(f"{source}: only {with_reading} kMandarin readings in U+4E00..U+9FA5; wrong file?")

    lines = [
        "// Generated at build time from Unihan kMandarin readings; do not edit.",
        f"// One index letter per ideograph U+{FIRST:04X}..U+{LAST:04X}, '#' when Unihan has no reading.",
        f"static constexpr char32_t kPinyinFirstIdeograph = 0x{FIRST:04X};",
        f"static constexpr char32_t kPinyinLastIdeograph = 0x{LAST:04X};",
        "static constexpr char kPinyinInitials[] =",
    ]
    table = "".join(initials)
    for start in range(0, len(table), 96):
        lines.append(f'    "{table[start:start + 96]}"')
    lines[-1] += ";"
    text = "\n".join(lines) + "\n"
    # Rewrite only on change so that a re-run does not rebuild the library.
    try:
        with open(output, "rt", encoding="utf-8") as old:
            if old.read() == text:
                return
    except OSError:
        pass
    with open(output, "wt", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main()
