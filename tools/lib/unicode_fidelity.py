#!/usr/bin/env python3
"""How faithfully --unicode draws real words: each word of a word bank (Menksoft glyph
codes, one word a line) is converted by the command line, shaped by hb-shape with a
Unicode Mongolian font, and compared glyph by glyph with the spelling that the glyph
table gives for the word's codes (menksoft-noto3.tsv: for each code and position, the
Unicode that makes Noto Sans Mongolian 3.002 draw that code's shape).

Glyphs are compared by outline, not by name: glyphs whose decomposed outlines and
advances are equal are one class; blanks of zero width (the joiners and selectors
once shaped) are left out. A word counts as drawn exactly when both class sequences
are equal. A free variation selector that the font leaves as its own glyph (fvs1 ...
fvs4, drawn as a dotted box with its digit) is a box. With --random, random sequences of
glyphs take the word bank's place (for the boxes: their spelling is no real word's).

Prints one summary line, and every miss; exits 1 when fewer than --min per cent are
drawn exactly, when a converted word shows a box (with --no-boxes), or when the
converted words differ from a recorded conversion (--expect: one line of hex units a
word, as wordbank-dev.legacy.txt holds).
"""
import argparse
import random
import subprocess
import sys
from pathlib import Path

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

ZWJ = 0x200D
NNBSP = 0x202F
FINAL_A_WITH_MVS = (0xE26A, 0xE274)  # written MVS + A / MVS + E
ANG_GLYPHS = range(0xE2BB, 0xE2BF)
G_BEFORE_MVS = 0xE2E9
BOX_GLYPHS = {"fvs1", "fvs2", "fvs3", "fvs4"}


def is_letter(code):
    return 0xE264 <= code <= 0xE34F


def read_words(path):
    words = []
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            words.append([int(h, 16) for h in line.split()])
    return words


def random_words(count, seed):
    """Every glyph alone, then `count` random sequences of 2 to 8 units: mostly glyphs that
    rules read in context, the rest any letter, a space or the suffix space."""
    rng = random.Random(seed)
    context = [0xE264, 0xE266, 0xE268, 0xE26A, 0xE26C, 0xE274, 0xE277, 0xE27B, 0xE27D, 0xE27E, 0xE27F, 0xE281,
               0xE292, 0xE295, 0xE29C, 0xE29D, 0xE2A9, 0xE2AA, 0xE2B0, 0xE2B5, 0xE2B7, 0xE2B9, 0xE2BA, 0xE2BB,
               0xE2C1, 0xE2D8, 0xE2DF, 0xE2E7, 0xE2E8, 0xE2E9, 0xE2EA, 0xE2EB, 0xE2EC, 0xE2EF, 0xE2F0, 0xE2F1,
               0xE2F5, 0xE2F6, 0xE301, 0xE308, 0xE30C, 0xE30D, 0xE312, 0xE313, 0xE314, 0xE317, 0xE320, 0xE321,
               0xE329, 0xE32C]
    words = [[glyph] for glyph in range(0xE234, 0xE350)]
    for _ in range(count):
        word = []
        for _ in range(rng.randint(2, 8)):
            kind = rng.random()
            word.append(rng.choice(context) if kind < 0.6 else
                        rng.randint(0xE264, 0xE34F) if kind < 0.95 else rng.choice([0x0020, 0xE263]))
        words.append(word)
    return words


def read_spellings(table, punctuation):
    """(code, position) -> code points; punctuation and spaces from the glyph table."""
    spellings = {}
    for line in Path(table).read_text(encoding="utf-8").splitlines()[1:]:
        code, position, spelling = line.split("\t")[:3]
        spellings[(int(code, 16), position)] = [int(h, 16) for h in spelling.split()]
    rows = Path(punctuation).read_text(encoding="utf-8").splitlines()
    header = rows[0].split("\t")
    alone = header.index("java_out_of_context")
    for line in rows[1:]:
        cells = line.split("\t")
        code = int(cells[0], 16)
        if not is_letter(code):
            spellings[(code, "iso")] = [int(h, 16) for h in cells[alone].split()]
    spellings[(0x0020, "iso")] = [0x0020]
    spellings[(0xE263, "iso")] = [NNBSP]
    return spellings


def expected_spelling(word, spellings):
    """The word as the table spells it: each code by its position among its neighbours.
    A glyph standing where the table has no spelling for it keeps the joiners of its
    lone spelling on the sides that have no letter."""
    out = []
    for i, code in enumerate(word):
        if not is_letter(code):
            out += spellings[(code, "iso")]
            continue
        above = i > 0 and is_letter(word[i - 1])
        below = i + 1 < len(word) and is_letter(word[i + 1])
        position = {(False, False): "iso", (False, True): "ini", (True, True): "med", (True, False): "fin"}[
            (above, below)]
        if below and word[i + 1] in FINAL_A_WITH_MVS and not (i + 2 < len(word) and is_letter(word[i + 2])):
            # G+FVS3 is not defined after ANG before MVS: the plain G gives the ligature.
            if code == G_BEFORE_MVS and above and word[i - 1] in ANG_GLYPHS:
                out.append(0x182D)
                continue
            position = "mvs" if (code, "mvs") in spellings else "fin"
        spelling = spellings.get((code, position))
        if spelling is None:
            spelling = list(spellings[(code, "iso")])
            if above and spelling and spelling[0] == ZWJ:
                spelling = spelling[1:]
            if below and spelling and spelling[-1] == ZWJ:
                spelling = spelling[:-1]
        out += spelling
    return out


def convert(cli, options, words, work):
    """The words converted by the command line (character-range mode keeps every
    Menksoft and ASCII unit; each word is a paragraph)."""
    source = work / "wordbank.wps"
    data = bytearray()
    for word in words:
        for code in word:
            data += code.to_bytes(2, "little")
        data += b"\x0d\x00\x00\x00"
    source.write_bytes(bytes(data))
    target = work / "wordbank.txt"
    subprocess.run([cli, "--mode=charset", "--encoding=utf-8", *options, str(source), str(target)], check=True,
                   stdout=subprocess.DEVNULL)
    lines = target.read_bytes().decode("utf-8").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    if len(lines) != len(words):
        sys.exit(f"{cli} gave {len(lines)} lines for {len(words)} words")
    return lines


def shape(font, texts, work, name):
    path = work / f"{name}.txt"
    path.write_text("".join(t + "\n" for t in texts), encoding="utf-8")
    result = subprocess.run(["hb-shape", "--script=mong", "--direction=ltr", "--no-positions", "--no-clusters",
                             f"--text-file={path}", str(font)], check=True, capture_output=True, text=True)
    lines = result.stdout.splitlines()
    if len(lines) != len(texts):
        sys.exit(f"hb-shape gave {len(lines)} lines for {len(texts)}")
    return [line.strip("[]").split("|") if line.strip("[]") else [] for line in lines]


def outline_classes(font_path):
    """Glyph name -> class (equal decomposed outline and advance), None for a zero-width blank."""
    font = TTFont(font_path)
    glyph_set = font.getGlyphSet()
    metrics = font["hmtx"].metrics
    classes, keys = {}, {}
    for name in font.getGlyphOrder():
        pen = DecomposingRecordingPen(glyph_set)
        glyph_set[name].draw(pen)
        advance = metrics[name][0]
        if not pen.value and advance == 0:
            classes[name] = None
            continue
        key = (advance, repr(pen.value))
        classes[name] = keys.setdefault(key, name)
    return classes


def hex_units(text):
    return " ".join(f"{ord(c):04X}" for c in text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--font", required=True)
    parser.add_argument("--table", required=True, help="menksoft-noto3.tsv")
    parser.add_argument("--glyph-table", required=True, help="menksoft.tsv (punctuation)")
    parser.add_argument("--words", help="the word bank")
    parser.add_argument("--random", type=int, help="instead of the word bank: this many random sequences")
    parser.add_argument("--seed", type=int, default=2002)
    parser.add_argument("--work", required=True)
    parser.add_argument("--option", action="append", default=[], help="conversion option (default --unicode)")
    parser.add_argument("--min", type=float, default=None, help="fail below this per cent")
    parser.add_argument("--no-boxes", action="store_true", help="fail when a converted word shows a box")
    parser.add_argument("--label", default="")
    parser.add_argument("--quiet-misses", action="store_true", help="count the misses, do not list them")
    parser.add_argument("--expect", help="the recorded conversion the words must equal")
    parser.add_argument("--against-option", help="compare with this option's conversion instead of the table's spelling")
    args = parser.parse_args()

    work = Path(args.work)
    (work / "against").mkdir(parents=True, exist_ok=True)
    words = random_words(args.random, args.seed) if args.random else read_words(args.words)
    spellings = read_spellings(args.table, args.glyph_table)
    converted = convert(args.cli, args.option or ["--unicode"], words, work)
    if args.against_option:
        expected = convert(args.cli, [args.against_option], words, work / "against")
    else:
        expected = ["".join(chr(c) for c in expected_spelling(w, spellings)) for w in words]
    classes = outline_classes(args.font)
    got_glyphs = shape(args.font, converted, work, "converted")
    want_glyphs = shape(args.font, expected, work, "expected")

    def drawn(glyphs):
        return [classes[g] for g in glyphs if classes.get(g, g) is not None]

    misses, boxes = [], []
    for word, text, want_text, got, want in zip(words, converted, expected, got_glyphs, want_glyphs):
        if BOX_GLYPHS.intersection(got):
            boxes.append(word)
        if drawn(got) != drawn(want):
            misses.append((word, text, want_text, got, want))
    exact = len(words) - len(misses)
    share = 100.0 * exact / len(words)
    label = f"{args.label}: " if args.label else ""
    print(f"{label}{exact} of {len(words)} words drawn exactly ({share:.2f} %), {len(misses)} missed, "
          f"{len(boxes)} with a variation-selector box")
    if not args.quiet_misses:
        for word, text, want_text, got, want in misses:
            print(f"  miss {' '.join(f'{c:04X}' for c in word)}\n"
                  f"    converted {hex_units(text)}: {'|'.join(got)}\n"
                  f"    original  {hex_units(want_text)}: {'|'.join(want)}")
    for word in boxes:
        print(f"  box  {' '.join(f'{c:04X}' for c in word)}")
    failed = (args.min is not None and share < args.min) or (args.no_boxes and boxes)
    if args.expect:
        recorded = [line for line in Path(args.expect).read_text(encoding="utf-8").splitlines()
                    if line and not line.startswith("#")]
        differing = [(w, t, r) for w, t, r in zip(words, converted, recorded) if hex_units(t) != r]
        if len(recorded) != len(words):
            differing.append(([], f"{len(recorded)} recorded lines", f"{len(words)} words"))
        print(f"{label}{len(words) - len(differing)} of {len(words)} words as recorded in {args.expect}")
        for word, text, want in differing:
            print(f"  differs {' '.join(f'{c:04X}' for c in word)}: {text if isinstance(text, str) and not word else hex_units(text)}"
                  f" (recorded {want})")
        failed = failed or bool(differing)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
