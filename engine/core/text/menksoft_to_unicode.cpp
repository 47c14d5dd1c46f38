// Menksoft -> Unicode Mongolian.
//
// The input is read as chunks: a chunk is an optional space (U+0020, E262 or E263)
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
// Two spellings: the older one follows the rules of the reference converter; the current
// one (the default) changes the variation selectors and joiners of some glyphs in some
// contexts to what today's fonts need to draw the glyph's shape (RespellMedial and the
// lines marked forCurrentFonts).
//
// For speed, one pass over the text reads each glyph's output from a table made by these
// rules for every kind of neighbour that they tell apart (ShortWay); only the glyphs whose
// rules read the word written so far, or name a neighbouring glyph, go through the rules.
//
// Menksoft-to-Unicode mapping derived from MongolCode.java in mongol-library
// (https://github.com/suragch/mongol-library), Copyright (c) 2017 suragch, MIT License.
#include "text/menksoft_to_unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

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

// The most units one input unit becomes: a form of up to four units, up to three
// selectors or joiners that the context rules add, and an inserted space.
constexpr std::size_t kMostUnitsPerGlyph = 8;

// The converted text as it is written: units stored through a pointer into room made
// ahead, instead of a string append (and its capacity test) per unit. The string's size
// is the room; the units written are the first size() of it.
class Output {
public:
    // Writes on from `size` units into `text`.
    Output(std::u16string& text, std::size_t size) : text_(text), size_(size), data_(text.data()) {}

    // Room for `units` more units (a form copies four units whatever its length).
    void MakeRoom(std::size_t units) {
        const std::size_t needed = size_ + units;
        if (needed <= text_.size()) return;
        text_.resize(std::max(needed, text_.size() + text_.size() / 2 + 4096));
        data_ = text_.data();
    }
    char16_t* data() { return data_; }
    void operator+=(char16_t unit) { data_[size_++] = unit; }
    void operator+=(const MenksoftForm& form) {
        std::memcpy(data_ + size_, form.units, sizeof form.units);
        size_ += form.length;
    }
    char16_t& back() { return data_[size_ - 1]; }
    void pop_back() { --size_; }
    std::size_t size() const { return size_; }
    // What was written from `start` on.
    std::u16string_view From(std::size_t start) const { return {data_ + start, size_ - start}; }

private:
    std::u16string& text_;
    std::size_t size_;
    char16_t* data_;
};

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

// I and T with FVS1 right before MVS: today's fonts define no variant there and would draw
// the selector as a box, so it is left out.
void DropSelectorBeforeMvs(char16_t glyph, const Neighbours& around, Output& out) {
    const bool withFvs1 = glyph == 0xE27D || glyph == 0xE30C || glyph == 0xE30D;
    if (withFvs1 && IsFinalWithMvs(around.below, around.belowBelow) && out.back() == kFvs1) out.pop_back();
}

// The changes of the current spelling to a medial glyph's output: the variation selectors
// that today's fonts need to draw the glyph's shape where the older spelling leaves the
// default form. `out` holds the glyph's output, appended last.
void RespellMedial(char16_t glyph, const Neighbours& around, Gender gender, Output& out) {
    DropSelectorBeforeMvs(glyph, around, out);
    const bool beforeMvs = IsFinalWithMvs(around.below, around.belowBelow);
    switch (glyph) {
        case 0xE29C:  // ö with its tooth (after M, T, D)
        case 0xE29D:  // ö after a round consonant
        case 0xE2AA:  // ü after a round consonant
            out += kFvs1;
            return;
        case 0xE313:  // the D with a loop, after a round U / Ü
            if (around.above == 0xE292 || around.above == 0xE2AA) out += kFvs1;
            return;
        case 0xE2EA:  // the angular dotted G after a medial D (before MVS, a G with FVS1 in
        case 0xE2EC:  // a feminine word would show its selector as a box)
            if ((around.above == 0xE313 || around.above == 0xE314) && !beforeMvs) out += kFvs1;
            return;
        case 0xE2E9:  // the G before MVS + A after the medial D (not defined in a feminine word)
            if (around.above == 0xE314 && beforeMvs && gender != Gender::Feminine) out += kFvs3;
            return;
        case 0xE2EB:  // the feminine G before the M with a tail
            if (around.below == 0xE2F6) out += kFvs2;
            return;
        case 0xE2EF:  // the feminine G forms, numbered FVS2 in today's fonts
        case 0xE2F0:
            if (out.back() == kFvs3) {
                out.back() = kFvs2;
            } else if (gender != Gender::Masculine && !beforeMvs &&
                       (IsIGlyph(around.above) || (glyph == 0xE2EF && around.below == 0xE32C))) {
                out += kFvs2;
            }
            return;
        default: return;
    }
}

// `written` is the chunk's output so far, a view into `out`: it is read before anything is
// appended.
void EmitMedial(char16_t glyph, const Neighbours& around, bool forCurrentFonts, Output& out,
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
    const bool genderedG = (rules & kRuleGaGenderMedial) || (forCurrentFonts && glyph == 0xE2E9);
    const Gender gender = genderedG ? GenderOf(written) : Gender::Unknown;
    const bool defaultLongTooth = (rules & kRuleLongToothUe) && UeHasLongToothByDefault(written);

    out += GlyphOf(glyph).medial;
    if (defaultLongTooth && out.back() == kFvs1) out.pop_back();
    if ((rules & kRuleNaimaI) && IsAGlyph(above) && IsMGlyph(below)) out += kFvs2;
    if ((rules & kRuleNaBetweenVowels) && betweenVowels) out += kZwj;
    if ((rules & kRuleDottedNa) && IsConsonantGlyph(below)) out += kFvs1;
    if ((rules & kRuleGaGenderMedial) && gender == Gender::Masculine) out += kFvs3;
    // Today's fonts draw the hooked Y before I without a selector (FVS1 is the straight Y).
    if ((rules & kRuleHookedYa) && IsVowelGlyph(above) && IsIGlyph(below) && !forCurrentFonts) out += kFvs1;
    if (forCurrentFonts) RespellMedial(glyph, around, gender, out);
}

// Appends what letter glyph `glyph` becomes between its neighbours; the chunk's output
// began at out[chunkStart].
void EmitLetter(char16_t glyph, const Neighbours& around, bool forCurrentFonts, Output& out, std::size_t chunkStart) {
    const MenksoftGlyph& entry = GlyphOf(glyph);
    const std::u16string_view written = out.From(chunkStart);
    // The chunk is a suffix (or a word written after a suffix space) once it starts with
    // NNBSP; that holds for the whole chunk, also after an inserted space.
    const bool afterNnbsp = !written.empty() && written.front() == kNnbsp;

    switch (PositionBetween(around.above, around.below)) {
        case Position::Isolate:
            if ((entry.rules & kRuleSuffixIsolate) && afterNnbsp && SuffixLetter(glyph) != kNone) {
                out += SuffixLetter(glyph);
            } else {
                out += entry.isolate;
            }
            return;
        case Position::Initial:
            if ((entry.rules & kRuleSuffixInitial) && afterNnbsp && SuffixLetter(glyph) != kNone) {
                out += SuffixLetter(glyph);
            } else {
                out += entry.initial;
                if (forCurrentFonts) DropSelectorBeforeMvs(glyph, around, out);
            }
            return;
        case Position::Medial: EmitMedial(glyph, around, forCurrentFonts, out, written); return;
        case Position::Final: {
            // A final G is marked FVS1 in a word without a masculine or feminine vowel
            // (only I, or none), where a font could not tell its shape; the second final G
            // glyph is marked FVS2 in a masculine word.
            const Gender gender = (entry.rules & kRuleGaGenderFinal) ? GenderOf(written) : Gender::Unknown;
            out += entry.final;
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

// The positions in which a rule reads the word written so far (the suffix after NNBSP,
// the long-tooth UE, the G by the word's gender): bits 1 << Position.
unsigned HistoryPositions(std::uint16_t rules) {
    unsigned positions = 0;
    if (rules & kRuleSuffixIsolate) positions |= 1u << static_cast<int>(Position::Isolate);
    if (rules & kRuleSuffixInitial) positions |= 1u << static_cast<int>(Position::Initial);
    if (rules & (kRuleLongToothUe | kRuleGaGenderMedial)) positions |= 1u << static_cast<int>(Position::Medial);
    if (rules & kRuleGaGenderFinal) positions |= 1u << static_cast<int>(Position::Final);
    return positions;
}

// The classes of neighbour that the other rules tell apart (A, another vowel or a
// consonant above; I, another vowel, M or another consonant below), with a glyph of each
// class that no rule names by itself.
enum AboveClass : unsigned { kAboveA, kAboveVowel, kAboveConsonant, kAboveClasses };
enum BelowClass : unsigned { kBelowI, kBelowVowel, kBelowM, kBelowConsonant, kBelowClasses };
constexpr char16_t kAboveOfClass[kAboveClasses] = {0xE26C, 0xE277, 0xE2C1};
constexpr char16_t kBelowOfClass[kBelowClasses] = {0xE27F, 0xE26C, 0xE2F4, 0xE2C1};

unsigned AboveClassOf(char16_t glyph) {
    return IsAGlyph(glyph) ? kAboveA : IsVowelGlyph(glyph) ? kAboveVowel : kAboveConsonant;
}
unsigned BelowClassOf(char16_t glyph) {
    if (IsIGlyph(glyph)) return kBelowI;
    if (IsVowelGlyph(glyph)) return kBelowVowel;
    return IsMGlyph(glyph) ? kBelowM : kBelowConsonant;
}

// Whether the current spelling of `glyph` in `position` may depend on which glyph of
// these classes stands above or below it (kAboveClasses, kBelowClasses: none), or on the
// word written so far (see RespellMedial, EmitLetter). E29C, E29D, E2AA, E312 and E320
// are respelled too, alike in every context.
bool RespelledByNeighbour(char16_t glyph, Position position, unsigned above, unsigned below) {
    const bool medial = position == Position::Medial;
    switch (glyph) {
        case 0xE27D:  // before MVS + A / E: A and E are vowels
        case 0xE30C:
        case 0xE30D: return (medial || position == Position::Initial) && below == kBelowVowel;
        case 0xE313: return medial && above == kAboveVowel;  // after U or UE
        case 0xE2EA:                                         // after D
        case 0xE2EC: return medial && above == kAboveConsonant;
        case 0xE2EB: return medial && below == kBelowM;                                  // before E2F6
        case 0xE2E9: return medial && above == kAboveConsonant && below == kBelowVowel;  // D, MVS
        case 0xE32C:  // before CH, after the feminine G: read between two consonants
            return medial && above == kAboveConsonant && (below == kBelowM || below == kBelowConsonant);
        case 0xE2EF:  // the gender of the word
        case 0xE2F0: return medial;
        default: return false;
    }
}

// The conversion's short way: for every glyph, every kind of unit above it and every kind
// below it, the glyph's whole output where that follows from those kinds alone. The kind
// above (AboveKey) is no letter, or a letter of an AboveClass; the kind below (BelowKey)
// is no letter, or a letter of a BelowClass, and whether a plain space before it is NNBSP.
// Where a rule reads the word written so far, or names a neighbouring glyph, the slot
// says so (kThroughRules) and the glyph goes through EmitLetter.
constexpr unsigned kAboveKeys = 1 + kAboveClasses;
constexpr unsigned kBelowKeys = 1 + kBelowClasses * 2;
constexpr unsigned kKeySlots = kAboveKeys * kBelowKeys;

struct ShortWay {
    enum Flag : std::uint8_t {
        kLetter = 1 << 0,      // the neighbours' position test counts it
        kSpaceGlyph = 1 << 1,  // E262, E263 (and U+0020, read as E262)
        kEndsWord = 1 << 2,    // as MenksoftGlyph
        kAboveShift = 3,       // 5 bits: its AboveKey * kBelowKeys, the slot's offset it makes
    };
    static constexpr std::uint8_t kStartsWord = 1 << 4;  // in `below`, beside the BelowKey
    static constexpr std::uint16_t kThroughRules = 0x8000;
    // Each UTF-16 unit, all the loop reads of it, in one word: the Flag bits; its BelowKey
    // and kStartsWord in the older spelling (<< kBelowShift[0]) and in the current one
    // (<< kBelowShift[1]); its glyph's first slot, glyph index * kKeySlots, or kOtherSlots
    // for a unit outside the glyph range (<< kSlotsShift). The loop reads each unit's
    // once: as the unit below, then as the unit.
    static constexpr int kBelowShift[2] = {8, 13};
    static constexpr int kSlotsShift = 18;
    static constexpr std::uint32_t kOtherSlots = (1 << 14) - 1;
    std::uint32_t unit[65536];
    // [spelling]: a form's number and (<< kLengthShift) its length, or kThroughRules
    std::uint16_t slot[2][kMenksoftGlyphCount * kKeySlots];
    static constexpr int kLengthShift = 12;
    static constexpr std::uint16_t kNumberMask = (1 << kLengthShift) - 1;
    std::uint64_t form[1024];  // up to four units, packed
    std::uint16_t forms = 0;
};

std::uint64_t Packed(std::u16string_view units) {
    std::uint64_t packed = 0;
    std::memcpy(&packed, units.data(), units.size() * sizeof(char16_t));
    return packed;
}

// What EmitLetter writes for `glyph` between these neighbours, at the start of a chunk;
// a view into `scratch`.
std::u16string_view Emitted(char16_t glyph, char16_t above, char16_t below, bool forCurrentFonts,
                            std::u16string& scratch) {
    scratch.assign(kMostUnitsPerGlyph, u'\0');
    Output out(scratch, 0);
    EmitLetter(glyph, {above, below, kNone}, forCurrentFonts, out, 0);
    return std::u16string_view(scratch).substr(0, out.size());
}

// The number of `units` among the table's forms (added if new) and their length, as a
// slot holds them; kThroughRules for what does not fit in one. (No form holds U+0000, so
// the packed units tell their length.)
std::uint16_t FormNumber(ShortWay& way, std::unordered_map<std::uint64_t, std::uint16_t>& numbers,
                         std::u16string_view units) {
    if (units.size() > 4) return ShortWay::kThroughRules;
    const std::uint64_t packed = Packed(units);
    const std::uint16_t length = static_cast<std::uint16_t>(units.size() << ShortWay::kLengthShift);
    if (const auto found = numbers.find(packed); found != numbers.end()) return found->second | length;
    if (way.forms == std::size(way.form)) return ShortWay::kThroughRules;
    way.form[way.forms] = packed;
    numbers.emplace(packed, way.forms);
    return way.forms++ | length;
}

// Fills the table (some 200 KiB: on the heap, not on a stack that may be small).
void BuildShortWay(ShortWay& way) {
    std::uint32_t glyphEntry[kMenksoftGlyphCount];
    for (int i = 0; i < kMenksoftGlyphCount; ++i) {
        const char16_t glyph = static_cast<char16_t>(kFirstMenksoftGlyph + i);
        std::uint8_t flags = 0;
        if (IsLetterGlyph(glyph)) {
            flags |= ShortWay::kLetter | (((1 + AboveClassOf(glyph)) * kBelowKeys) << ShortWay::kAboveShift);
        }
        if (IsSpaceClass(glyph)) flags |= ShortWay::kSpaceGlyph;
        if (EndsWord(glyph)) flags |= ShortWay::kEndsWord;
        glyphEntry[i] = flags | (static_cast<std::uint32_t>(i) * kKeySlots << ShortWay::kSlotsShift);
        for (int spelling = 0; spelling < 2; ++spelling) {
            unsigned below = 0;
            if (IsLetterGlyph(glyph)) {
                const bool nnbsp = SpaceBefore(kUnknownSpace, glyph, spelling == 1) == kNnbsp;
                below = (1 + BelowClassOf(glyph) + (nnbsp ? unsigned{kBelowClasses} : 0u)) |
                        (StartsWord(glyph) ? ShortWay::kStartsWord : 0u);
            }
            glyphEntry[i] |= below << ShortWay::kBelowShift[spelling];
        }
    }
    constexpr std::uint32_t kOtherEntry = ShortWay::kOtherSlots << ShortWay::kSlotsShift;
    for (unsigned unit = 0; unit < 65536; ++unit) {
        const char16_t u = static_cast<char16_t>(unit);
        way.unit[unit] = IsGlyph(u)    ? glyphEntry[u - kFirstMenksoftGlyph]
                         : u == kSpace ? glyphEntry[kUnknownSpace - kFirstMenksoftGlyph]
                                       : kOtherEntry;
    }
    std::unordered_map<std::uint64_t, std::uint16_t> numbers;
    std::u16string scratch;
    for (int spelling = 0; spelling < 2; ++spelling) {
        const bool forCurrentFonts = spelling == 1;
        for (int i = 0; i < kMenksoftGlyphCount; ++i) {
            const char16_t glyph = static_cast<char16_t>(kFirstMenksoftGlyph + i);
            const MenksoftGlyph& entry = kMenksoftGlyphs[i];
            const unsigned history = HistoryPositions(IsLetterGlyph(glyph) ? entry.rules : 0);
            // Only the medial rules below and the current spelling's glyphs that name a
            // neighbour tell the neighbours' classes apart; every other output of a letter
            // follows from its position alone. Each one is made once.
            constexpr std::uint16_t kClassRules = kRuleNaimaI | kRuleEeBetweenVowels | kRuleNaBetweenVowels |
                                                  kRuleDottedNa | kRuleQaBeforeConsonant | kRuleHookedYa |
                                                  kRuleWaBetweenConsonants;
            const bool classesMatter = (entry.rules & kClassRules) != 0;
            bool namesNeighbours = false;
            for (int position = 0; position < 4; ++position) {
                for (unsigned above = 0; above <= kAboveClasses; ++above) {
                    for (unsigned below = 0; below <= kBelowClasses; ++below) {
                        namesNeighbours = namesNeighbours ||
                                          RespelledByNeighbour(glyph, static_cast<Position>(position), above, below);
                    }
                }
            }
            namesNeighbours = namesNeighbours && forCurrentFonts;
            int made[4][kAboveKeys][kBelowClasses + 1];
            std::fill_n(&made[0][0][0], 4 * kAboveKeys * (kBelowClasses + 1), -1);
            for (unsigned aboveKey = 0; aboveKey < kAboveKeys; ++aboveKey) {
                for (unsigned belowKey = 0; belowKey < kBelowKeys; ++belowKey) {
                    std::uint16_t& slot = way.slot[spelling][i * kKeySlots + aboveKey * kBelowKeys + belowKey];
                    const bool letterBelow = belowKey != 0;
                    const bool nnbspBelow = belowKey > kBelowClasses;
                    const unsigned belowClass = letterBelow ? (belowKey - 1) % kBelowClasses : 0;
                    if (IsSpaceClass(glyph)) {
                        const char16_t space = glyph == kSuffixSpace || nnbspBelow ? kNnbsp : kSpace;
                        slot = FormNumber(way, numbers, std::u16string_view(&space, 1));
                    } else if (!IsLetterGlyph(glyph)) {
                        slot = FormNumber(way, numbers, entry.isolate.View());  // one output wherever it stands
                    } else {
                        const char16_t above = aboveKey == 0 ? kNone : kAboveOfClass[aboveKey - 1];
                        const char16_t below = letterBelow ? kBelowOfClass[belowClass] : kNone;
                        const Position position = PositionBetween(above, below);
                        const bool byClass = (classesMatter && position == Position::Medial) || namesNeighbours;
                        const unsigned belowClassKey = letterBelow ? 1 + belowClass : 0;
                        int& number =
                            made[static_cast<int>(position)][byClass ? aboveKey : 0][byClass ? belowClassKey : 0];
                        if (number < 0) {
                            const unsigned aboveClass = aboveKey == 0 ? unsigned{kAboveClasses} : aboveKey - 1;
                            const bool throughRules =
                                (history & (1u << static_cast<int>(position))) != 0 ||
                                (forCurrentFonts &&
                                 RespelledByNeighbour(glyph, position, aboveClass,
                                                      letterBelow ? belowClass : unsigned{kBelowClasses}));
                            number = throughRules ? ShortWay::kThroughRules
                                                  : FormNumber(way, numbers,
                                                               Emitted(glyph, above, below, forCurrentFonts, scratch));
                        }
                        slot = static_cast<std::uint16_t>(number);
                    }
                }
            }
        }
    }
}

// Built on first use: a conversion may run while other files' static objects are being
// made (a test's constant, say), before a table of this file's own would be.
const ShortWay& ShortWayGlyphs() {
    static const ShortWay* const table = [] {
        ShortWay* built = new ShortWay{};
        BuildShortWay(*built);
        return built;
    }();
    return *table;
}

// One pass over the text, unit by unit, without cutting it into chunks first: a chunk
// (an optional space, then the run of non-space glyphs after it) begins at each space and
// after each unit outside the glyph range. A neighbour outside the chunk is never a
// letter, which is all that the rules ask of a missing neighbour.
//
// With kEveryGlyphInFull, each letter goes through EmitLetter, also where the table holds
// its whole output: the way the tests hold the short way to.
// Writes the text converted into `converted` from its start and returns the units written;
// `converted` is grown as needed, never shrunk (its size is the room it holds).
template <bool kForCurrentFonts, bool kEveryGlyphInFull>
std::size_t ConvertInto(std::u16string_view text, std::u16string& converted) {
    constexpr int kSpelling = kForCurrentFonts ? 1 : 0;
    const ShortWay& way = ShortWayGlyphs();
    if (converted.size() < text.size() + text.size() / 4 + kMostUnitsPerGlyph) {
        converted.resize(text.size() + text.size() / 4 + kMostUnitsPerGlyph);
    }
    // The units written, kept here rather than in an Output so that they stay in registers;
    // an Output takes them over for a letter that goes through its rules.
    char16_t* data = converted.data();
    std::size_t size = 0;
    std::size_t room = converted.size();

    // What the loop knows of the unit above, in one word: its AboveKey * kBelowKeys,
    // whether it lies outside the glyph range (or there is none), whether a missing space
    // was put in after it.
    enum : unsigned { kAboveMask = 31, kOutsideAbove = 32, kSpaceInserted = 64 };
    unsigned state = kOutsideAbove;
    std::size_t chunkStart = 0;
    const char16_t* const units = text.data();
    const std::size_t count = text.size();
    constexpr std::uint32_t kPastTheEnd = ShortWay::kOtherSlots << ShortWay::kSlotsShift;
    constexpr int kBelowShift = ShortWay::kBelowShift[kSpelling];
    // The unit's entry, read when it was the unit below.
    std::uint32_t entry = count > 0 ? way.unit[units[0]] : kPastTheEnd;
    // Room is made for a block of units at a time, not for each unit.
    constexpr std::size_t kBlock = 64;
    for (std::size_t i = 0; i < count;) {
        const std::size_t blockEnd = std::min(count, i + kBlock);
        if (size + (blockEnd - i) * kMostUnitsPerGlyph > room) {
            Output out(converted, size);
            out.MakeRoom((blockEnd - i) * kMostUnitsPerGlyph);
            data = out.data();
            room = converted.size();
        }
        for (; i < blockEnd; ++i) {
            const char16_t current = units[i];
            const std::uint32_t nextEntry = i + 1 < count ? way.unit[units[i + 1]] : kPastTheEnd;
            const unsigned slots = entry >> ShortWay::kSlotsShift;
            const unsigned flags = entry & 0xFF;
            const unsigned below = (nextEntry >> kBelowShift) & 31;
            if (slots == ShortWay::kOtherSlots) [[unlikely]] {
                data[size++] = current;
                state = kOutsideAbove;
                entry = nextEntry;
                continue;
            }
            // Masks, not branches: spaces, letters and word ends follow each other too
            // irregularly for a branch to be foreseen.
            const bool startsChunk = ((flags / ShortWay::kSpaceGlyph) | (state / kOutsideAbove)) & 1;
            chunkStart = startsChunk ? size : chunkStart;
            const unsigned form = way.slot[kSpelling][slots + (state & kAboveMask) + (below & 15)];
            if ((!kEveryGlyphInFull || !(flags & ShortWay::kLetter)) && !(form & ShortWay::kThroughRules)) [[likely]] {
                std::memcpy(data + size, &way.form[form & ShortWay::kNumberMask], sizeof(std::uint64_t));
                size += form >> ShortWay::kLengthShift;
            } else {
                // The neighbours as the rules see them: none right after a missing space, none
                // past the text's ends.
                const char16_t above = (i == 0 || (state & kSpaceInserted)) ? kNone : units[i - 1];
                const char16_t belowUnit = i + 1 < count ? units[i + 1] : kNone;
                const char16_t belowBelow = i + 2 < count ? units[i + 2] : kNone;
                Output out(converted, size);
                EmitLetter(current, {above, belowUnit, belowBelow}, kForCurrentFonts, out, chunkStart);
                size = out.size();
            }
            // A word end glued to a word start: put the missing space in, and let the next
            // glyph begin a word of its own (it was still counted as this glyph's neighbour).
            const unsigned missingSpace = (flags / ShortWay::kEndsWord) & (below / ShortWay::kStartsWord) & 1;
            data[size] = kSpace;
            size += missingSpace;
            state = ((flags >> ShortWay::kAboveShift) & (missingSpace - 1)) | (missingSpace * kSpaceInserted);
            entry = nextEntry;
        }
    }
    return size;
}

std::size_t GlyphsIn(std::u16string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char16_t unit) { return IsGlyph(unit); }));
}

template <bool kEveryGlyphInFull>
std::size_t ConvertInto(std::u16string_view text, UnicodeSpelling spelling, std::u16string& converted) {
    return spelling == UnicodeSpelling::Current ? ConvertInto<true, kEveryGlyphInFull>(text, converted)
                                                : ConvertInto<false, kEveryGlyphInFull>(text, converted);
}

template <bool kEveryGlyphInFull>
MenksoftConversion Convert(std::u16string_view text, UnicodeSpelling spelling) {
    MenksoftConversion result;
    result.text.resize(ConvertInto<kEveryGlyphInFull>(text, spelling, result.text));
    result.glyphsConverted = GlyphsIn(text);
    return result;
}

}  // namespace

MenksoftConversion ConvertMenksoftToUnicodeCounted(std::u16string_view text, UnicodeSpelling spelling) {
    return Convert<false>(text, spelling);
}

MenksoftConversion ConvertMenksoftToUnicodeGlyphByGlyph(std::u16string_view text, UnicodeSpelling spelling) {
    return Convert<true>(text, spelling);
}

std::u16string_view ConvertMenksoftToUnicodeInto(std::u16string_view text, UnicodeSpelling spelling,
                                                 std::u16string& room, std::size_t& glyphsConverted) {
    const std::size_t written = ConvertInto<false>(text, spelling, room);
    glyphsConverted += GlyphsIn(text);
    return std::u16string_view(room).substr(0, written);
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
