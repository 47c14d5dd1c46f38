// Sample Menk WPS2002 documents for tests and benchmarks: content made up from a seed,
// laid out in the byte layout of the text-box, table and body-text regions, together
// with the exact UTF-16 text that format mode must produce for the intact document,
// and damaged copies (cut short, bytes flipped, spans zeroed; clusters lost or taken
// from another file, line ends converted, re-encoded; several documents in one file),
// each able to say where every byte of the source went.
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

// A character cell of the text: where it stands in the document and the unit it holds.
struct TextCell {
    std::uint32_t offset = 0;
    char16_t unit = 0;
};

// BuildDocument that also lists every character cell of the text, in the order of the
// expected output's units (the text boxes', the table's, then the body's).
SampleDocument BuildDocument(const SampleContent& content, std::uint64_t fillerSeed, std::vector<TextCell>& textCells);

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

// ---------------------------------------------------------------------------------
// Damage that tracks where each byte went

// Marks a byte that the damage wrote (a flipped byte, a fill, junk, another file's byte):
// it is a copy of no source byte.
inline constexpr std::uint32_t kNoOrigin = 0xFFFFFFFF;

// Bytes and, for each, the offset of the source byte it is an unchanged copy of (or
// kNoOrigin). Where several documents make one file, the source is the documents one
// after the other. An empty `origin` beside bytes means the origins are not kept: every
// function below then does the same to the bytes and keeps none, for large documents.
struct TrackedBytes {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> origin;
};

// The bytes unchanged, each the copy of source byte `base` + its offset.
TrackedBytes Track(std::span<const std::uint8_t> bytes, std::uint32_t base = 0);
// The bytes without origins.
TrackedBytes Untracked(std::vector<std::uint8_t> bytes);

// The damage above, with the origins carried along: the bytes are exactly those of the
// functions above for the same arguments.
TrackedBytes Truncated(TrackedBytes bytes, std::size_t length);
TrackedBytes WithFlippedBytes(TrackedBytes bytes, double fraction, std::uint64_t seed);
TrackedBytes WithZeroedSpans(TrackedBytes bytes, std::span<const Span> spans);
TrackedBytes WithMovedSpans(TrackedBytes bytes, std::span<const Span> spans, std::uint64_t seed);
TrackedBytes WithRepeatedSpans(TrackedBytes bytes, std::span<const Span> spans);
TrackedBytes WithInsertedJunk(TrackedBytes bytes, std::size_t count, std::size_t maxLength, std::uint64_t seed);

// For each character cell of the source (by the offset of its first byte), where in the
// damaged file its four bytes first stand unchanged and in a row, or kNoOrigin when they
// stand nowhere: the text that a decoder could still find.
std::vector<std::uint32_t> WhereCellsStand(const TrackedBytes& file, std::span<const std::uint32_t> cellOffsets);

// A file system's units: a file lies in 4 KiB clusters of 512-byte sectors.
inline constexpr std::size_t kClusterSize = 4096;
inline constexpr std::size_t kSectorSize = 512;

// `count` distinct clusters chosen from the seed, never the first (it holds the header),
// cut out: the file reads on from the next cluster, as when a cluster chain skips them.
// Fewer when the file has fewer clusters after the first.
TrackedBytes WithLostClusters(TrackedBytes bytes, std::size_t count, std::uint64_t seed);

// `count` distinct clusters chosen from the seed, never the first, overwritten by
// clusters of `foreign` (another file cross-linked into this one's chain), also chosen
// from the seed (past the end of its last one, slack from the seed); the size stays.
// The foreign bytes keep the origins `foreign` carries (none when it has none): tracked
// as a second document of the source, its text is text the file holds.
TrackedBytes WithCrossLinkedClusters(TrackedBytes bytes, const TrackedBytes& foreign, std::size_t count,
                                     std::uint64_t seed);

// `count` distinct sectors chosen from the seed set to one byte each, as unreadable
// sectors are read back: 00, F6 (a fresh format) or E5 (an old one), the fill of each
// chosen from the seed unless `fill` is given.
TrackedBytes WithFilledSectors(TrackedBytes bytes, std::size_t count, std::optional<std::uint8_t> fill,
                               std::uint64_t seed);

// What chkdsk saves of a file whose first clusters are lost: a run of whole clusters from
// cluster `firstCluster` (at least 1) to the file's end, the slack of the last cluster
// filled with bytes from the seed (what the disk held there). Empty past the end.
TrackedBytes ChkdskRun(TrackedBytes bytes, std::size_t firstCluster, std::uint64_t seed);

// The clusters of two files interleaved, as two files written at once on a fragmented
// disk and read back as one run: runs of 1 to 3 clusters of each in turn, the lengths
// from the seed; when one file ends the other's rest follows. A file's last cluster is
// whole, its slack filled with bytes from the seed.
TrackedBytes InterleavedClusters(TrackedBytes first, TrackedBytes second, std::uint64_t seed);

// Line ends converted by a text-mode transfer or a tool.
enum class LineEndConversion {
    LfToCrLf,  // every 0A became 0D 0A (a transfer from a system that ends lines in LF)
    CrToCrLf,  // every 0D not followed by 0A became 0D 0A
};
TrackedBytes WithLineEndsConverted(TrackedBytes bytes, LineEndConversion conversion);

// A file read as 8-bit text and saved as UTF-8: only the ASCII bytes read as characters
// of their own stay as they were.
enum class ReEncoding {
    // Read as Windows-1252 by an editor and saved as UTF-8 behind a byte-order mark.
    Windows1252ToUtf8,
    // Read as GBK and saved as UTF-8: a lead byte 81-FE and a trail byte 40-7E or 80-FE
    // make one character (a three-byte CJK character here; which one does not matter to
    // the text that is lost), 80 is the euro sign, any other byte >= 80 a replacement
    // character, and an ASCII byte taken as a trail is gone with its lead.
    GbkToUtf8,
};
TrackedBytes ReEncoded(TrackedBytes bytes, ReEncoding encoding);

// A 7-bit transfer: every byte's high bit cleared.
TrackedBytes SevenBit(TrackedBytes bytes);

// ---------------------------------------------------------------------------------
// Several documents in one file

// The files one after the other.
TrackedBytes Appended(std::span<const TrackedBytes> files);

// A zip archive of the files stored without compression (method 0), named by `names`:
// local headers, the data, the central directory and its end record.
TrackedBytes StoredZip(std::span<const TrackedBytes> files, std::span<const std::string> names);

// A FAT-like disk image of 4 KiB clusters holding the files among others made from the
// seed (a plain text file, a binary one): a boot sector, a table of 32-bit cluster
// numbers (each file's chain: small integers, many of them 33-126), a root directory of
// 8.3 entries, and the clusters, each file's in a run of its own; other files' clusters
// stand between them.
TrackedBytes DiskImage(std::span<const TrackedBytes> files, std::uint64_t seed);

}  // namespace qandor::samples
