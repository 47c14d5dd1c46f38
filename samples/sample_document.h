// Sample Menk WPS2002 documents for tests and benchmarks: content made up from a seed,
// laid out in the byte layout of the text-box, table and body-text regions, together
// with the exact UTF-16 text that format mode must produce for the intact document,
// and damaged copies (cut short, bytes flipped, spans zeroed).
//
// Everything here is deterministic: the same seed and size give the same bytes on
// every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qandor::samples {

// ---------------------------------------------------------------------------------
// Content

// One paragraph of a text box or a table entry: its runs, each a stretch of equally
// formatted text. A paragraph has at least one run; a run may be empty.
struct Paragraph {
    std::vector<std::u16string> runs;
};

struct TextBox {
    std::vector<Paragraph> paragraphs;  // at least one
    // The box header holds a paragraph mark in front of the first run limit: the box's
    // text then begins on a new line (CR LF).
    bool leadingBreak = true;
};

struct TableEntry {
    // A single-run entry is one run behind the 24-byte single-run marker: exactly one
    // paragraph of exactly one run, and never a line break. Otherwise the entry is a
    // separator entry: an entry header around a separator cell and paragraphs of runs.
    bool singleRun = false;
    bool leadingBreak = true;  // separator entries: paragraph mark in the entry header
    std::vector<Paragraph> paragraphs;
};

struct BodyRun {
    std::u16string units;
    bool paragraphEnd = false;  // a paragraph mark (CR LF) follows the run
};

// A block of the body text: a block header and a list of runs ending in a closing
// record. A block without runs is an empty block. The first run of a block must not be
// empty, and an empty run must follow a run that ends its paragraph.
struct BodyBlock {
    std::vector<BodyRun> runs;
};

struct SampleContent {
    std::vector<TextBox> textBoxes;        // the text-box region is written only when not empty
    std::vector<TableEntry> tableEntries;  // the table region is written only when not empty
    std::vector<BodyBlock> body;           // the text region is always written
};

// Throws std::invalid_argument when the content breaks a rule stated above, or holds a
// code unit 0x0000 or 0x0E00 (either can make the cell after a run length look like a
// paragraph mark or a box terminator, so the text could not be read back unchanged).
void CheckContent(const SampleContent& content);

// Mongolian text in Menksoft code units (letters U+E264-U+E34F, punctuation
// U+E234-U+E261, word spaces U+E262/U+E263) mixed with ASCII words and digits. The body
// text is made long enough that the whole document comes to about `targetBytes`; the
// text boxes and the table are small whatever the size.
SampleContent GenerateContent(std::uint64_t seed, std::size_t targetBytes);

// ---------------------------------------------------------------------------------
// Document

// Where a region lies in the document: the offsets of its start and end markers.
struct RegionBounds {
    std::size_t start = 0;
    std::size_t end = 0;
};

inline constexpr std::size_t kMarkerLength = 8;

// The section banner: LF, 63 "=", LF.
extern const std::u16string_view kSectionBanner;
extern const std::u16string_view kTextBoxHeading;  // "Menk WPS2002 Text Box:\n "
extern const std::u16string_view kTableHeading;    // "Menk WPS2002 Table:\n "
extern const std::u16string_view kTextHeading;     // "Menk WPS2002 Text:\n "

struct SampleDocument {
    std::vector<std::uint8_t> bytes;

    // Absent when the content has no text box, or no table entry.
    std::optional<RegionBounds> textBoxRegion;
    std::optional<RegionBounds> tableRegion;
    RegionBounds textRegion;

    // What format mode writes for each region of the intact document: banner, heading
    // and decoded text; empty for a region that is not in the document.
    std::u16string textBoxSection;
    std::u16string tableSection;
    std::u16string textSection;

    // The three sections one after the other: format mode's whole output.
    std::u16string ExpectedFormatOutput() const;
};

// Lays the content out as a document. `fillerSeed` chooses the bytes around and between
// the structures (header fields, frame and table-cell records, block fields), none of
// which can be taken for a marker, a separator cell or a single-run marker. The
// expected sections are derived from the content alone.
SampleDocument BuildDocument(const SampleContent& content, std::uint64_t fillerSeed);

// GenerateContent and BuildDocument from one seed.
SampleDocument MakeSampleDocument(std::uint64_t seed, std::size_t targetBytes);

// The bytes a target file of format mode holds for the intact document: FF FE, then
// the expected output as UTF-16LE.
std::vector<std::uint8_t> ExpectedTargetFile(const SampleDocument& document);

// ---------------------------------------------------------------------------------
// Damage

// The first `length` bytes (all of them when there are fewer).
std::vector<std::uint8_t> Truncated(std::span<const std::uint8_t> bytes, std::size_t length);

// round(fraction x size) bytes, at distinct offsets chosen from the seed, each XORed
// with a nonzero value, so exactly that many bytes differ. `fraction` is clamped to
// [0, 1].
std::vector<std::uint8_t> WithFlippedBytes(std::span<const std::uint8_t> bytes, double fraction, std::uint64_t seed);

struct Span {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// `count` spans of 1 to `maxLength` bytes, starting anywhere in a document of `size`
// bytes and cut at its end; they may overlap. None when the size or maxLength is 0.
std::vector<Span> ChooseSpans(std::size_t size, std::size_t count, std::size_t maxLength, std::uint64_t seed);

// A copy with every byte inside the spans set to zero.
std::vector<std::uint8_t> WithZeroedSpans(std::span<const std::uint8_t> bytes, std::span<const Span> spans);

// A copy in which each span, one after the other, is cut out and put back in at an
// offset chosen from the seed: the size stays, the bytes come in another order.
std::vector<std::uint8_t> WithMovedSpans(std::span<const std::uint8_t> bytes, std::span<const Span> spans,
                                         std::uint64_t seed);

// A copy in which each span, one after the other, is written twice: the copy stands
// directly behind the span.
std::vector<std::uint8_t> WithRepeatedSpans(std::span<const std::uint8_t> bytes, std::span<const Span> spans);

// A copy with `count` stretches of 1 to `maxLength` bytes chosen from the seed (any
// value) inserted at offsets chosen from the seed.
std::vector<std::uint8_t> WithInsertedJunk(std::span<const std::uint8_t> bytes, std::size_t count,
                                           std::size_t maxLength, std::uint64_t seed);

}  // namespace qandor::samples
