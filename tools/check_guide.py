#!/usr/bin/env python3
"""Fails when a text the panel can show is missing from the operator's guide.

    tools/check_guide.py [--sources DIR] [--guide FILE] [--list]

The list of texts is built from the code at every run; nothing here names a message.

What counts as a text the operator sees. Every .h and .cpp file under the sources folder
(default src/) is read as C++: comments are skipped, adjacent string literals are joined into
one, escapes are decoded. Of the literals that remain:

1. Every literal with a Cyrillic letter: the texts of the boxes, the balloons and the status
   bar, the boxes' captions, the update script's console line, the window caption's version
   suffix, the icon's hint and the one menu item outside the layout. Only the layout table,
   src/main/layout.cpp (its labels, menu captions and grid names), and the support report's
   body (src/main/support_report.cpp and the Windows answers it prints,
   src/platform/win32/workstation.cpp: headings, labels, the reasons a part is missing) are
   left out: the guide shows the one as pictures and describes the other in its own words.
2. Every Latin literal that reads as an English sentence: it begins with a capital letter or
   an apostrophe and has a word of two letters or more after a space ("Cannot create file", "'%s' is not a
   valid integer value", "Connection refused."). These are the platform's failure texts that
   reach the error box (registry, files, integer conversion, sockets, provider, shell). Faults
   of the program itself are thrown as standard exceptions with lower-case texts and reach the
   operator under one Russian prefix, so they are not collected one by one.
   The few Latin literals of that shape that are never shown are named in NEVER_SHOWN, each
   with its reason; an entry that no longer occurs in the sources fails the check.

A "%s", "%d" or "%08lX" in a literal marks where a varying part goes.

Where the guide lists them. The table under the heading "Все сообщения панели" (up to the next
heading of that level or higher): the first cell of each row is the exact text. In a cell,
"<br>" is a line break and a part in angle quotes (‹код›, ‹текст ответа›) stands for what
varies. Every collected text must occur in some first cell: whitespace collapsed and its ends
trimmed, the literal's constant pieces in order within the cell's constant text.

Exit status 0 when every text is there; 1 listing each missing one with its file and line;
2 when the guide or its table cannot be read.
"""
import argparse
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE_HEADING = "Все сообщения панели"
OWN_WORDS_FILES = {
    pathlib.PurePosixPath("main/layout.cpp"),
    pathlib.PurePosixPath("main/support_report.cpp"),
    pathlib.PurePosixPath("platform/win32/workstation.cpp"),
}

# Latin literals that read as sentences but never reach the operator.
NEVER_SHOWN = {
    "Provider=VFPOLEDB;Data Source=": "the provider's connection string",
    ";Mode=ReadWrite;Password=\"\";Collating Sequence=RUSSIAN": "the provider's connection string",
    "SELECT * from ci003": "the probe query of the database test",
    "Mozilla/3.0 (compatible; Indy Library)": "the User-Agent header sent to the servers",
}

CYRILLIC = re.compile("[\u0400-\u04ff]")
SENTENCE = re.compile(r"^['A-Z].*[A-Za-z] [A-Za-z]{2,}", re.S)
FORMAT_SPEC = re.compile(r"%[-+ #0-9.]*[lhz]*[sdiuxX]")
PLACEHOLDER = re.compile(r"‹[^›]*›")
HOLE = "\x00"  # stands for a placeholder of the guide while matching

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "0": "\0", "\\": "\\", '"': '"', "'": "'", "?": "?", "a": "\a",
           "b": "\b", "f": "\f", "v": "\v"}


def decode_escapes(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 == len(body):
            out.append(c)
            i += 1
            continue
        nxt = body[i + 1]
        if nxt == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            digits = m.group(0) if m else "0"
            out.append(chr(int(digits, 16)))
            i += 2 + len(m.group(0) if m else "")
        elif nxt in "uU":
            size = 4 if nxt == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + size], 16)))
            i += 2 + size
        elif nxt in "01234567" and re.match(r"[0-7]{1,3}", body[i + 1:]).group(0) != "0":
            digits = re.match(r"[0-7]{1,3}", body[i + 1:]).group(0)
            out.append(chr(int(digits, 8)))
            i += 1 + len(digits)
        else:
            out.append(ESCAPES.get(nxt, nxt))
            i += 2
    return "".join(out)


def string_literals(source):
    """Yields (line, text) of every string literal of C++ `source`; adjacent literals come joined."""
    i, n, line = 0, len(source), 1
    pending = None  # [line, text] of a literal that the next one may continue

    def skip_to(end_index):
        nonlocal i, line
        line += source.count("\n", i, end_index)
        i = end_index

    while i < n:
        c = source[i]
        if source.startswith("//", i):
            end = source.find("\n", i)
            skip_to(n if end < 0 else end)
            continue
        if source.startswith("/*", i):
            end = source.find("*/", i + 2)
            skip_to(n if end < 0 else end + 2)
            continue
        if c.isspace():
            skip_to(i + 1)
            continue
        m = re.match(r'(?:u8|[LuU])?(R?)"', source[i:i + 4])
        if m and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == "_")):
            start_line = line
            if m.group(1):  # raw literal: R"delim( ... )delim"
                open_at = i + m.end()
                paren = source.index("(", open_at)
                closing = ")" + source[open_at:paren] + '"'
                end = source.index(closing, paren + 1)
                text = source[paren + 1:end]
                skip_to(end + len(closing))
            else:
                j = i + m.end()
                while source[j] != '"':
                    j += 2 if source[j] == "\\" else 1
                text = decode_escapes(source[i + m.end():j])
                skip_to(j + 1)
            if pending is not None:
                pending[1] += text
            else:
                pending = [start_line, text]
            continue
        if pending is not None:
            yield tuple(pending)
            pending = None
        if c == "'":
            # A digit separator (120'000) or a character literal.
            k = i
            while k > 0 and (source[k - 1].isalnum() or source[k - 1] in "'._"):
                k -= 1
            if k < i and source[k].isdigit():
                skip_to(i + 1)
                continue
            j = i + 1
            while j < n and source[j] != "'":
                j += 2 if source[j] == "\\" else 1
            skip_to(j + 1)
            continue
        m = re.match(r"[A-Za-z_0-9]+", source[i:])
        skip_to(i + (m.end() if m else 1))
    if pending is not None:
        yield tuple(pending)


def is_operator_text(text, relative):
    if relative in OWN_WORDS_FILES:
        return False
    return bool(CYRILLIC.search(text) or SENTENCE.match(text.strip()))


def collect(sources):
    """(file, line, text) of every text the operator can see, and the NEVER_SHOWN entries met."""
    found, never_shown_met = [], set()
    for path in sorted(p for p in sources.rglob("*") if p.suffix in (".h", ".cpp") and p.is_file()):
        relative = pathlib.PurePosixPath(path.relative_to(sources).as_posix())
        for line, text in string_literals(path.read_text(encoding="utf-8")):
            if text in NEVER_SHOWN:
                never_shown_met.add(text)
                continue
            if is_operator_text(text, relative):
                found.append((path, line, text))
    return found, never_shown_met


def normalise(text):
    return re.sub(r"\s+", " ", text).strip()


def table_first_cells(guide_text):
    """The first cells of the rows of the table under TABLE_HEADING; None when there is no such heading."""
    lines = guide_text.splitlines()
    start = None
    for index, text in enumerate(lines):
        m = re.match(r"(#+)\s+(.*?)\s*#*\s*$", text)
        if m and m.group(2) == TABLE_HEADING:
            start, level = index + 1, len(m.group(1))
            break
    if start is None:
        return None
    cells = []
    above = None  # the first cell of the row just read, if it was kept
    for text in lines[start:]:
        m = re.match(r"(#+)\s", text)
        if m and len(m.group(1)) <= level:
            break
        if not text.lstrip().startswith("|"):
            above = None
            continue
        first = re.split(r"(?<!\\)\|", text.strip().strip("|"))[0].strip()
        if re.fullmatch(r":?-{3,}:?", first):
            if above is not None:
                cells.pop()  # the row above the delimiter is the header
            above = None
            continue
        above = first or None
        if first:
            cells.append(first)
    return cells


def cell_pattern_text(cell):
    """The cell's text as the operator sees it, with HOLE for each varying part."""
    text = re.sub(r"<br\s*/?>", "\n", cell).replace("\\|", "|")
    text = PLACEHOLDER.sub(HOLE, text)
    return normalise(text)


def covered(text, cells):
    pieces = [p for p in FORMAT_SPEC.split(normalise(text)) if p]
    if not pieces:
        return True
    pattern = re.compile(".*?".join(re.escape(p) for p in pieces), re.S)
    # A piece lies within the cell's constant text: ".*?" may not cross a hole into it, but the
    # pieces' order is all that is asked of what lies between them.
    return any(pattern.search(cell) for cell in cells)


def shown_path(path):
    try:
        return path.resolve().relative_to(ROOT).as_posix()
    except ValueError:
        return str(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sources", type=pathlib.Path, default=ROOT / "src")
    parser.add_argument("--guide", type=pathlib.Path, default=ROOT / "docs" / "guide_ru.md")
    parser.add_argument("--list", action="store_true", help="print every collected text and exit")
    args = parser.parse_args()

    found, never_shown_met = collect(args.sources)
    if args.list:
        for path, line, text in found:
            print(f"{shown_path(path)}:{line}: {normalise(text)}")
        return 0
    try:
        guide_text = args.guide.read_text(encoding="utf-8")
    except OSError as error:
        print(f"check_guide: cannot read the guide: {error}", file=sys.stderr)
        return 2
    cells = table_first_cells(guide_text)
    if not cells:
        print(f'check_guide: {args.guide}: no table under the heading "{TABLE_HEADING}"', file=sys.stderr)
        return 2
    cell_texts = [cell_pattern_text(c) for c in cells]

    problems = []
    for path, line, text in found:
        if not covered(text, cell_texts):
            problems.append(f"  {shown_path(path)}:{line}: «{normalise(text)}»")
    stale = sorted(set(NEVER_SHOWN) - never_shown_met) if args.sources.resolve() == (ROOT / "src") else []
    if problems:
        print(f'{args.guide}: {len(problems)} text(s) the panel can show are missing from the table '
              f'"{TABLE_HEADING}" (first column):')
        print("\n".join(problems))
    for text in stale:
        print(f"check_guide: NEVER_SHOWN names «{text}», which the sources no longer hold")
    if problems or stale:
        return 1
    print(f"check_guide: all {len(found)} texts from {args.sources} are in the guide's table")
    return 0


if __name__ == "__main__":
    sys.exit(main())
