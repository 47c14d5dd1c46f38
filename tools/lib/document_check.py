#!/usr/bin/env python3
"""Checks a .docx or .odt that Qandor wrote against the --unicode text of the same run.

  document_check.py paragraphs TEXT PANDOC_JSON DOCUMENT  -- pandoc's blocks are the
        document's: the text boxes' frames first (their letters as one), the table (its
        letters as one), the body's paragraphs, then the recovered text under its one
        heading; no text of the tool's
  document_check.py frames DOCUMENT PANDOC_JSON BOXES  -- BOXES frames, one a text box,
        and pandoc reads a table for each
  document_check.py pdftext TEXT PDF_TEXT [vertical]  -- the characters of the PDF's text
  document_check.py rows PANDOC_JSON DOCUMENT ENTRIES  -- the table holds ENTRIES rows
  document_check.py vertical BBOX_HTML TEXT  -- the PDF's lines run top to bottom, the
        document's first line at the left, and no Latin word overlaps another word

TEXT is `qandor-extract --unicode --encoding=utf-8` of the same source and mode: its
sections (behind the banners) tell what the document holds, in the document's order.
A frame is a table named TextBox (the .odt's table:name, the .docx's tblCaption); the
table region's table is named Table.
Normalised before comparing: runs of white space (and U+202F, U+00A0) are one space,
trimmed; a paragraph of white space alone is no paragraph (the readers drop them); for
the PDF's text, which holds no spaces or invisible controls reliably, all white space and
the Mongolian variation selectors, MVS, ZWJ and ZWNJ are dropped, and only Mongolian
letters and ASCII letters and digits are compared in order: punctuation and symbols
(some drawn from fallback fonts, a hyphen at a line's end) are compared as counts, as
a PDF's text may hold them out of order. From vertical lines, ASCII letters and digits
are counted too (rotated Latin comes out of order at a line's end; at most one in a
thousand letters may be missing from pdftotext's reading of it), and the vertical
presentation forms and U+203B, which LibreOffice draws there with glyphs that pdftotext
cannot map back to characters, are dropped.
"""
import collections
import html
import json
import re
import sys
import zipfile

BANNER = "\n" + "=" * 63 + "\n"
SPACE = re.compile(r"[\s\u00a0\u202f]+")
INVISIBLE = re.compile(r"[\s\u00a0\u202f\u180b-\u180f\u200b-\u200d\ufeff]")
# The heading over recovered text (--heading-language=mn, the default).
RECOVERED_HEADING = "\u1830\u1821\u1837\u182d\u1826\u182d\u1821\u182d\u1830\u1821\u1828 \u182a\u1822\u1834\u1822\u182d"
# What the text target writes and a document must not: its banners and headings.
TOOL_TEXT = re.compile(r"Menk WPS2002|={10}")
KINDS = {"Text Box": "boxes", "Table": "table", "Text": "body", "Recovered Text": "recovered"}


def sections(text):
    """(kind, text) pairs of the target: the heading before "\\n " behind each banner
    names the kind; a target without banners is one body."""
    if BANNER not in text:
        return [("body", text)]
    result = []
    for part in text.split(BANNER)[1:]:
        heading, _, body = part.partition("\n ")
        heading = heading.strip().removeprefix("Menk WPS2002").strip().rstrip(":")
        result.append((KINDS.get(heading, "recovered"), body))
    return result


def in_document_order(text):
    """The sections as a document lays them out: the boxes, the table and the body in
    their order, the recovered ones last."""
    parts = sections(text)
    return [p for p in parts if p[0] == "boxes"] + [p for p in parts if p[0] in ("table", "body")] + \
        [p for p in parts if p[0] == "recovered"]


def normal(paragraph):
    return SPACE.sub(" ", paragraph).strip()


def letters(text):
    return INVISIBLE.sub("", text)


def expected_blocks(text):
    """The blocks a document of the text holds: "b:" the boxes' letters, "t:" the
    table's, "p:" each paragraph of the body, "h:" the recovered text's heading and the
    recovered paragraphs. Each box and each table entry is converted as text of its own,
    so a letter at its edge may keep its form with a joiner where the running text needs
    none: the invisible controls are dropped from the letters compared."""
    blocks, headed = [], False
    for kind, body in in_document_order(text):
        if kind in ("boxes", "table"):
            if letters(body):
                blocks.append(kind[0] + ":" + letters(body))
            continue
        paragraphs = [normal(p) for p in body.split("\r\n") if normal(p)]
        if kind == "recovered" and paragraphs and not headed:
            blocks.append("h:" + RECOVERED_HEADING)
            headed = True
        blocks += ["p:" + p for p in paragraphs]
    # Boxes and tables standing together are compared as one run of letters each.
    merged = []
    for block in blocks:
        if merged and block[:2] in ("b:", "t:") and merged[-1][:2] == block[:2]:
            merged[-1] += block[2:]
        else:
            merged.append(block)
    return merged


def table_names(document):
    """The kind of each table of the package, in order: TextBox or Table."""
    with zipfile.ZipFile(document) as package:
        if "content.xml" in package.namelist():
            xml = package.read("content.xml").decode()
            return [re.sub(r"\d+$", "", n) for n in re.findall(r'<table:table table:name="([^"]*)"', xml)]
        xml = package.read("word/document.xml").decode()
        return [m.group(1) if m else "" for m in
                (re.search(r'<w:tblCaption w:val="([^"]*)"/>', t) for t in xml.split("<w:tbl>")[1:])]


def inline_text(inlines):
    out = []
    for item in inlines:
        kind = item["t"]
        if kind == "Str":
            out.append(item["c"])
        elif kind in ("Space", "SoftBreak", "LineBreak"):
            out.append(" ")
        elif isinstance(item.get("c"), list):
            # Emph, Strong, Span...: their inlines are the last element.
            content = item["c"][-1] if item["c"] and isinstance(item["c"][-1], list) else item["c"]
            out.append(inline_text([c for c in content if isinstance(c, dict) and "t" in c]))
    return "".join(out)


def pandoc_blocks(node, blocks, names, in_table=None):
    """pandoc's blocks in order: paragraphs and headings, each top-level Table's letters
    under the kind its name gives ("b:" a text box, "t:" the table)."""
    if isinstance(node, dict):
        kind = node.get("t")
        if kind == "Table" and in_table is None:
            name = names.pop(0) if names else "?"
            inner = []
            # The caption (the .docx's tblCaption) is the table's name, no text of it.
            for row_part in node["c"][3:]:
                pandoc_blocks(row_part, inner, [], name)
            tag = "b:" if name == "TextBox" else "t:" if name == "Table" else "?:"
            text = letters("".join(b[2:] for b in inner))
            if blocks and blocks[-1][:2] == tag:
                blocks[-1] += text
            elif text:
                blocks.append(tag + text)
            return
        if kind in ("Para", "Plain"):
            if normal(inline_text(node["c"])):
                blocks.append("p:" + normal(inline_text(node["c"])))
            return
        if kind == "Header":
            blocks.append("h:" + normal(inline_text(node["c"][2])))
            return
        for value in node.values():
            pandoc_blocks(value, blocks, names, in_table)
    elif isinstance(node, list):
        for value in node:
            pandoc_blocks(value, blocks, names, in_table)


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def check_paragraphs(text_path, json_path, document):
    expected = expected_blocks(open(text_path, encoding="utf-8", newline="").read())
    tree = json.load(open(json_path, encoding="utf-8"))["blocks"]
    got = []
    pandoc_blocks(tree, got, table_names(document))
    tool = [b for b in got if TOOL_TEXT.search(b)]
    if tool:
        print(f"the tool's text in the document: {tool[:2]}")
        return False
    if expected == got:
        print(f"{len(got)} blocks equal, in the document's order")
        return True
    i = first_difference(expected, got)
    print(f"blocks differ at {i} of {len(expected)}/{len(got)}:\n  expected {expected[i:i+1]}\n  got      {got[i:i+1]}")
    return False


def top_tables(node, found):
    """pandoc's top-level Table blocks, in order."""
    if isinstance(node, dict):
        if node.get("t") == "Table":
            found.append(node)
            return
        for value in node.values():
            top_tables(value, found)
    elif isinstance(node, list):
        for value in node:
            top_tables(value, found)
    return found


def check_frames(document, json_path, boxes):
    names = table_names(document)
    tables = top_tables(json.load(open(json_path, encoding="utf-8"))["blocks"], [])
    frames = names.count("TextBox")
    if len(tables) != len(names):
        print(f"pandoc reads {len(tables)} tables of the {len(names)} in the document")
        return False
    leading = len(names) - len("".join("x" if n == "TextBox" else "." for n in names).lstrip("x"))
    if frames != int(boxes) or leading != frames:
        print(f"{frames} frames ({leading} before the rest) for {boxes} text boxes")
        return False
    one_cell = all(table_rows(t) == 1 for t, n in zip(tables, names) if n == "TextBox")
    if not one_cell:
        print("a frame that is not one cell")
        return False
    print(f"{frames} frames, one a text box, before the rest")
    return True


def table_rows(node):
    """Body rows of every Table of pandoc's tree."""
    if isinstance(node, dict):
        if node.get("t") == "Table":
            _, _, _, head, bodies, foot = node["c"]
            # A reader may take the first row as the head, or add an empty head row of its
            # own: head rows count only when a cell holds something.
            def filled(row):
                return any(cell[4] for cell in row[1])

            rows = sum(1 for row in head[1] if filled(row))
            return rows + sum(len(body[2]) + len(body[3]) for body in bodies)
        return sum(table_rows(value) for value in node.values())
    if isinstance(node, list):
        return sum(table_rows(value) for value in node)
    return 0


def check_rows(json_path, document, entries):
    names = table_names(document)
    tables = top_tables(json.load(open(json_path, encoding="utf-8"))["blocks"], [])
    rows = sum(table_rows(t) for t, n in zip(tables, names) if n == "Table")
    if rows == int(entries):
        print(f"{rows} table rows, one an entry")
        return True
    print(f"{rows} table rows for {entries} table entries")
    return False


# What LibreOffice draws in vertical lines with glyphs that pdftotext cannot map back:
# the vertical presentation forms and the reference mark, from the CJK fallback font.
VERTICAL_UNMAPPED = re.compile(r"[\ufe10-\ufe19\u203b]")


def split_fallback(chars, vertical):
    if vertical:
        chars = VERTICAL_UNMAPPED.sub("", chars)
        in_sequence = lambda c: "\u1800" <= c <= "\u18af"
    else:
        in_sequence = lambda c: c.isascii() and c.isalnum() or "\u1800" <= c <= "\u18af"
    kept = "".join(c for c in chars if in_sequence(c))
    others = collections.Counter(c for c in chars if not in_sequence(c))
    return kept, others


def check_pdf_text(text_path, pdf_text_path, layout="horizontal"):
    vertical = layout == "vertical"
    text = open(text_path, encoding="utf-8", newline="").read()
    expected, headed = "", False
    for kind, body in in_document_order(text):
        if kind == "recovered" and letters(body) and not headed:
            expected += RECOVERED_HEADING
            headed = True
        expected += body
    expected, expected_others = split_fallback(INVISIBLE.sub("", expected), vertical)
    got, got_others = split_fallback(INVISIBLE.sub("", open(pdf_text_path, encoding="utf-8").read()), vertical)
    if expected == got and expected_others == got_others:
        print(f"{len(got)} characters equal")
        return True
    # Rotated Latin at the foot of a vertical line can lose a letter in pdftotext.
    lost = expected_others - got_others
    if vertical and expected == got and not (got_others - expected_others) and \
            all(c.isascii() for c in lost) and sum(lost.values()) * 1000 <= len(expected):
        print(f"{len(got)} Mongolian letters equal in order; ASCII {dict(lost)} not read back from the PDF")
        return True
    # A vertical presentation form drawn from the CJK fallback font can come back from
    # pdftotext as the reference mark, whose glyph it shares there: the same count of the
    # two together, the letters all equal.
    missing, more = expected_others - got_others, got_others - expected_others
    if expected == got and missing and all(VERTICAL_UNMAPPED.fullmatch(c) for c in missing + more) and \
            sum(missing.values()) == sum(more.values()):
        print(f"{len(got)} characters equal; {dict(missing)} read back as {dict(more)}")
        return True
    i = first_difference(expected, got)
    print(f"characters differ at {i} of {len(expected)}/{len(got)}: {expected[i-10:i+20]!r} vs {got[i-10:i+20]!r}")
    if expected_others != got_others:
        print(f"  other characters: {expected_others - got_others} missing, {got_others - expected_others} more")
    return False


WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')
PAGE = re.compile(r"<page ")


def overlaps(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]) > 0.5 and min(a[3], b[3]) - max(a[1], b[1]) > 0.5


def check_vertical(bbox_path, text_path):
    first_page = PAGE.split(open(bbox_path, encoding="utf-8").read())[1]
    words = [(float(a), float(b), float(c), float(d), html.unescape(w)) for a, b, c, d, w in WORD.findall(first_page)]
    long_words = [w for w in words if len(INVISIBLE.sub("", w[4])) >= 3]
    upright = sum(1 for x0, y0, x1, y1, _ in long_words if y1 - y0 > x1 - x0)
    if not long_words or upright < 0.9 * len(long_words):
        print(f"not vertical: {upright} of {len(long_words)} words taller than wide")
        return False
    # The document's first line stands left of the others: its first word of three
    # Mongolian letters or more is in the leftmost line.
    mongolian = lambda word: "".join(c for c in word if "\u1820" <= c <= "\u18af")
    first = next((mongolian(w) for _, body in in_document_order(open(text_path, encoding="utf-8").read())
                  for w in body.split() if len(mongolian(w)) >= 3), None)
    leftmost = min(w[0] for w in words)
    if first is None or not any(mongolian(w[4]) == first and w[0] < leftmost + 3 for w in words):
        print(f"the document's first word {first!r} is not in the leftmost line")
        return False
    # Against words with letters: pdftotext's box of a punctuation mark drawn from the
    # CJK fallback font (a vertical form) is that font's em, not the glyph drawn, and
    # reaches into a neighbour's that the glyph itself stays clear of.
    latin = [w for w in words if re.search(r"[A-Za-z0-9]", w[4])]
    lettered = [w for w in words if re.search(r"[A-Za-z0-9\u1820-\u18af]", w[4])]
    # LibreOffice 7.4's limit, measured: a word before a CJK vertical form (a bracket
    # from the CJK fallback font) is drawn longer than the advance it gets, whatever the
    # fonts named; the mark and the next word then stand over it. Such overlaps are told
    # apart and reported, not failed.
    forms = [w for w in words if re.search(r"[\ufe10-\ufe19\ufe30-\ufe4f\u203b]", w[4]) and not re.search(r"[A-Za-z0-9\u1820-\u18af]", w[4])]
    limit, overlapping = [], []
    for w in latin:
        for o in lettered:
            if o is not w and overlaps(w, o):
                (limit if any(overlaps(o, f) for f in forms) else overlapping).append(w[4])
                break
    if limit:
        print(f"the known limit: {limit} over a word that a CJK vertical form overlaps too")
    if overlapping:
        print(f"{len(overlapping)} of {len(latin)} Latin words overlap another: {overlapping[:5]}")
        return False
    print(f"vertical: {upright} of {len(long_words)} words taller than wide, lines left to right, "
          f"{len(latin)} Latin words without overlap")
    return True


if __name__ == "__main__":
    checks = {"paragraphs": check_paragraphs, "frames": check_frames, "pdftext": check_pdf_text, "rows": check_rows,
              "vertical": check_vertical}
    sys.exit(0 if checks[sys.argv[1]](*sys.argv[2:]) else 1)
