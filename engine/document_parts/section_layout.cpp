/*
 * Walks the sections in order and turns each into calls on a LayoutWriter: first the heading, then
 * tables, framed blocks or plain paragraphs, depending on the section's kind and entries. Body
 * text is converted from Menksoft in pieces, and a splitter that lives as long as the block turns
 * the pieces into paragraphs, so a piece may end anywhere in a line. Ranges are clamped before
 * use, and the count of converted glyphs is summed through a reference passed down to the
 * conversion.
 */
#include "document_parts/section_layout.h"

#include <algorithm>

#include "text/menksoft_to_unicode.h"

namespace qandor {

namespace {

// Units converted at a time, as the text target converts them.
constexpr std::size_t kConversionPieceUnits = 64 * 1024;

// Clamping lets damaged ranges through without an exception: on 4 units, {-3, 9} gives all four,
// and a range whose end lies before its begin gives an empty view.
std::u16string_view Slice(std::u16string_view units, UnitRange range) {
    const auto size = static_cast<std::int64_t>(units.size());
    const std::int64_t begin = std::clamp<std::int64_t>(range.begin, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(range.end, begin, size);
    return units.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// Tab is not blank here, so a text of tabs alone still counts as text.
bool IsBlank(char16_t unit) { return unit == u'\n' || unit == u'\r' || unit == u' '; }

// Splits converted text into paragraphs at each CR LF, also where a piece of the
// conversion ends between the two.
class ParagraphSplitter {
public:
    explicit ParagraphSplitter(LayoutWriter& writer) : writer_(writer) {}

    // With "ab\r" and then "\ncd", the first call writes ab and holds the CR back; the second sees
    // the LF, ends the paragraph and starts the next with cd.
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
            // The next piece decides whether this CR belongs to a CR LF, so it is not written yet.
            if (cr + 1 == text.size()) {
                pendingCr_ = true;
                return;
            }
            if (text[cr + 1] == u'\n') {
                EndParagraph();
                begin = cr + 2;
            } else {
                // Only the CR is consumed, so in "\r\r\n" the second CR is still found as the
                // start of a line end.
                Text(u"\r");
                begin = cr + 1;
            }
        }
    }

    // Ends the block: a paragraph still open is closed. True when any paragraph was written.
    bool Finish() {
        // No LF can follow any more, so a CR held back is written as text.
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
    // Opens first, so that an empty line becomes an empty paragraph: "a\r\n\r\nb" gives three. A
    // CR LF at the very end adds none, because nothing reopens after it.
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
                     std::int64_t& converted) {
    ParagraphSplitter splitter(writer);
    while (begin < end) {
        // The cut is sought from 65,536 units on, or from the end if that is nearer, and never
        // passes `end`, so a cell does not take text from its neighbour.
        const std::size_t cut = std::min(end, NextMenksoftCut(text, std::min(end, begin + kConversionPieceUnits)));
        MenksoftConversion piece = ConvertMenksoftToUnicodeCounted(text.substr(begin, cut - begin));
        converted += static_cast<std::int64_t>(piece.glyphsConverted);
        splitter.Add(piece.text);
        begin = cut;
    }
    return splitter.Finish();
}

void WriteCell(std::u16string_view text, std::size_t begin, std::size_t end, LayoutWriter& writer,
               std::int64_t& converted) {
    writer.BeginCell();
    // An empty entry writes no paragraph, yet a cell must hold one.
    if (!WriteParagraphs(text, begin, end, writer, converted)) {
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
                   std::int64_t& converted) {
    const std::u16string_view text = Slice(units, section.text);
    // Entries count in document units, the text view from its own start: with the section text at
    // 100, an entry at 120 gives 20.
    const auto offset = [&](std::int32_t at) {
        return static_cast<std::size_t>(
            std::clamp<std::int64_t>(std::int64_t{at} - section.text.begin, 0, static_cast<std::int64_t>(text.size())));
    };
    std::size_t position = 0;
    bool tableOpen = false;
    for (const UnitRange& entry : section.entries) {
        // Starting no earlier than `position` keeps overlapping entries from writing a unit twice:
        // after 0 to 10, an entry 5 to 15 yields only 10 to 15.
        const std::size_t begin = std::max(position, offset(entry.begin));
        const std::size_t end = std::max(begin, offset(entry.end));
        // Real text in a gap closes the table, and the next entry opens a new one. A gap of blanks
        // is dropped, so the rows stay in one table.
        if (HoldsText(text.substr(position, begin - position))) {
            if (tableOpen) writer.EndTable();
            tableOpen = false;
            WriteParagraphs(text, position, begin, writer, converted);
        }
        if (!tableOpen) writer.BeginTable(role);
        tableOpen = true;
        WriteCell(text, begin, end, writer, converted);
        if (role == TableRole::TextBox) {
            writer.EndTable();
            tableOpen = false;
        }
        position = end;
    }
    if (tableOpen) writer.EndTable();
    if (HoldsText(text.substr(position))) WriteParagraphs(text, position, text.size(), writer, converted);
}

}  // namespace

std::u16string_view SectionHeading(std::u16string_view units, const Section& section) {
    // The max makes the range empty when the text starts before the section does.
    std::u16string_view heading =
        Slice(units, {section.whole.begin, std::max(section.whole.begin, section.text.begin)});
    // Drop the banner: every line made of "=" alone.
    for (;;) {
        while (!heading.empty() && IsBlank(heading.front())) heading.remove_prefix(1);
        // Without a further LF, find returns npos and the line runs to the end.
        const std::size_t lineEnd = std::min(heading.find(u'\n'), heading.size());
        const std::u16string_view line = heading.substr(0, lineEnd);
        if (line.empty() || line.find_first_not_of(u'=') != std::u16string_view::npos) break;
        // The LF is left behind for the blank-skipping loop to take on the next round.
        heading.remove_prefix(lineEnd);
    }
    while (!heading.empty() && IsBlank(heading.back())) heading.remove_suffix(1);
    return heading;
}

std::int64_t LayOutSections(std::u16string_view units, std::span<const Section> sections, LayoutWriter& writer) {
    std::int64_t converted = 0;
    for (const Section& section : sections) {
        const std::u16string_view heading = SectionHeading(units, section);
        if (!heading.empty()) writer.Heading(heading);
        const std::u16string_view text = Slice(units, section.text);
        // A table section without entries falls through to plain paragraphs; a text box without
        // entries still gets its frame, provided it holds more than blanks.
        if ((section.kind == SectionKind::Table || section.kind == SectionKind::TextBox) && !section.entries.empty()) {
            LayOutEntries(units, section, section.kind == SectionKind::Table ? TableRole::Entries : TableRole::TextBox,
                          writer, converted);
        } else if (section.kind == SectionKind::TextBox && HoldsText(text)) {
            writer.BeginTable(TableRole::TextBox);
            WriteCell(text, 0, text.size(), writer, converted);
            writer.EndTable();
        } else {
            WriteParagraphs(text, 0, text.size(), writer, converted);
        }
    }
    return converted;
}

}  // namespace qandor
