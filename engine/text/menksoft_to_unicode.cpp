// Menksoft -> Unicode Mongolian.
//
// The input is cut into chunks: a chunk is an optional space (U+0020, E262 or E263)
// followed by the run of non-space glyphs after it. Punctuation glyphs stay inside the
// chunk. Each chunk is converted on its own, glyph by glyph:
//
// * A glyph's position (isolate, initial, medial, final) comes from its neighbours in the
//   chunk - is there a letter glyph above it, below it? - not from the shape the glyph
//   itself has. A glyph used out of its natural position gets the joiners that keep its
//   shape; the table holds that output for each of the four positions.
// * A few glyphs then follow context rules: suffix letters after an NNBSP, letters read
//   differently between two vowels or two consonants, the G whose variant depends on the
//   word's gender, and so on (EmitLetter and EmitMedial).
// * Where a glyph that can end a word is directly followed by one that can begin a word,
//   the writer forgot a space: one is put in and the next glyph starts a new word.
//
// Menksoft-to-Unicode mapping derived from MongolCode.java in mongol-library
// (https://github.com/suragch/mongol-library), Copyright (c) 2017 suragch, MIT License.
#include "text/menksoft_to_unicode.h"

#include <cstdint>

#include "text/menksoft_glyph_table.h"

namespace qandor {

namespace {

// "No neighbour". U+0000 is never part of a chunk.
constexpr char16_t kNone = 0;

// Spaces in the input.
constexpr char16_t kSpace = 0x0020;
constexpr char16_t kUnknownSpace = 0xE262;  // some other space; read like U+0020
constexpr char16_t kSuffixSpace = 0xE263;   // the space before a suffix

// The two final G glyphs whose variation selector depends on the word's gender.
constexpr char16_t kFinalGa = 0xE2E7;
constexpr char16_t kFinalGaSecondForm = 0xE2E8;

// Output units.
constexpr char16_t kNnbsp = 0x202F;
constexpr char16_t kZwj = 0x200D;
constexpr char16_t kFvs1 = 0x180B;
constexpr char16_t kFvs2 = 0x180C;
constexpr char16_t kFvs3 = 0x180D;
constexpr char16_t kLetterI = 0x1822;
constexpr char16_t kLetterU = 0x1824;
constexpr char16_t kLetterUe = 0x1826;
constexpr char16_t kLetterEe = 0x1827;
constexpr char16_t kLetterGa = 0x182D;
constexpr char16_t kLetterDa = 0x1833;
constexpr char16_t kLetterYa = 0x1836;
constexpr char16_t kLetterWa = 0x1838;

bool InRange(char16_t unit, char16_t first, char16_t last) { return unit >= first && unit <= last; }

// --- Glyph classes (input side) ---

bool IsGlyph(char16_t unit) { return InRange(unit, kFirstMenksoftGlyph, kLastMenksoftGlyph); }
bool IsSpaceClass(char16_t unit) { return unit == kSpace || unit == kUnknownSpace || unit == kSuffixSpace; }
bool IsLetterGlyph(char16_t unit) { return InRange(unit, 0xE264, 0xE34F); }
bool IsVowelGlyph(char16_t unit) { return InRange(unit, 0xE264, 0xE2B0); }
bool IsConsonantGlyph(char16_t unit) { return InRange(unit, 0xE2B1, 0xE34F); }
bool IsAGlyph(char16_t unit) { return InRange(unit, 0xE264, 0xE26F); }
bool IsIGlyph(char16_t unit) { return InRange(unit, 0xE279, 0xE282); }
bool IsMGlyph(char16_t unit) { return InRange(unit, 0xE2F1, 0xE2F6); }

const MenksoftGlyph& GlyphOf(char16_t glyph) { return kMenksoftGlyphs[glyph - kFirstMenksoftGlyph]; }

bool StartsWord(char16_t unit) { return IsLetterGlyph(unit) && GlyphOf(unit).startsWord; }
bool EndsWord(char16_t unit) { return IsLetterGlyph(unit) && GlyphOf(unit).endsWord; }

// Glyphs that begin a suffix (suffix vowels, the suffix Y): a plain space in front of one
// of them is really the narrow no-break space that joins a suffix to its word.
bool BeginsSuffix(char16_t unit) {
    switch (unit) {
        case 0xE267:
        case 0xE27B:
        case 0xE27E:
        case 0xE280:
        case 0xE282:
        case 0xE285:
        case 0xE289:
        case 0xE28A:
        case 0xE28D:
        case 0xE291:
        case 0xE292:
        case 0xE296:
        case 0xE29E:
        case 0xE29F:
        case 0xE2A3:
        case 0xE2AB:
        case 0xE2AC:
        case 0xE31F:
        case 0xE321: return true;
        default: return false;
    }
}

// The letter a suffix glyph stands for after an NNBSP: the suffix's own vowel instead of a
// look-alike (U for O, UE for OE), I / U / UE / D without the joiner or variation selector
// a free-standing glyph would need, and Y for a J that was typed for the Y of a suffix.
char16_t SuffixLetter(char16_t glyph) {
    if (InRange(glyph, 0xE279, 0xE282)) return kLetterI;
    if (InRange(glyph, 0xE283, 0xE292)) return kLetterU;   // O and U glyphs
    if (InRange(glyph, 0xE293, 0xE2AC)) return kLetterUe;  // OE and UE glyphs
    if (InRange(glyph, 0xE30E, 0xE314)) return kLetterDa;
    if (InRange(glyph, 0xE318, 0xE321)) return kLetterYa;  // J and Y glyphs
    return kNone;
}

// --- Letter classes (output side) ---

bool IsMongolianCharacter(char16_t unit) {
    return InRange(unit, 0x1820, 0x185C) || InRange(unit, 0x180A, 0x180E) || unit == 0x200C || unit == kZwj;
}
bool IsMasculineVowel(char16_t unit) { return unit == 0x1820 || unit == 0x1823 || unit == 0x1824; }
bool IsFeminineVowel(char16_t unit) { return unit == 0x1821 || unit == 0x1825 || unit == 0x1826 || unit == kLetterEe; }
bool IsConsonantLetter(char16_t unit) { return InRange(unit, 0x1828, 0x1842); }
bool IsFvs(char16_t unit) { return InRange(unit, kFvs1, kFvs3); }

enum class Gender { Unknown, Masculine, Feminine, Neuter };

// The gender of the word being written, from what the chunk has produced so far: the
// last gendered vowel decides. The scan runs back over the whole chunk, across inserted
// spaces and punctuation; it is only skipped when the output does not end in Mongolian.
Gender GenderOf(std::u16string_view written) {
    if (written.empty() || !IsMongolianCharacter(written.back())) return Gender::Unknown;
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        if (IsMasculineVowel(*it)) return Gender::Masculine;
        if (IsFeminineVowel(*it)) return Gender::Feminine;
    }
    return Gender::Neuter;
}

// Whether a UE written after `written` (the chunk output so far) takes the long-tooth
// shape without help: it does in the first syllable, i.e. at the very start or after a
// single consonant (which may carry a variation selector).
bool UeHasLongToothByDefault(std::u16string_view written) {
    switch (written.size()) {
        case 0: return true;
        case 1: return IsConsonantLetter(written[0]);
        case 2: return IsConsonantLetter(written[0]) && IsFvs(written[1]);
        default: return false;
    }
}

enum class Position { Isolate, Initial, Medial, Final };

Position PositionBetween(char16_t above, char16_t below) {
    const bool top = !IsLetterGlyph(above);
    const bool bottom = !IsLetterGlyph(below);
    if (top) return bottom ? Position::Isolate : Position::Initial;
    return bottom ? Position::Final : Position::Medial;
}

// What a letter glyph is converted between: its neighbours in the chunk (kNone past
// either end) and the unit below the one below, which tells a final A/E written with MVS.
struct Neighbours {
    char16_t above;
    char16_t below;
    char16_t belowBelow;
};

// A final A or E written as MVS + A / MVS + E.
bool IsFinalWithMvs(char16_t glyph, char16_t after) {
    return (glyph == 0xE26A || glyph == 0xE274) && !IsLetterGlyph(after);
}

// The changes of the current spelling to a medial glyph's output: the variation selectors
// that today's fonts need to draw the glyph's shape where the older spelling leaves the
// default form. `out` holds the glyph's output, appended last.
// I and T with FVS1 right before MVS: today's fonts define no variant there and would draw
// the selector as a box, so it is left out.
void DropSelectorBeforeMvs(char16_t glyph, const Neighbours& around, std::u16string& out) {
    const bool keepsSelector = glyph == 0xE27D || glyph == 0xE30C || glyph == 0xE30D;
    if (keepsSelector && IsFinalWithMvs(around.below, around.belowBelow) && out.back() == kFvs1) out.pop_back();
}

void RespellMedial(char16_t glyph, const Neighbours& around, Gender gender, std::u16string& out) {
    DropSelectorBeforeMvs(glyph, around, out);
    switch (glyph) {
        case 0xE29C:  // ö with its tooth (after M, T, D)
        case 0xE29D:  // ö after a round consonant
        case 0xE2AA:  // ü after a round consonant
            out += kFvs1;
            return;
        case 0xE313:  // the D with a loop, after a round U / Ü
            if (around.above == 0xE292 || around.above == 0xE2AA) out += kFvs1;
            return;
        case 0xE2EA:  // the angular dotted G after a medial D
        case 0xE2EC:
            if (around.above == 0xE313 || around.above == 0xE314) out += kFvs1;
            return;
        case 0xE2E9:  // the G before MVS + A after the medial D
            if (around.above == 0xE314 && IsFinalWithMvs(around.below, around.belowBelow)) out += kFvs3;
            return;
        case 0xE2EB:  // the feminine G before the M with a tail
            if (around.below == 0xE2F6) out += kFvs2;
            return;
        case 0xE2EF:  // the feminine G forms, numbered FVS2 in today's fonts
        case 0xE2F0:
            if (out.back() == kFvs3) {
                out.back() = kFvs2;
            } else if (gender != Gender::Masculine &&
                       (IsIGlyph(around.above) || (glyph == 0xE2EF && around.below == 0xE32C))) {
                out += kFvs2;
            }
            return;
        default: return;
    }
}

// `written` is the chunk's output so far, a view into `out`: it is read before anything is
// appended.
void EmitMedial(char16_t glyph, const Neighbours& around, bool forCurrentFonts, std::u16string& out,
                std::u16string_view written) {
    const char16_t above = around.above;
    const char16_t below = around.below;
    const std::uint16_t rules = GlyphOf(glyph).rules;
    const bool betweenVowels = IsVowelGlyph(above) && IsVowelGlyph(below);
    const bool betweenConsonants = IsConsonantGlyph(above) && IsConsonantGlyph(below);
    // Today's fonts draw the medial W before CH and after the feminine G as W, not EE.
    const bool keepsWa = forCurrentFonts && glyph == 0xE32C && (below == 0xE317 || above == 0xE2EF);

    // Letters that are read as another letter here.
    if ((rules & kRuleEeBetweenVowels) && betweenVowels) {
        out += kLetterWa;
        return;
    }
    if ((rules & kRuleWaBetweenConsonants) && betweenConsonants && !keepsWa) {
        out += kLetterEe;
        return;
    }
    if ((rules & kRuleQaBeforeConsonant) && IsConsonantGlyph(below)) {
        out += kLetterGa;
        return;
    }

    // Both looked at before this glyph's own output is added.
    const Gender gender = (rules & kRuleGaGenderMedial) ? GenderOf(written) : Gender::Unknown;
    const bool defaultLongTooth = (rules & kRuleLongToothUe) && UeHasLongToothByDefault(written);

    out += GlyphOf(glyph).medial.View();
    if (defaultLongTooth && out.back() == kFvs1) out.pop_back();
    if ((rules & kRuleNaimaI) && IsAGlyph(above) && IsMGlyph(below)) out += kFvs2;
    if ((rules & kRuleNaBetweenVowels) && betweenVowels) out += kZwj;
    if ((rules & kRuleDottedNa) && IsConsonantGlyph(below)) out += kFvs1;
    if (gender == Gender::Masculine) out += kFvs3;
    // Today's fonts draw the hooked Y before I without a selector (FVS1 is the straight Y).
    if ((rules & kRuleHookedYa) && IsVowelGlyph(above) && IsIGlyph(below) && !forCurrentFonts) out += kFvs1;
    if (forCurrentFonts) RespellMedial(glyph, around, gender, out);
}

// Appends what letter glyph `glyph` becomes between its neighbours; the chunk's output
// began at out[chunkStart].
void EmitLetter(char16_t glyph, const Neighbours& around, bool forCurrentFonts, std::u16string& out,
                std::size_t chunkStart) {
    const MenksoftGlyph& entry = GlyphOf(glyph);
    const std::u16string_view written = std::u16string_view(out).substr(chunkStart);
    // The chunk is a suffix (or a word written after a suffix space) once it starts with
    // NNBSP; that holds for the whole chunk, also after an inserted space.
    const bool afterNnbsp = !written.empty() && written.front() == kNnbsp;

    switch (PositionBetween(around.above, around.below)) {
        case Position::Isolate:
            if ((entry.rules & kRuleSuffixIsolate) && afterNnbsp && SuffixLetter(glyph) != kNone) {
                out += SuffixLetter(glyph);
            } else {
                out += entry.isolate.View();
            }
            return;
        case Position::Initial:
            if ((entry.rules & kRuleSuffixInitial) && afterNnbsp && SuffixLetter(glyph) != kNone) {
                out += SuffixLetter(glyph);
            } else {
                out += entry.initial.View();
                if (forCurrentFonts) DropSelectorBeforeMvs(glyph, around, out);
            }
            return;
        case Position::Medial: EmitMedial(glyph, around, forCurrentFonts, out, written); return;
        case Position::Final: {
            // A final G is marked FVS1 in a word without a masculine or feminine vowel
            // (only I, or none), where a font could not tell its shape; the second final G
            // glyph is marked FVS2 in a masculine word.
            const Gender gender = (entry.rules & kRuleGaGenderFinal) ? GenderOf(written) : Gender::Unknown;
            out += entry.final.View();
            if (glyph == kFinalGa && gender == Gender::Neuter) out += kFvs1;
            if (glyph == kFinalGaSecondForm && gender == Gender::Masculine) out += kFvs2;
            // Today's fonts draw the final D with a loop only with FVS1.
            if (forCurrentFonts && glyph == 0xE312) out += kFvs1;
            return;
        }
    }
}

// The medial and final I glyphs drawn detached from the word before them.
bool IsDetachedI(char16_t unit) { return unit == 0xE27B || unit == 0xE27E; }

// A space becomes NNBSP when it is the suffix space, or when a suffix glyph follows it.
// In the current spelling a plain space before a detached I stays a space: the I keeps
// the joiner that draws it detached, which an NNBSP would turn into an initial I.
char16_t SpaceBefore(char16_t space, char16_t below, bool forCurrentFonts) {
    if (space == kSuffixSpace) return kNnbsp;
    if (forCurrentFonts && IsDetachedI(below)) return kSpace;
    return BeginsSuffix(below) ? kNnbsp : kSpace;
}

void ConvertChunk(std::u16string_view chunk, bool forCurrentFonts, std::u16string& out) {
    const std::size_t chunkStart = out.size();
    char16_t above = kNone;
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        const char16_t current = chunk[i];
        const char16_t below = i + 1 < chunk.size() ? chunk[i + 1] : kNone;
        if (IsSpaceClass(current)) {
            out += SpaceBefore(current, below, forCurrentFonts);
        } else if (!IsLetterGlyph(current)) {
            out += GlyphOf(current).isolate.View();  // punctuation, digits: position plays no part
        } else {
            const char16_t belowBelow = i + 2 < chunk.size() ? chunk[i + 2] : kNone;
            EmitLetter(current, {above, below, belowBelow}, forCurrentFonts, out, chunkStart);
        }
        // A word end glued to a word start: put the missing space in, and let the next
        // glyph begin a word of its own (it was still counted as this glyph's neighbour).
        if (EndsWord(current) && StartsWord(below)) {
            out += kSpace;
            above = kNone;
        } else {
            above = current;
        }
    }
}

}  // namespace

MenksoftConversion ConvertMenksoftToUnicodeCounted(std::u16string_view text, UnicodeSpelling spelling) {
    const bool forCurrentFonts = spelling == UnicodeSpelling::Current;
    MenksoftConversion result;
    std::u16string& out = result.text;
    out.reserve(text.size());

    std::size_t chunkBegin = 0;
    bool inChunk = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsGlyph(unit)) ++result.glyphsConverted;
        if (IsGlyph(unit) && !IsSpaceClass(unit)) {
            if (!inChunk) {
                chunkBegin = i;
                inChunk = true;
            }
            continue;
        }
        if (inChunk) {
            ConvertChunk(text.substr(chunkBegin, i - chunkBegin), forCurrentFonts, out);
            inChunk = false;
        }
        if (IsSpaceClass(unit)) {
            chunkBegin = i;
            inChunk = true;
        } else {
            out += unit;
        }
    }
    if (inChunk) ConvertChunk(text.substr(chunkBegin), forCurrentFonts, out);
    return result;
}

std::u16string ConvertMenksoftToUnicode(std::u16string_view text, UnicodeSpelling spelling) {
    return ConvertMenksoftToUnicodeCounted(text, spelling).text;
}

std::size_t NextMenksoftCut(std::u16string_view text, std::size_t from) {
    if (from == 0) return 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Inside a chunk, a glyph depends on its neighbours; a space starts a new chunk.
        const bool continuesChunk = IsGlyph(unit) && !IsSpaceClass(unit);
        // Written out on its own, a low surrogate would part from its high surrogate.
        const bool endsPair = InRange(unit, 0xDC00, 0xDFFF);
        if (!continuesChunk && !endsPair) return i;
    }
    return text.size();
}

}  // namespace qandor
