#!/usr/bin/env python3
"""Checks a .docx or .odt that Qandor wrote against the --unicode text of the same run.

  document_check.py paragraphs TEXT PANDOC_JSON  -- pandoc's paragraphs and headings
                                                    (the table region's letters as one)
  document_check.py pdftext TEXT PDF_TEXT [vertical]  -- the characters of the PDF's text
  document_check.py rows PANDOC_JSON ENTRIES       -- the tables hold ENTRIES rows
  document_check.py vertical BBOX_HTML            -- the PDF's lines run top to bottom,
                                                     the first line at the left

TEXT is `qandor-extract --unicode --encoding=utf-8` of the same source and mode.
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

BANNER = "\n" + "=" * 63 + "\n"
SPACE = re.compile(r"[\s\u00a0\u202f]+")
INVISIBLE = re.compile(r"[\s\u00a0\u202f\u180b-\u180f\u200b-\u200d\ufeff]")


def sections(text):
    """(heading, text) pairs of the target: the heading before "\\n " behind each banner."""
    if BANNER not in text:
        return [("", text)]
    result = []
    for part in text.split(BANNER)[1:]:
        heading, _, body = part.partition("\n ")
        result.append((heading.strip(), body))
    return result


def normal(paragraph):
    return SPACE.sub(" ", paragraph).strip()


def expected_blocks(text):
    blocks = []
    for heading, body in sections(text):
        if heading:
            blocks.append("h:" + heading)
        for paragraph in body.split("\r\n"):
            if normal(paragraph):
                blocks.append("p:" + normal(paragraph))
    return blocks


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


def pandoc_blocks(node, blocks):
    if isinstance(node, dict):
        kind = node.get("t")
        if kind in ("Para", "Plain"):
            if normal(inline_text(node["c"])):
                blocks.append("p:" + normal(inline_text(node["c"])))
            return
        if kind == "Header":
            blocks.append("h:" + normal(inline_text(node["c"][2])))
            return
        for value in node.values():
            pandoc_blocks(value, blocks)
    elif isinstance(node, list):
        for value in node:
            pandoc_blocks(value, blocks)


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def merged_table_text(blocks):
    """The table region's paragraphs as one block of its letters: an entry, a row of its
    own in the document, may end inside a line of the text, so only the letters of the
    whole region are compared in order (check_rows counts the rows). The invisible
    controls are dropped: each cell is converted as text of its own, so a letter at a
    cell's edge keeps its form with a joiner where the text, running on, needs none."""
    merged, in_table = [], False
    for block in blocks:
        if block.startswith("h:"):
            in_table = "Table" in block
            merged.append(block)
            if in_table:
                merged.append("t:")
        elif in_table:
            merged[-1] += INVISIBLE.sub("", block[2:])
        else:
            merged.append(block)
    return merged


def check_paragraphs(text_path, json_path):
    expected = merged_table_text(expected_blocks(open(text_path, encoding="utf-8", newline="").read()))
    got = []
    pandoc_blocks(json.load(open(json_path, encoding="utf-8"))["blocks"], got)
    got = merged_table_text(got)
    if expected == got:
        print(f"{len(got)} blocks equal")
        return True
    i = first_difference(expected, got)
    print(f"blocks differ at {i} of {len(expected)}/{len(got)}:\n  expected {expected[i:i+1]}\n  got      {got[i:i+1]}")
    return False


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


def table_section_rows(blocks):
    """Rows of the tables under the table region's heading, up to the next heading."""
    rows, in_table = 0, False
    for block in blocks:
        if block.get("t") == "Header":
            in_table = "Table" in inline_text(block["c"][2])
        elif in_table:
            rows += table_rows(block)
    return rows


def check_rows(json_path, entries):
    rows = table_section_rows(json.load(open(json_path, encoding="utf-8"))["blocks"])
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
    expected = ""
    for heading, body in sections(text):
        expected += heading + body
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


def check_vertical(bbox_path):
    first_page = PAGE.split(open(bbox_path, encoding="utf-8").read())[1]
    words = [(float(a), float(b), float(c), float(d), html.unescape(w)) for a, b, c, d, w in WORD.findall(first_page)]
    long_words = [w for w in words if len(INVISIBLE.sub("", w[4])) >= 3]
    upright = sum(1 for x0, y0, x1, y1, _ in long_words if y1 - y0 > x1 - x0)
    if not long_words or upright < 0.9 * len(long_words):
        print(f"not vertical: {upright} of {len(long_words)} words taller than wide")
        return False
    # The first line of the page, a heading, stands left of every other line.
    leftmost = min(w[0] for w in words)
    if not any(w[4] == "Menk" and w[0] < leftmost + 0.5 for w in words):
        print("the leftmost line is no heading")
        return False
    print(f"vertical: {upright} of {len(long_words)} words taller than wide, lines left to right")
    return True


if __name__ == "__main__":
    checks = {"paragraphs": check_paragraphs, "pdftext": check_pdf_text, "rows": check_rows, "vertical": check_vertical}
    sys.exit(0 if checks[sys.argv[1]](*sys.argv[2:]) else 1)
