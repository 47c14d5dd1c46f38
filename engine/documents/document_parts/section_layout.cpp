#include "document_parts/section_layout.h"

#include <algorithm>

#include "text/menksoft_to_unicode.h"

namespace qandor {

namespace {

// Units converted at a time, as the text target converts them.
constexpr std::size_t kConversionPieceUnits = 64 * 1024;

std::u16string_view Slice(std::u16string_view units, UnitRange range) {
    const auto size = static_cast<std::int64_t>(units.size());
    const std::int64_t begin = std::clamp<std::int64_t>(range.begin, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(range.end, begin, size);
    return units.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// Thrown between pieces once the gate asks for a stop; LayOutSections ends there.
struct LayoutStopped {};

bool IsBlank(char16_t unit) { return unit == u'\n' || unit == u'\r' || unit == u' '; }

// Splits converted text into paragraphs at each CR LF, also where a piece of the
// conversion ends between the two.
class ParagraphSplitter {
public:
    explicit ParagraphSplitter(LayoutWriter& writer) : writer_(writer) {}

    void Add(std::u16string_view text) {
        std::size_t begin = 0;
        if (pendingCr_ && !text.empty()) {
            pendingCr_ = false;
            if (text.front() == u'\n') {
                EndParagraph();
                begin = 1;
            } else {
                Text(u"\r");
            }
        }
        while (begin < text.size()) {
            const std::size_t cr = text.find(u'\r', begin);
            if (cr == std::u16string_view::npos) {
                Text(text.substr(begin));
                return;
            }
            Text(text.substr(begin, cr - begin));
            if (cr + 1 == text.size()) {
                pendingCr_ = true;
                return;
            }
            if (text[cr + 1] == u'\n') {
                EndParagraph();
                begin = cr + 2;
            } else {
                Text(u"\r");
                begin = cr + 1;
            }
        }
    }

    // Ends the block: a paragraph still open is closed. True when any paragraph was written.
    bool Finish() {
        if (pendingCr_) Text(u"\r");
        pendingCr_ = false;
        if (open_) EndParagraph();
        return wrote_;
    }

private:
    void Open() {
        if (!open_) writer_.BeginParagraph();
        open_ = true;
        wrote_ = true;
    }
    void Text(std::u16string_view text) {
        if (text.empty()) return;
        Open();
        writer_.ParagraphText(text);
    }
    void EndParagraph() {
        Open();
        writer_.EndParagraph();
        open_ = false;
    }

    LayoutWriter& writer_;
    bool open_ = false;
    bool wrote_ = false;
    bool pendingCr_ = false;
};

// Converts text[begin, end) of a section's text a piece at a time, each piece ending
// where the conversion allows a cut, and hands the paragraphs to `writer`. Returns
// whether any paragraph was written.
bool WriteParagraphs(std::u16string_view text, std::size_t begin, std::size_t end, LayoutWriter& writer,
                     std::int64_t& converted, const PieceGate& gate) {
    ParagraphSplitter splitter(writer);
    while (begin < end) {
        if (gate.Stopped()) throw LayoutStopped{};
        const std::size_t cut = std::min(end, NextMenksoftCut(text, std::min(end, begin + kConversionPieceUnits)));
        MenksoftConversion piece = ConvertMenksoftToUnicodeCounted(text.substr(begin, cut - begin));
        converted += static_cast<std::int64_t>(piece.glyphsConverted);
        splitter.Add(piece.text);
        writer.PieceDone();
        begin = cut;
    }
    return splitter.Finish();
}

void WriteCell(std::u16string_view text, std::size_t begin, std::size_t end, LayoutWriter& writer,
               std::int64_t& converted, const PieceGate& gate) {
    writer.BeginCell();
    if (!WriteParagraphs(text, begin, end, writer, converted, gate)) {
        writer.BeginParagraph();
        writer.EndParagraph();
    }
    writer.EndCell();
}

bool HoldsText(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t unit) { return !IsBlank(unit); });
}

// The table region: one row for each entry; text boxes: one framed block for each. Any
// text between the entries stands as paragraphs between tables.
void LayOutEntries(std::u16string_view units, const Section& section, TableRole role, LayoutWriter& writer,
                   std::int64_t& converted, const PieceGate& gate) {
    const std::u16string_view text = Slice(units, section.text);
    const auto offset = [&](std::int32_t at) {
        return static_cast<std::size_t>(
            std::clamp<std::int64_t>(std::int64_t{at} - section.text.begin, 0, static_cast<std::int64_t>(text.size())));
    };
    std::size_t position = 0;
    bool tableOpen = false;
    for (const UnitRange& entry : section.entries) {
        const std::size_t begin = std::max(position, offset(entry.begin));
        const std::size_t end = std::max(begin, offset(entry.end));
        if (HoldsText(text.substr(position, begin - position))) {
            if (tableOpen) writer.EndTable();
            tableOpen = false;
            WriteParagraphs(text, position, begin, writer, converted, gate);
        }
        if (!tableOpen) writer.BeginTable(role);
        tableOpen = true;
        WriteCell(text, begin, end, writer, converted, gate);
        if (role == TableRole::TextBox) {
            writer.EndTable();
            tableOpen = false;
        }
        position = end;
    }
    if (tableOpen) writer.EndTable();
    if (HoldsText(text.substr(position))) WriteParagraphs(text, position, text.size(), writer, converted, gate);
}

// The blocks in the document's order (see LayOutSections).
void LayOutInOrder(std::u16string_view units, std::span<const Section> sections, std::u16string_view recoveredHeading,
                   LayoutWriter& writer, std::int64_t& converted, const PieceGate& gate) {
    // The text boxes first, each a frame of its own, beside the body that follows.
    for (const Section& section : sections) {
        if (section.kind != SectionKind::TextBox) continue;
        const std::u16string_view text = Slice(units, section.text);
        if (!section.entries.empty()) {
            LayOutEntries(units, section, TableRole::TextBox, writer, converted, gate);
        } else if (HoldsText(text)) {
            writer.BeginTable(TableRole::TextBox);
            WriteCell(text, 0, text.size(), writer, converted, gate);
            writer.EndTable();
        }
    }
    // The document's own text where it stood: the table, the body (or the bytes or
    // character run when no region was found).
    for (const Section& section : sections) {
        if (section.kind == SectionKind::TextBox || section.kind == SectionKind::Recovered) continue;
        const std::u16string_view text = Slice(units, section.text);
        if (section.kind == SectionKind::Table && !section.entries.empty()) {
            LayOutEntries(units, section, TableRole::Entries, writer, converted, gate);
        } else {
            WriteParagraphs(text, 0, text.size(), writer, converted, gate);
        }
    }
    // What was recovered outside the document's structure last, under one heading.
    bool headed = false;
    for (const Section& section : sections) {
        if (section.kind != SectionKind::Recovered) continue;
        const std::u16string_view text = Slice(units, section.text);
        if (!HoldsText(text)) continue;
        if (!headed && !recoveredHeading.empty()) writer.Heading(recoveredHeading);
        headed = true;
        WriteParagraphs(text, 0, text.size(), writer, converted, gate);
    }
}

}  // namespace

std::optional<std::int64_t> LayOutSections(std::u16string_view units, std::span<const Section> sections,
                                           std::u16string_view recoveredHeading, LayoutWriter& writer,
                                           const PieceGate& gate) {
    std::int64_t converted = 0;
    try {
        LayOutInOrder(units, sections, recoveredHeading, writer, converted, gate);
    } catch (const LayoutStopped&) {
        return std::nullopt;
    }
    return converted;
}

}  // namespace qandor
