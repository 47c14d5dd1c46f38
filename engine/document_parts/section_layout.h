// The rescued document's sections as the blocks an editable document holds, the same
// for every format: each section's heading as a heading, its text as paragraphs (one
// at each CR LF), the table region's entries as the rows of a table, a text box as a
// framed block. The text comes converted to Unicode Mongolian as --unicode converts it;
// the headings as they stand.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "qandor/document.h"

namespace qandor {

// How a table is drawn: the table region's entries, or the one cell around a text box.
enum class TableRole { Entries, TextBox };

// What a format writes for each block, called in document order. Paragraph text comes
// in pieces, with no CR LF in them; a lone CR or LF, tab and space may be among them.
class LayoutWriter {
public:
    virtual ~LayoutWriter() = default;
    virtual void Heading(std::u16string_view text) = 0;
    virtual void BeginParagraph() = 0;
    virtual void ParagraphText(std::u16string_view text) = 0;
    virtual void EndParagraph() = 0;
    virtual void BeginTable(TableRole role) = 0;
    // A row of one cell; a cell holds at least one paragraph.
    virtual void BeginCell() = 0;
    virtual void EndCell() = 0;
    virtual void EndTable() = 0;
};

// The heading line of a section: its units before the text, without the banner line of
// "=" and the line ends and spaces around it. Empty for a section without a heading.
std::u16string_view SectionHeading(std::u16string_view units, const Section& section);

// Lays the sections out through `writer`; returns the Menksoft glyph units converted.
std::int64_t LayOutSections(std::u16string_view units, std::span<const Section> sections, LayoutWriter& writer);

}  // namespace qandor
