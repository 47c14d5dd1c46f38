#include "sample_document.h"
#include "seeded_random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace qandor::samples {

const std::u16string_view kSectionBanner = u"\n===============================================================\n";
const std::u16string_view kTextBoxHeading = u"Menk WPS2002 Text Box:\n ";
const std::u16string_view kTableHeading = u"Menk WPS2002 Table:\n ";
const std::u16string_view kTextHeading = u"Menk WPS2002 Text:\n ";

namespace {

// ---------------------------------------------------------------------------------
// The byte patterns of the format

// Written as CR LF wherever the decoders expect a paragraph end.
constexpr std::array<std::uint8_t, 8> kParagraphMark = {0x0D, 0, 0, 0, 0, 0, 0, 0};
constexpr std::uint32_t kSeparatorCell = 0xFFFFFFFF;
// One per text box, somewhere in the text-box region (we put it in the frame record).
constexpr std::array<std::uint8_t, 8> kTextBoxTag = {0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0};
// Ends the runs of a text box.
constexpr std::array<std::uint8_t, 8> kBoxTerminator = {0x50, 0, 0, 0, 0, 0x0E, 0, 0};
// The cells 2, 0, 0, 2, 0, 0 in front of the run of a single-run table entry.
constexpr std::array<std::uint32_t, 6> kSingleRunMarker = {2, 0, 0, 2, 0, 0};
// Ends a block of the body text. Behind a separator cell and the cell 0 its first
// eight bytes make the end of text.
constexpr std::array<std::uint8_t, 12> kClosingRecord = {0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0};
// What follows "separator cell, 0" in an empty block: anything but 50 00 00 00 00 00 00 00.
constexpr std::array<std::uint32_t, 3> kEmptyBlockTail = {1, 0, 0x00200000};

// Class and section names the regions begin and end with. Only their first eight bytes
// count as markers.
constexpr std::string_view kTextBoxClass = "CFrameText";
constexpr std::string_view kProductStamp = "WPS2002\xAE";  // "WPS2002" and a registered sign
constexpr std::string_view kTableClass = "CTableElement";
constexpr std::string_view kTextSection = "[WPSText]";
constexpr std::string_view kPageInfoClass = "CPageInfo";

// Runs are kept short, as an editor writes them; this also keeps the second byte of a
// run length small.
constexpr std::size_t kMaxRunUnits = 400;

using Random = SeededRandom;

// Independent streams from one seed, one per purpose.
std::uint64_t Substream(std::uint64_t seed, std::uint64_t purpose) {
    return Random(seed ^ (purpose * 0xD1B54A32D192ED03ull)).Next();
}

// ---------------------------------------------------------------------------------
// Text

constexpr char16_t kFirstLetter = 0xE264;
constexpr char16_t kLastLetter = 0xE34F;
constexpr char16_t kFirstPunctuation = 0xE234;
constexpr char16_t kLastPunctuation = 0xE261;
constexpr char16_t kWordSpace = 0xE262;
constexpr char16_t kNarrowSpace = 0xE263;

constexpr std::u16string_view kLatinWords[] = {
    u"WPS", u"Office",   u"2002",   u"Menksoft", u"Unicode", u"PDF", u"Windows", u"ISBN", u"km",     u"kg", u"USB",
    u"GB",  u"Internet", u"e-mail", u"No.",      u"Tel:",    u"(C)", u"v3.0",    u"A4",   u"CD-ROM", u"%"};

enum class Script { Mongolian, Latin };

// Collects the units of a paragraph into runs: a run ends where the script changes
// (another font), where a word begins in other formatting now and then, and at
// kMaxRunUnits.
class RunCollector {
public:
    explicit RunCollector(Random& random) : random_(random) {}

    void WordStart() { formattingChange_ = random_.OneIn(14); }

    void Add(char16_t unit, Script script) {
        if (runs_.empty() || script != script_ || formattingChange_ || runs_.back().size() >= kMaxRunUnits) {
            runs_.emplace_back();
            formattingChange_ = false;
        }
        runs_.back().push_back(unit);
        script_ = script;
    }

    std::vector<std::u16string> Take() { return std::move(runs_); }

private:
    Random& random_;
    std::vector<std::u16string> runs_;
    Script script_ = Script::Mongolian;
    bool formattingChange_ = false;
};

class TextMaker {
public:
    explicit TextMaker(Random& random) : random_(random) {}

    // `sentences` sentences of minWords to maxWords words each, as runs.
    Paragraph MakeParagraph(std::uint32_t sentences, std::uint32_t minWords, std::uint32_t maxWords) {
        RunCollector collector(random_);
        bool first = true;
        Script previous = Script::Mongolian;
        for (std::uint32_t s = 0; s < sentences; ++s) {
            const std::uint32_t words = random_.Between(minWords, maxWords);
            for (std::uint32_t w = 0; w < words; ++w) {
                const bool latin = random_.OneIn(9);
                const Script script = latin ? Script::Latin : Script::Mongolian;
                if (!first) {
                    // Mongolian words are parted by a Mongolian space; a Latin word by an
                    // ASCII one.
                    if (script == Script::Mongolian && previous == Script::Mongolian) {
                        collector.Add(random_.OneIn(8) ? kNarrowSpace : kWordSpace, Script::Mongolian);
                    } else {
                        collector.Add(u' ', Script::Latin);
                    }
                }
                collector.WordStart();
                if (latin) {
                    AddLatinWord(collector);
                } else {
                    AddMongolianWord(collector);
                    if (w + 1 < words && random_.OneIn(7)) AddPunctuation(collector);
                }
                first = false;
                previous = script;
            }
            AddPunctuation(collector);  // the sentence's end
            previous = Script::Mongolian;
        }
        return Paragraph{collector.Take()};
    }

    // A table cell that holds a number or a single word: one run.
    std::u16string MakeSingleRunText() {
        std::u16string text;
        if (random_.OneIn(2)) {
            const std::uint32_t digits = random_.Between(1, 5);
            for (std::uint32_t i = 0; i < digits; ++i) {
                text.push_back(static_cast<char16_t>(u'0' + random_.Below(10)));
            }
            if (random_.OneIn(4)) {
                text.push_back(u'.');
                text.push_back(static_cast<char16_t>(u'0' + random_.Below(10)));
            }
        } else {
            const std::uint32_t letters = random_.Between(2, 9);
            for (std::uint32_t i = 0; i < letters; ++i) text.push_back(Letter());
        }
        return text;
    }

private:
    char16_t Letter() { return static_cast<char16_t>(kFirstLetter + random_.Below(kLastLetter - kFirstLetter + 1)); }

    void AddMongolianWord(RunCollector& collector) {
        const std::uint32_t letters = random_.Between(2, 9);
        for (std::uint32_t i = 0; i < letters; ++i) collector.Add(Letter(), Script::Mongolian);
    }

    void AddPunctuation(RunCollector& collector) {
        collector.Add(
            static_cast<char16_t>(kFirstPunctuation + random_.Below(kLastPunctuation - kFirstPunctuation + 1)),
            Script::Mongolian);
    }

    void AddLatinWord(RunCollector& collector) {
        if (random_.OneIn(3)) {
            const std::uint32_t digits = random_.Between(1, 4);
            for (std::uint32_t i = 0; i < digits; ++i) {
                collector.Add(static_cast<char16_t>(u'0' + random_.Below(10)), Script::Latin);
            }
        } else {
            for (char16_t unit : random_.Pick(kLatinWords)) collector.Add(unit, Script::Latin);
        }
    }

    Random& random_;
};

// ---------------------------------------------------------------------------------
// Sizes, for aiming at a document size

constexpr std::size_t kRunBytes = 4;  // run length cell

std::size_t ParagraphBytes(const Paragraph& paragraph) {
    std::size_t bytes = 0;
    for (const std::u16string& run : paragraph.runs) bytes += kRunBytes + 4 * run.size();
    return bytes;
}

// Header, class records, the end of text, the page record and padding, roughly.
constexpr std::size_t kFixedBytes = 1700;
// Block header, closing record and the fields between blocks, on average.
constexpr std::size_t kBlockBytes = 16 + 4 + 12 + 4;

// ---------------------------------------------------------------------------------
// Writing bytes

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& bytes, std::vector<TextCell>* textCells = nullptr)
        : bytes_(bytes), textCells_(textCells) {}

    std::size_t Offset() const { return bytes_.size(); }

    void Byte(std::uint8_t value) { bytes_.push_back(value); }

    void Half(std::uint16_t value) {
        Byte(static_cast<std::uint8_t>(value));
        Byte(static_cast<std::uint8_t>(value >> 8));
    }

    void Cell(std::uint32_t value) {
        Half(static_cast<std::uint16_t>(value));
        Half(static_cast<std::uint16_t>(value >> 16));
    }

    template <std::size_t N>
    void Bytes(const std::array<std::uint8_t, N>& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }

    void Zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }

    void PadTo(std::size_t multiple) {
        if (Offset() % multiple != 0) Zeros(multiple - Offset() % multiple);
    }

    // 8-bit text, as the class names and stamps are stored.
    void Ascii(std::string_view text) {
        for (char c : text) Byte(static_cast<std::uint8_t>(c));
    }

    // A UTF-16 string behind its length in units.
    void Utf16String(std::u16string_view text) {
        Half(static_cast<std::uint16_t>(text.size()));
        for (char16_t unit : text) Half(unit);
    }

    // A class record: schema number, name length, name. Returns the name's offset.
    std::size_t ClassRecord(std::string_view name) {
        Half(1);
        Half(static_cast<std::uint16_t>(name.size()));
        const std::size_t offset = Offset();
        Ascii(name);
        return offset;
    }

    // One character cell per unit: the unit in the low half, nothing in the high half.
    void CharacterCells(std::u16string_view units) {
        for (char16_t unit : units) {
            if (textCells_ != nullptr) textCells_->push_back({static_cast<std::uint32_t>(Offset()), unit});
            Cell(unit);
        }
    }

private:
    std::vector<std::uint8_t>& bytes_;
    std::vector<TextCell>* textCells_;  // where the character cells go, when asked
};

// Field values for the records around the text: never 0, below 0xFE00. A run of them
// holds no byte FF next to another, at most four zero bytes in a row and never eight
// nonzero bytes in a row, so no separator cell, single-run marker or region marker can
// stand inside them.
std::uint32_t FieldValue(Random& random) { return random.Between(1, 0xFDFF); }

void FieldCells(ByteWriter& out, Random& random, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) out.Cell(FieldValue(random));
}

// The 8 bytes in front of the first run limit of a box or table entry: a paragraph mark
// or, without one, a style number (never 13) and a zero cell.
void LeadingMark(ByteWriter& out, Random& random, bool leadingBreak) {
    if (leadingBreak) {
        out.Bytes(kParagraphMark);
    } else {
        out.Cell(random.Between(0x100, 0xFDFF));
        out.Cell(0);
    }
}

std::u16string JoinRuns(const Paragraph& paragraph) {
    std::u16string text;
    for (const std::u16string& run : paragraph.runs) text += run;
    return text;
}

// The paragraphs of a box or separator entry as format mode writes them: paragraphs
// parted by CR LF, nothing after the last.
void AppendParagraphs(std::u16string& text, const std::vector<Paragraph>& paragraphs, bool leadingBreak) {
    if (leadingBreak) text += u"\r\n";
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) text += u"\r\n";
        text += JoinRuns(paragraphs[i]);
    }
}

std::u16string SectionStart(std::u16string_view heading) {
    std::u16string text(kSectionBanner);
    text += heading;
    return text;
}

// ---------------------------------------------------------------------------------
// The parts of the document

void WriteFileHeader(ByteWriter& out, Random& random, const SampleContent& content) {
    out.Ascii("KSMW");  // signature
    out.Cell(2002);     // format version
    out.Cell(1);        // revision
    out.Cell(0x200);    // header length
    out.Cell(static_cast<std::uint32_t>(content.textBoxes.size()));
    out.Cell(static_cast<std::uint32_t>(content.tableEntries.size()));
    out.Cell(static_cast<std::uint32_t>(content.body.size()));
    FieldCells(out, random, 3);  // creation time, editing time, flags
    out.Utf16String(u"Menk WPS2002");
    out.Utf16String(u"\u8499\u79D1\u7ACB");  // the maker's name
    // Font table.
    constexpr std::u16string_view kFonts[] = {u"Menksoft Qagan", u"Menksoft Hawang", u"Times New Roman",
                                              u"\u5B8B\u4F53"};
    out.Half(static_cast<std::uint16_t>(std::size(kFonts)));
    for (std::u16string_view font : kFonts) {
        out.Utf16String(font);
        FieldCells(out, random, 2);  // size and flags
    }
    out.PadTo(0x200);

    out.ClassRecord("CDocSummary");
    FieldCells(out, random, random.Between(4, 10));
    out.Utf16String(u"Qandor sample");
    out.Zeros(random.Between(0, 40));
}

// From "CFrameText" to the product stamp. Each box: a frame record with geometry and the
// text-box tag, the box header around the first separator cell, the runs with paragraph
// marks, run limits and separator cells between paragraphs, and the box terminator.
RegionBounds WriteTextBoxRegion(ByteWriter& out, Random& random, const std::vector<TextBox>& boxes) {
    RegionBounds bounds;
    bounds.start = out.ClassRecord(kTextBoxClass);
    out.Cell(static_cast<std::uint32_t>(boxes.size()));
    for (const TextBox& box : boxes) {
        FieldCells(out, random, 4);  // left, top, width, height
        out.Bytes(kTextBoxTag);
        FieldCells(out, random, random.Between(1, 3));  // border, fill, wrapping

        out.Cell(static_cast<std::uint32_t>(box.paragraphs.size()));  // paragraph count
        LeadingMark(out, random, box.leadingBreak);
        // The run limits count the runs of the whole box up to the paragraph's end.
        std::uint32_t runsSoFar = 0;
        for (std::size_t p = 0; p < box.paragraphs.size(); ++p) {
            const Paragraph& paragraph = box.paragraphs[p];
            if (p > 0) out.Bytes(kParagraphMark);
            runsSoFar += static_cast<std::uint32_t>(paragraph.runs.size());
            out.Cell(runsSoFar);  // run limit
            out.Cell(kSeparatorCell);
            for (const std::u16string& run : paragraph.runs) {
                out.Cell(static_cast<std::uint32_t>(run.size()));
                out.CharacterCells(run);
            }
        }
        out.Bytes(kBoxTerminator);
        FieldCells(out, random, random.Between(0, 3));
    }
    out.Half(static_cast<std::uint16_t>(kProductStamp.size()));
    bounds.end = out.Offset();
    out.Ascii(kProductStamp);
    FieldCells(out, random, 2);
    return bounds;
}

// Styles between the text boxes and the table.
void WriteStyleSheet(ByteWriter& out, Random& random) {
    out.Zeros(random.Between(0, 24));
    out.ClassRecord("CStyleSheet");
    constexpr std::u16string_view kStyles[] = {u"Normal", u"Heading 1", u"Heading 2", u"Caption"};
    out.Half(static_cast<std::uint16_t>(std::size(kStyles)));
    for (std::u16string_view style : kStyles) {
        out.Utf16String(style);
        FieldCells(out, random, 3);
    }
}

// From "CTableElement" up to "[WPSText]". Each entry lies behind a cell record of field
// values. A single-run entry is the single-run marker, a run length and the run; a
// separator entry is the paragraph count, a paragraph mark (or 8 other bytes), the run
// limit, a separator cell and the runs. In a separator entry a paragraph mark, the next
// paragraph's run limit, a separator cell and a run length part paragraphs, and a zero
// cell closes the last run. No zero cells are written between entries: the fields hold
// no single-run marker by accident.
std::size_t WriteTableRegion(ByteWriter& out, Random& random, const std::vector<TableEntry>& entries) {
    const std::size_t start = out.ClassRecord(kTableClass);
    out.Cell(random.Between(1, 40));  // rows
    out.Cell(random.Between(1, 12));  // columns
    for (const TableEntry& entry : entries) {
        FieldCells(out, random, random.Between(1, 4));  // row, column, width, shading
        if (entry.singleRun) {
            for (std::uint32_t cell : kSingleRunMarker) out.Cell(cell);
            const std::u16string& run = entry.paragraphs.front().runs.front();
            out.Cell(static_cast<std::uint32_t>(run.size()));
            out.CharacterCells(run);
            continue;
        }
        out.Cell(static_cast<std::uint32_t>(entry.paragraphs.size()));  // paragraph count
        LeadingMark(out, random, entry.leadingBreak);
        for (std::size_t p = 0; p < entry.paragraphs.size(); ++p) {
            const Paragraph& paragraph = entry.paragraphs[p];
            if (p > 0) out.Bytes(kParagraphMark);
            out.Cell(static_cast<std::uint32_t>(paragraph.runs.size()));  // run limit
            out.Cell(kSeparatorCell);
            for (const std::u16string& run : paragraph.runs) {
                out.Cell(static_cast<std::uint32_t>(run.size()));
                out.CharacterCells(run);
            }
        }
        out.Cell(0);  // behind the last run
    }
    FieldCells(out, random, random.Between(1, 4));
    return start;
}

// A block header: the 16 bytes in front of the separator cell. The first cell holds the
// block count in the region's first block header; the cell before the separator cell
// is the run count.
void WriteBlockHeader(ByteWriter& out, Random& random, std::uint32_t firstCell, std::uint32_t textOffset,
                      std::uint32_t runCount) {
    out.Cell(firstCell);
    out.Cell(textOffset & 0xFFFFFF);  // where the block's text begins, in units
    out.Cell(FieldValue(random));     // flags
    out.Cell(runCount);
    out.Cell(kSeparatorCell);
}

// From "[WPSText]" to "CPageInfo". Every block with runs ends with a closing record; its
// run count is the number of its runs, so a block that ends with a paragraph mark stops
// on the closing record's first cell and one without stops in front of it. After the
// last block comes the end of text.
RegionBounds WriteTextRegion(ByteWriter& out, Random& random, const std::vector<BodyBlock>& body) {
    RegionBounds bounds;
    bounds.start = out.Offset();
    out.Ascii(kTextSection);
    FieldCells(out, random, random.Between(1, 4));  // text version, options

    const auto blockCount = static_cast<std::uint32_t>(body.size());
    std::uint32_t textOffset = 0;
    for (std::size_t b = 0; b < body.size(); ++b) {
        const BodyBlock& block = body[b];
        const std::uint32_t firstCell = b == 0 ? blockCount : FieldValue(random);
        WriteBlockHeader(out, random, firstCell, textOffset, static_cast<std::uint32_t>(block.runs.size()));
        if (block.runs.empty()) {
            out.Cell(0);
            for (std::uint32_t cell : kEmptyBlockTail) out.Cell(cell);
        } else {
            for (std::size_t r = 0; r < block.runs.size(); ++r) {
                const BodyRun& run = block.runs[r];
                out.Cell(static_cast<std::uint32_t>(run.units.size()));
                out.CharacterCells(run.units);
                textOffset += static_cast<std::uint32_t>(run.units.size());
                if (run.paragraphEnd) out.Bytes(kParagraphMark);
            }
            out.Bytes(kClosingRecord);
        }
        FieldCells(out, random, random.Between(0, 2));
    }
    // End of text. With no block at all, its header is the region's first and says so.
    WriteBlockHeader(out, random, body.empty() ? 0 : FieldValue(random), textOffset, 0);
    out.Cell(0);
    out.Bytes(kClosingRecord);

    FieldCells(out, random, random.Between(2, 6));
    bounds.end = out.ClassRecord(kPageInfoClass) + 1;  // "PageInfo" behind the "C"
    return bounds;
}

void WriteTrailer(ByteWriter& out, Random& random) {
    out.Cell(2100);                                                  // paper width, 0.1 mm
    out.Cell(2970);                                                  // paper height
    for (int i = 0; i < 4; ++i) out.Cell(random.Between(100, 400));  // margins
    FieldCells(out, random, random.Between(0, 6));
    out.PadTo(0x200);
}

std::size_t EstimateBytes(const SampleContent& content) {
    std::size_t bytes = kFixedBytes;
    for (const TextBox& box : content.textBoxes) {
        bytes += 48;
        for (const Paragraph& paragraph : box.paragraphs) bytes += 16 + ParagraphBytes(paragraph);
    }
    for (const TableEntry& entry : content.tableEntries) {
        bytes += 40;
        for (const Paragraph& paragraph : entry.paragraphs) bytes += 16 + ParagraphBytes(paragraph);
    }
    return bytes;
}

}  // namespace

// ---------------------------------------------------------------------------------

void CheckContent(const SampleContent& content) {
    const auto checkUnits = [](std::u16string_view units) {
        for (char16_t unit : units) {
            if (unit == 0x0000 || unit == 0x0E00) {
                throw std::invalid_argument("sample text holds the code unit 0x0000 or 0x0E00");
            }
        }
    };
    const auto checkParagraphs = [&](const std::vector<Paragraph>& paragraphs, const char* what) {
        if (paragraphs.empty()) throw std::invalid_argument(std::string(what) + " without paragraphs");
        for (const Paragraph& paragraph : paragraphs) {
            if (paragraph.runs.empty()) {
                throw std::invalid_argument(std::string(what) + " with a paragraph without runs");
            }
            for (const std::u16string& run : paragraph.runs) checkUnits(run);
        }
    };
    for (const TextBox& box : content.textBoxes) checkParagraphs(box.paragraphs, "text box");
    for (const TableEntry& entry : content.tableEntries) {
        checkParagraphs(entry.paragraphs, "table entry");
        if (entry.singleRun && (entry.paragraphs.size() != 1 || entry.paragraphs.front().runs.size() != 1)) {
            throw std::invalid_argument("single-run table entry with more than one run");
        }
    }
    for (const BodyBlock& block : content.body) {
        for (std::size_t r = 0; r < block.runs.size(); ++r) {
            const BodyRun& run = block.runs[r];
            checkUnits(run.units);
            if (run.units.empty() && (r == 0 || !block.runs[r - 1].paragraphEnd)) {
                throw std::invalid_argument("empty body run at the start of a block or inside a paragraph");
            }
        }
    }
}

SampleContent GenerateContent(std::uint64_t seed, std::size_t targetBytes) {
    Random random(Substream(seed, 1));
    TextMaker text(random);
    SampleContent content;

    const std::uint32_t boxes = random.Between(2, 5);
    for (std::uint32_t b = 0; b < boxes; ++b) {
        TextBox box;
        box.leadingBreak = !random.OneIn(5);
        const std::uint32_t paragraphs = random.Between(1, 4);
        for (std::uint32_t p = 0; p < paragraphs; ++p) {
            if (p > 0 && random.OneIn(8)) {
                box.paragraphs.push_back(Paragraph{{u""}});  // an empty line
            } else {
                box.paragraphs.push_back(text.MakeParagraph(1, 2, 8));
            }
        }
        content.textBoxes.push_back(std::move(box));
    }

    const std::uint32_t entries = random.Between(4, 12);
    for (std::uint32_t e = 0; e < entries; ++e) {
        TableEntry entry;
        if (random.OneIn(3)) {
            entry.singleRun = true;
            entry.paragraphs.push_back(Paragraph{{text.MakeSingleRunText()}});
        } else {
            entry.leadingBreak = !random.OneIn(6);
            const std::uint32_t paragraphs = random.Between(1, 3);
            for (std::uint32_t p = 0; p < paragraphs; ++p) {
                entry.paragraphs.push_back(text.MakeParagraph(1, 1, 6));
            }
        }
        content.tableEntries.push_back(std::move(entry));
    }

    // Body text: paragraphs (now and then an empty line between them) until the
    // document reaches the size, then cut into blocks of a few to a few dozen runs.
    std::vector<BodyRun> runs;
    std::size_t bytes = EstimateBytes(content);
    std::size_t blockRuns = 0;
    do {
        if (!runs.empty() && random.OneIn(25)) {
            runs.push_back(BodyRun{u"", true});
            bytes += kRunBytes + 8;
        }
        Paragraph paragraph = text.MakeParagraph(random.Between(1, 4), 3, 14);
        bytes += ParagraphBytes(paragraph) + 8;
        blockRuns += paragraph.runs.size();
        for (std::u16string& run : paragraph.runs) runs.push_back(BodyRun{std::move(run), false});
        runs.back().paragraphEnd = true;
    } while (bytes + blockRuns / 20 * kBlockBytes < targetBytes);
    if (random.OneIn(2)) runs.back().paragraphEnd = false;  // the last paragraph left open

    for (std::size_t i = 0; i < runs.size();) {
        if (!content.body.empty() && random.OneIn(40)) content.body.emplace_back();  // empty block
        std::size_t end = std::min(runs.size(), i + random.Between(4, 36));
        while (end < runs.size() && runs[end].units.empty()) ++end;  // no block opens with one
        BodyBlock block;
        block.runs.assign(std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(i)),
                          std::make_move_iterator(runs.begin() + static_cast<std::ptrdiff_t>(end)));
        content.body.push_back(std::move(block));
        i = end;
    }
    return content;
}

namespace {
// BuildDocument, listing the character cells where `textCells` is given.
SampleDocument LayOutDocument(const SampleContent& content, std::uint64_t fillerSeed, std::vector<TextCell>* textCells);
}  // namespace

std::u16string SampleDocument::ExpectedFormatOutput() const { return textBoxSection + tableSection + textSection; }

SampleDocument BuildDocument(const SampleContent& content, std::uint64_t fillerSeed) {
    return LayOutDocument(content, fillerSeed, nullptr);
}

SampleDocument BuildDocument(const SampleContent& content, std::uint64_t fillerSeed, std::vector<TextCell>& textCells) {
    textCells.clear();
    return LayOutDocument(content, fillerSeed, &textCells);
}

namespace {
SampleDocument LayOutDocument(const SampleContent& content, std::uint64_t fillerSeed,
                              std::vector<TextCell>* textCells) {
    CheckContent(content);
    Random random(Substream(fillerSeed, 2));
    SampleDocument document;
    ByteWriter out(document.bytes, textCells);

    WriteFileHeader(out, random, content);

    if (!content.textBoxes.empty()) {
        document.textBoxRegion = WriteTextBoxRegion(out, random, content.textBoxes);
        document.textBoxSection = SectionStart(kTextBoxHeading);
        for (const TextBox& box : content.textBoxes) {
            AppendParagraphs(document.textBoxSection, box.paragraphs, box.leadingBreak);
        }
    }

    WriteStyleSheet(out, random);

    if (!content.tableEntries.empty()) {
        const std::size_t start = WriteTableRegion(out, random, content.tableEntries);
        document.tableRegion = RegionBounds{start, out.Offset()};  // ends at "[WPSText"
        document.tableSection = SectionStart(kTableHeading);
        for (const TableEntry& entry : content.tableEntries) {
            if (entry.singleRun) {
                document.tableSection += entry.paragraphs.front().runs.front();
            } else {
                AppendParagraphs(document.tableSection, entry.paragraphs, entry.leadingBreak);
            }
        }
    } else {
        out.Zeros(random.Between(0, 16));
    }

    document.textRegion = WriteTextRegion(out, random, content.body);
    document.textSection = SectionStart(kTextHeading);
    for (const BodyBlock& block : content.body) {
        for (const BodyRun& run : block.runs) {
            document.textSection += run.units;
            if (run.paragraphEnd) document.textSection += u"\r\n";
        }
    }

    WriteTrailer(out, random);
    return document;
}
}  // namespace

SampleDocument MakeSampleDocument(std::uint64_t seed, std::size_t targetBytes) {
    return BuildDocument(GenerateContent(seed, targetBytes), seed);
}

std::vector<std::uint8_t> ExpectedTargetFile(const SampleDocument& document) {
    const std::u16string text = document.ExpectedFormatOutput();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 + 2 * text.size());
    ByteWriter out(bytes);
    out.Half(0xFEFF);
    for (char16_t unit : text) out.Half(unit);
    return bytes;
}

// ---------------------------------------------------------------------------------
// Damage

namespace {

// Changes a copy's bytes and keeps its origins in step, where they are kept.
class Editor {
public:
    explicit Editor(TrackedBytes& copy) : Editor(copy, IsTracked(copy)) {}
    // For a copy being assembled: tracked or not as its sources are.
    Editor(TrackedBytes& copy, bool tracked) : copy_(copy), tracked_(tracked) {}

    static bool IsTracked(const TrackedBytes& bytes) { return bytes.origin.size() == bytes.bytes.size(); }

    std::size_t Size() const { return copy_.bytes.size(); }

    // A byte the damage writes: the copy of no source byte.
    void Set(std::size_t at, std::uint8_t value) {
        copy_.bytes[at] = value;
        if (tracked_) copy_.origin[at] = kNoOrigin;
    }

    void Resize(std::size_t size) {
        copy_.bytes.resize(size);
        if (tracked_) copy_.origin.resize(size, kNoOrigin);
    }

    TrackedBytes Cut(std::size_t at, std::size_t length) {
        TrackedBytes piece;
        piece.bytes.assign(copy_.bytes.begin() + Diff(at), copy_.bytes.begin() + Diff(at + length));
        copy_.bytes.erase(copy_.bytes.begin() + Diff(at), copy_.bytes.begin() + Diff(at + length));
        if (tracked_) {
            piece.origin.assign(copy_.origin.begin() + Diff(at), copy_.origin.begin() + Diff(at + length));
            copy_.origin.erase(copy_.origin.begin() + Diff(at), copy_.origin.begin() + Diff(at + length));
        }
        return piece;
    }

    TrackedBytes Copy(std::size_t at, std::size_t length) const {
        TrackedBytes piece;
        piece.bytes.assign(copy_.bytes.begin() + Diff(at), copy_.bytes.begin() + Diff(at + length));
        if (tracked_) piece.origin.assign(copy_.origin.begin() + Diff(at), copy_.origin.begin() + Diff(at + length));
        return piece;
    }

    // Byte `at` of `source` at the end, with its origin.
    void AppendFrom(const TrackedBytes& source, std::size_t at) {
        copy_.bytes.push_back(source.bytes[at]);
        if (tracked_) copy_.origin.push_back(IsTracked(source) ? source.origin[at] : kNoOrigin);
    }

    // A byte the damage writes at the end.
    void AppendWritten(std::uint8_t value) {
        copy_.bytes.push_back(value);
        if (tracked_) copy_.origin.push_back(kNoOrigin);
    }

    void Insert(std::size_t at, const TrackedBytes& piece) {
        copy_.bytes.insert(copy_.bytes.begin() + Diff(at), piece.bytes.begin(), piece.bytes.end());
        if (!tracked_) return;
        if (piece.origin.size() == piece.bytes.size()) {
            copy_.origin.insert(copy_.origin.begin() + Diff(at), piece.origin.begin(), piece.origin.end());
        } else {
            copy_.origin.insert(copy_.origin.begin() + Diff(at), piece.bytes.size(), kNoOrigin);
        }
    }

private:
    static std::ptrdiff_t Diff(std::size_t offset) { return static_cast<std::ptrdiff_t>(offset); }

    TrackedBytes& copy_;
    bool tracked_;
};

// Bytes the damage writes, the copies of no source byte.
TrackedBytes Written(std::vector<std::uint8_t> bytes) {
    TrackedBytes written;
    written.origin.assign(bytes.size(), kNoOrigin);
    written.bytes = std::move(bytes);
    return written;
}

std::vector<std::uint8_t> Copied(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

TrackedBytes Track(std::span<const std::uint8_t> bytes, std::uint32_t base) {
    TrackedBytes tracked;
    tracked.bytes.assign(bytes.begin(), bytes.end());
    tracked.origin.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) tracked.origin[i] = base + static_cast<std::uint32_t>(i);
    return tracked;
}

TrackedBytes Untracked(std::vector<std::uint8_t> bytes) {
    TrackedBytes untracked;
    untracked.bytes = std::move(bytes);
    return untracked;
}

std::vector<std::uint8_t> Truncated(std::span<const std::uint8_t> bytes, std::size_t length) {
    const std::size_t kept = std::min(length, bytes.size());
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept)};
}

TrackedBytes Truncated(TrackedBytes bytes, std::size_t length) {
    Editor edit(bytes);
    edit.Resize(std::min(length, edit.Size()));
    return bytes;
}

std::vector<std::uint8_t> WithFlippedBytes(std::span<const std::uint8_t> bytes, double fraction, std::uint64_t seed) {
    return WithFlippedBytes(Untracked(Copied(bytes)), fraction, seed).bytes;
}

TrackedBytes WithFlippedBytes(TrackedBytes damaged, double fraction, std::uint64_t seed) {
    if (!(fraction > 0.0)) return damaged;  // also for NaN
    fraction = std::min(fraction, 1.0);
    Editor edit(damaged);
    Random random(Substream(seed, 3));
    // Selection sampling: each offset is taken with probability (still wanted) /
    // (still left), which takes exactly `wanted` distinct offsets in one pass.
    const std::size_t size = edit.Size();
    std::size_t wanted = static_cast<std::size_t>(std::llround(fraction * static_cast<double>(size)));
    for (std::size_t i = 0; i < size && wanted > 0; ++i) {
        if (random.Below(size - i) < wanted) {
            edit.Set(i, damaged.bytes[i] ^ static_cast<std::uint8_t>(random.Between(1, 255)));
            --wanted;
        }
    }
    return damaged;
}

std::vector<Span> ChooseSpans(std::size_t size, std::size_t count, std::size_t maxLength, std::uint64_t seed) {
    std::vector<Span> spans;
    if (size == 0 || maxLength == 0) return spans;
    Random random(Substream(seed, 4));
    for (std::size_t i = 0; i < count; ++i) {
        Span span;
        span.offset = static_cast<std::size_t>(random.Below(size));
        span.length = std::min(static_cast<std::size_t>(1 + random.Below(maxLength)), size - span.offset);
        spans.push_back(span);
    }
    return spans;
}

std::vector<std::uint8_t> WithZeroedSpans(std::span<const std::uint8_t> bytes, std::span<const Span> spans) {
    return WithZeroedSpans(Untracked(Copied(bytes)), spans).bytes;
}

TrackedBytes WithZeroedSpans(TrackedBytes damaged, std::span<const Span> spans) {
    Editor edit(damaged);
    for (const Span& span : spans) {
        if (span.offset >= edit.Size()) continue;
        const std::size_t end = span.offset + std::min(span.length, edit.Size() - span.offset);
        for (std::size_t i = span.offset; i < end; ++i) edit.Set(i, 0);
    }
    return damaged;
}

std::vector<std::uint8_t> WithMovedSpans(std::span<const std::uint8_t> bytes, std::span<const Span> spans,
                                         std::uint64_t seed) {
    return WithMovedSpans(Untracked(Copied(bytes)), spans, seed).bytes;
}

TrackedBytes WithMovedSpans(TrackedBytes damaged, std::span<const Span> spans, std::uint64_t seed) {
    Editor edit(damaged);
    Random random(Substream(seed, 5));
    for (const Span& span : spans) {
        if (span.offset >= edit.Size()) continue;
        const std::size_t length = std::min(span.length, edit.Size() - span.offset);
        const TrackedBytes moved = edit.Cut(span.offset, length);
        edit.Insert(static_cast<std::size_t>(random.Below(edit.Size() + 1)), moved);
    }
    return damaged;
}

std::vector<std::uint8_t> WithRepeatedSpans(std::span<const std::uint8_t> bytes, std::span<const Span> spans) {
    return WithRepeatedSpans(Untracked(Copied(bytes)), spans).bytes;
}

TrackedBytes WithRepeatedSpans(TrackedBytes damaged, std::span<const Span> spans) {
    Editor edit(damaged);
    for (const Span& span : spans) {
        if (span.offset >= edit.Size()) continue;
        const std::size_t length = std::min(span.length, edit.Size() - span.offset);
        edit.Insert(span.offset + length, edit.Copy(span.offset, length));
    }
    return damaged;
}

std::vector<std::uint8_t> WithInsertedJunk(std::span<const std::uint8_t> bytes, std::size_t count,
                                           std::size_t maxLength, std::uint64_t seed) {
    return WithInsertedJunk(Untracked(Copied(bytes)), count, maxLength, seed).bytes;
}

TrackedBytes WithInsertedJunk(TrackedBytes damaged, std::size_t count, std::size_t maxLength, std::uint64_t seed) {
    if (maxLength == 0) return damaged;
    Editor edit(damaged);
    Random random(Substream(seed, 6));
    for (std::size_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(random.Below(edit.Size() + 1));
        std::vector<std::uint8_t> junk(static_cast<std::size_t>(1 + random.Below(maxLength)));
        for (std::uint8_t& byte : junk) byte = static_cast<std::uint8_t>(random.Next());
        edit.Insert(at, Written(std::move(junk)));
    }
    return damaged;
}

std::vector<std::uint32_t> WhereCellsStand(const TrackedBytes& file, std::span<const std::uint32_t> cellOffsets) {
    std::size_t sourceSize = 0;
    for (const std::uint32_t offset : cellOffsets)
        sourceSize = std::max<std::size_t>(sourceSize, offset + std::size_t{4});
    // Where a cell starting at each source offset first stands.
    std::vector<std::uint32_t> firstAt(sourceSize, kNoOrigin);
    const std::vector<std::uint32_t>& origin = file.origin;
    for (std::size_t p = 0; p + 4 <= origin.size(); ++p) {
        const std::uint32_t o = origin[p];
        if (o >= sourceSize || firstAt[o] != kNoOrigin) continue;
        if (origin[p + 1] == o + 1 && origin[p + 2] == o + 2 && origin[p + 3] == o + 3) {
            firstAt[o] = static_cast<std::uint32_t>(p);
        }
    }
    std::vector<std::uint32_t> standing;
    standing.reserve(cellOffsets.size());
    for (const std::uint32_t offset : cellOffsets) standing.push_back(firstAt[offset]);
    return standing;
}

// ---------------------------------------------------------------------------------
// Damage in clusters and sectors

namespace {

std::size_t ClusterCount(std::size_t size) { return (size + kClusterSize - 1) / kClusterSize; }

// `count` distinct numbers of [low, high), in increasing order (fewer when there are
// fewer): each taken with probability (still wanted) / (still left).
std::vector<std::size_t> ChooseDistinct(std::size_t low, std::size_t high, std::size_t count, Random& random) {
    std::vector<std::size_t> chosen;
    for (std::size_t i = low; i < high && chosen.size() < count; ++i) {
        if (random.Below(high - i) < count - chosen.size()) chosen.push_back(i);
    }
    return chosen;
}

// The bytes a disk holds behind a file's end in its last cluster: left from earlier files.
std::vector<std::uint8_t> Slack(std::size_t length, Random& random) {
    std::vector<std::uint8_t> slack(length);
    for (std::uint8_t& byte : slack) byte = static_cast<std::uint8_t>(random.Next());
    return slack;
}

// Cluster `index` of the copy, its slack filled when it is the last and not whole.
TrackedBytes WholeCluster(const Editor& edit, std::size_t index, Random& random) {
    const std::size_t at = index * kClusterSize;
    TrackedBytes cluster = edit.Copy(at, std::min(kClusterSize, edit.Size() - at));
    Editor(cluster).Insert(cluster.bytes.size(), Written(Slack(kClusterSize - cluster.bytes.size(), random)));
    return cluster;
}

}  // namespace

TrackedBytes WithLostClusters(TrackedBytes damaged, std::size_t count, std::uint64_t seed) {
    Random random(Substream(seed, 7));
    Editor edit(damaged);
    const std::vector<std::size_t> lost = ChooseDistinct(1, ClusterCount(edit.Size()), count, random);
    for (auto cluster = lost.rbegin(); cluster != lost.rend(); ++cluster) {
        const std::size_t at = *cluster * kClusterSize;
        edit.Cut(at, std::min(kClusterSize, edit.Size() - at));
    }
    return damaged;
}

TrackedBytes WithCrossLinkedClusters(TrackedBytes damaged, const TrackedBytes& foreign, std::size_t count,
                                     std::uint64_t seed) {
    Random random(Substream(seed, 8));
    Editor edit(damaged);
    const std::size_t foreignClusters = ClusterCount(foreign.bytes.size());
    if (foreignClusters == 0) return damaged;
    const bool foreignTracked = Editor::IsTracked(foreign);
    for (std::size_t cluster : ChooseDistinct(1, ClusterCount(edit.Size()), count, random)) {
        const std::size_t from = static_cast<std::size_t>(random.Below(foreignClusters)) * kClusterSize;
        const std::size_t at = cluster * kClusterSize;
        const std::size_t length = std::min(kClusterSize, edit.Size() - at);
        const std::size_t taken = std::min(length, foreign.bytes.size() - from);
        TrackedBytes piece;
        piece.bytes.assign(foreign.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                           foreign.bytes.begin() + static_cast<std::ptrdiff_t>(from + taken));
        if (foreignTracked) {
            piece.origin.assign(foreign.origin.begin() + static_cast<std::ptrdiff_t>(from),
                                foreign.origin.begin() + static_cast<std::ptrdiff_t>(from + taken));
        } else {
            piece.origin.assign(taken, kNoOrigin);
        }
        // Past the other file's end its last cluster holds slack.
        Editor(piece).Insert(taken, Written(Slack(length - taken, random)));
        edit.Cut(at, length);
        edit.Insert(at, piece);
    }
    return damaged;
}

TrackedBytes WithFilledSectors(TrackedBytes damaged, std::size_t count, std::optional<std::uint8_t> fill,
                               std::uint64_t seed) {
    static constexpr std::uint8_t kFills[] = {0x00, 0xF6, 0xE5};
    Random random(Substream(seed, 9));
    Editor edit(damaged);
    const std::size_t sectors = (edit.Size() + kSectorSize - 1) / kSectorSize;
    for (std::size_t sector : ChooseDistinct(0, sectors, count, random)) {
        const std::uint8_t value = fill ? *fill : random.Pick(kFills);
        const std::size_t at = sector * kSectorSize;
        for (std::size_t i = at; i < std::min(at + kSectorSize, edit.Size()); ++i) edit.Set(i, value);
    }
    return damaged;
}

TrackedBytes ChkdskRun(TrackedBytes bytes, std::size_t firstCluster, std::uint64_t seed) {
    Random random(Substream(seed, 10));
    const Editor edit(bytes);
    TrackedBytes run;
    Editor out(run, Editor::IsTracked(bytes));
    for (std::size_t cluster = std::max<std::size_t>(firstCluster, 1); cluster < ClusterCount(edit.Size()); ++cluster) {
        out.Insert(out.Size(), WholeCluster(edit, cluster, random));
    }
    return run;
}

TrackedBytes InterleavedClusters(TrackedBytes first, TrackedBytes second, std::uint64_t seed) {
    Random random(Substream(seed, 11));
    const Editor files[] = {Editor(first), Editor(second)};
    std::size_t next[] = {0, 0};
    TrackedBytes file;
    Editor out(file, Editor::IsTracked(first) && Editor::IsTracked(second));
    for (int turn = 0; next[0] < ClusterCount(files[0].Size()) || next[1] < ClusterCount(files[1].Size()); turn ^= 1) {
        for (std::uint32_t run = random.Between(1, 3); run > 0 && next[turn] < ClusterCount(files[turn].Size());
             --run) {
            out.Insert(out.Size(), WholeCluster(files[turn], next[turn]++, random));
        }
    }
    return file;
}

// ---------------------------------------------------------------------------------
// Damage by moving files between systems

TrackedBytes WithLineEndsConverted(TrackedBytes bytes, LineEndConversion conversion) {
    const Editor edit(bytes);
    TrackedBytes converted;
    Editor out(converted, Editor::IsTracked(bytes));
    for (std::size_t i = 0; i < edit.Size(); ++i) {
        const std::uint8_t byte = bytes.bytes[i];
        if (conversion == LineEndConversion::LfToCrLf && byte == 0x0A) out.AppendWritten(0x0D);
        out.AppendFrom(bytes, i);
        if (conversion == LineEndConversion::CrToCrLf && byte == 0x0D &&
            (i + 1 == edit.Size() || bytes.bytes[i + 1] != 0x0A)) {
            out.AppendWritten(0x0A);
        }
    }
    return converted;
}

namespace {

void AppendUtf8(std::vector<std::uint8_t>& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<std::uint8_t>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
        out.push_back(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
    }
}

// Windows-1252's characters for 80-9F; the five bytes it leaves undefined read as the
// C1 controls of the same value, as Windows reads them.
constexpr char16_t kWindows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacementCharacter = 0xFFFD;

bool IsGbkTrail(std::uint8_t byte) { return byte >= 0x40 && byte != 0x7F && byte != 0xFF; }

}  // namespace

TrackedBytes ReEncoded(TrackedBytes bytes, ReEncoding encoding) {
    const Editor edit(bytes);
    TrackedBytes encoded;
    Editor out(encoded, Editor::IsTracked(bytes));
    std::vector<std::uint8_t> character;
    const auto write = [&](char32_t c) {
        character.clear();
        AppendUtf8(character, c);
        for (const std::uint8_t byte : character) out.AppendWritten(byte);
    };
    if (encoding == ReEncoding::Windows1252ToUtf8) write(0xFEFF);
    for (std::size_t i = 0; i < edit.Size(); ++i) {
        const std::uint8_t byte = bytes.bytes[i];
        if (byte < 0x80) {
            out.AppendFrom(bytes, i);
        } else if (encoding == ReEncoding::Windows1252ToUtf8) {
            write(byte < 0xA0 ? char32_t{kWindows1252High[byte - 0x80]} : char32_t{byte});
        } else if (byte == 0x80) {
            write(0x20AC);
        } else if (byte < 0xFF && i + 1 < edit.Size() && IsGbkTrail(bytes.bytes[i + 1])) {
            // One of the CJK ideographs U+4E00-U+9FA5, chosen by the pair.
            const std::uint32_t pair = (byte - 0x81u) * 191u + (bytes.bytes[++i] - 0x40u);
            write(static_cast<char32_t>(0x4E00 + pair % 0x51A6));
        } else {
            write(kReplacementCharacter);
        }
    }
    return encoded;
}

TrackedBytes SevenBit(TrackedBytes bytes) {
    Editor edit(bytes);
    for (std::size_t i = 0; i < edit.Size(); ++i) {
        if (bytes.bytes[i] >= 0x80) edit.Set(i, bytes.bytes[i] & 0x7F);
    }
    return bytes;
}

// ---------------------------------------------------------------------------------
// Several documents in one file

namespace {
bool AllTracked(std::span<const TrackedBytes> files) {
    return std::all_of(files.begin(), files.end(), [](const TrackedBytes& file) { return Editor::IsTracked(file); });
}
}  // namespace

TrackedBytes Appended(std::span<const TrackedBytes> files) {
    TrackedBytes joined;
    Editor out(joined, AllTracked(files));
    for (const TrackedBytes& file : files) out.Insert(out.Size(), file);
    return joined;
}

namespace {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Appends bytes the damage writes (headers, tables) to a file being assembled.
class StructureWriter {
public:
    StructureWriter(TrackedBytes& file, bool tracked) : file_(file), tracked_(tracked) {}

    std::size_t Offset() const { return file_.bytes.size(); }
    void Half(std::uint16_t value) { Add({static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)}); }
    void Cell(std::uint32_t value) {
        Half(static_cast<std::uint16_t>(value));
        Half(static_cast<std::uint16_t>(value >> 16));
    }
    void Ascii(std::string_view text) { Add(std::vector<std::uint8_t>(text.begin(), text.end())); }
    void Add(std::vector<std::uint8_t> bytes) { Editor(file_, tracked_).Insert(Offset(), Written(std::move(bytes))); }
    void PadTo(std::size_t multiple) {
        if (Offset() % multiple != 0) Add(std::vector<std::uint8_t>(multiple - Offset() % multiple, 0));
    }
    void File(const TrackedBytes& file) { Editor(file_, tracked_).Insert(Offset(), file); }

private:
    TrackedBytes& file_;
    bool tracked_;
};

}  // namespace

TrackedBytes StoredZip(std::span<const TrackedBytes> files, std::span<const std::string> names) {
    constexpr std::uint16_t kDosTime = 0x6000;  // 12:00
    constexpr std::uint16_t kDosDate = 0x2C21;  // 2002-01-01
    TrackedBytes zip;
    StructureWriter out(zip, AllTracked(files));
    std::vector<std::size_t> localHeaders;
    const auto commonFields = [&](std::size_t i) {
        out.Half(20);  // version needed
        out.Half(0);   // flags
        out.Half(0);   // stored
        out.Half(kDosTime);
        out.Half(kDosDate);
        out.Cell(Crc32(files[i].bytes));
        out.Cell(static_cast<std::uint32_t>(files[i].bytes.size()));  // compressed
        out.Cell(static_cast<std::uint32_t>(files[i].bytes.size()));  // uncompressed
        out.Half(static_cast<std::uint16_t>(names[i].size()));
        out.Half(0);  // extra field
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        localHeaders.push_back(out.Offset());
        out.Cell(0x04034B50);
        commonFields(i);
        out.Ascii(names[i]);
        out.File(files[i]);
    }
    const std::size_t directory = out.Offset();
    for (std::size_t i = 0; i < files.size(); ++i) {
        out.Cell(0x02014B50);
        out.Half(20);  // made by
        commonFields(i);
        out.Half(0);  // comment
        out.Half(0);  // disk
        out.Half(0);  // internal attributes
        out.Cell(0);  // external attributes
        out.Cell(static_cast<std::uint32_t>(localHeaders[i]));
        out.Ascii(names[i]);
    }
    const std::size_t directoryEnd = out.Offset();
    out.Cell(0x06054B50);
    out.Half(0);
    out.Half(0);
    out.Half(static_cast<std::uint16_t>(files.size()));
    out.Half(static_cast<std::uint16_t>(files.size()));
    out.Cell(static_cast<std::uint32_t>(directoryEnd - directory));
    out.Cell(static_cast<std::uint32_t>(directory));
    out.Half(0);
    return zip;
}

namespace {

// A plain text file of a few lines of words.
std::vector<std::uint8_t> PlainTextFile(std::size_t length, Random& random) {
    std::vector<std::uint8_t> text;
    while (text.size() < length) {
        for (char16_t unit : random.Pick(kLatinWords)) text.push_back(static_cast<std::uint8_t>(unit));
        if (random.OneIn(10)) {
            text.push_back(0x0D);
            text.push_back(0x0A);
        } else {
            text.push_back(' ');
        }
    }
    text.resize(length);
    return text;
}

struct ImageFile {
    std::string name;  // 8.3, padded: 11 characters
    TrackedBytes bytes;
};

}  // namespace

TrackedBytes DiskImage(std::span<const TrackedBytes> files, std::uint64_t seed) {
    Random random(Substream(seed, 12));
    // The documents, each behind another file: a program, a plain text file and an index
    // of small numbers in turn; one more at the end.
    std::vector<ImageFile> entries;
    const auto other = [&](std::size_t n) {
        switch (n % 3) {
            case 0: {
                std::vector<std::uint8_t> program(random.Between(2, 6) * kClusterSize - random.Between(0, 4000));
                for (std::uint8_t& byte : program) byte = static_cast<std::uint8_t>(random.Next());
                program[0] = 'M';
                program[1] = 'Z';
                entries.push_back({"PROGRAM EXE", Written(std::move(program))});
                break;
            }
            case 1:
                entries.push_back(
                    {"README  TXT", Written(PlainTextFile(random.Between(300, 3 * kClusterSize), random))});
                break;
            default: {
                std::vector<std::uint8_t> index;
                for (std::uint32_t i = random.Between(200, 1500); i > 0; --i) {
                    index.insert(index.end(), {static_cast<std::uint8_t>(random.Between(33, 126)), 0, 0, 0});
                }
                entries.push_back({"INDEX   DAT", Written(std::move(index))});
                break;
            }
        }
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        other(i);
        entries.push_back(
            {"DOC" + std::to_string(i + 1) + std::string(5 - std::to_string(i + 1).size(), ' ') + "WPS", files[i]});
    }
    other(files.size());

    // Clusters 0 and 1 are reserved, 2 is the root directory; the files follow from 3.
    std::vector<std::uint32_t> firstClusters;
    std::uint32_t nextCluster = 3;
    for (const ImageFile& entry : entries) {
        firstClusters.push_back(nextCluster);
        nextCluster += static_cast<std::uint32_t>(std::max<std::size_t>(1, ClusterCount(entry.bytes.bytes.size())));
    }
    const std::uint32_t clusters = nextCluster;
    const std::size_t tableBytes = (4 * clusters + kClusterSize - 1) / kClusterSize * kClusterSize;

    TrackedBytes image;
    StructureWriter out(image, AllTracked(files));
    // Boot sector.
    out.Add({0xEB, 0x58, 0x90});
    out.Ascii("QANDOR  ");
    out.Half(static_cast<std::uint16_t>(kSectorSize));
    out.Add({static_cast<std::uint8_t>(kClusterSize / kSectorSize)});
    out.Half(static_cast<std::uint16_t>(kClusterSize / kSectorSize));  // reserved sectors: the boot cluster
    out.Add({1});                                                      // one table
    out.Add(std::vector<std::uint8_t>(0x24 - out.Offset(), 0));
    out.Cell(static_cast<std::uint32_t>(tableBytes / kSectorSize));  // sectors per table
    out.Cell(0);
    out.Cell(2);  // root directory cluster
    out.Add(std::vector<std::uint8_t>(0x52 - out.Offset(), 0));
    out.Ascii("FAT32   ");
    out.Add(std::vector<std::uint8_t>(kSectorSize - 2 - out.Offset(), 0));
    out.Add({0x55, 0xAA});
    out.PadTo(kClusterSize);

    // The cluster table: each cluster's next, or the end of its chain.
    constexpr std::uint32_t kEndOfChain = 0x0FFFFFFF;
    out.Cell(0x0FFFFFF8);
    out.Cell(kEndOfChain);
    out.Cell(kEndOfChain);  // the root directory
    for (std::size_t f = 0; f < entries.size(); ++f) {
        const std::uint32_t last = (f + 1 < entries.size() ? firstClusters[f + 1] : clusters) - 1;
        for (std::uint32_t c = firstClusters[f]; c < last; ++c) out.Cell(c + 1);
        out.Cell(kEndOfChain);
    }
    out.PadTo(kClusterSize);

    // Root directory.
    for (std::size_t f = 0; f < entries.size(); ++f) {
        out.Ascii(entries[f].name);
        out.Add({0x20, 0, 0, 0, 0, 0, 0, 0, 0});  // archive; times
        out.Half(static_cast<std::uint16_t>(firstClusters[f] >> 16));
        out.Half(0x6000);  // time
        out.Half(0x2C21);  // date
        out.Half(static_cast<std::uint16_t>(firstClusters[f]));
        out.Cell(static_cast<std::uint32_t>(entries[f].bytes.bytes.size()));
    }
    out.PadTo(kClusterSize);

    for (const ImageFile& entry : entries) {
        out.File(entry.bytes);
        if (image.bytes.size() % kClusterSize != 0 || entry.bytes.bytes.empty()) {
            out.Add(Slack(kClusterSize - image.bytes.size() % kClusterSize, random));
        }
    }
    return image;
}

}  // namespace qandor::samples
