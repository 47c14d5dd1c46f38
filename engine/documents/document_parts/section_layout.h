// The extracted document's sections as the blocks an editable document holds, the same
// for every format: the text as paragraphs (one at each CR LF), the table region's
// entries as the rows of a table, each text box as a framed block. The text comes
// converted to Unicode Mongolian as --unicode converts it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "qandor/document.h"
#include "qandor/document_parts.h"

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
    // After each piece of conversion: where a writer hands on what it made so far.
    virtual void PieceDone() {}
};

// Hands a part's bytes on to the gate's madeSoFar as they grow, a stretch at a time.
class PartStreamer {
public:
    PartStreamer(const std::string& out, const PieceGate& gate) : out_(out), gate_(gate) {}
    void HandOn() {
        if (!gate_.madeSoFar || out_.size() - given_ < kStreamedStretch) return;
        gate_.madeSoFar(std::string_view(out_).substr(given_));
        given_ = out_.size();
    }
    std::size_t given() const { return given_; }

private:
    const std::string& out_;
    const PieceGate& gate_;
    std::size_t given_ = 0;
};

// Lays the sections out through `writer`, as the document stands: the text boxes first,
// each a framed block of its own (one for each box, in order); then the table and the
// body text in their order; last, under `recoveredHeading` (written once, when any
// recovered section holds text), the text recovered outside the regions. The tool's
// banners and headings in `units` are left out. Returns the Menksoft glyph units
// converted. `keepGoing` is asked after each piece of conversion; once it says no, the
// layout ends where it is and LayOutSections returns nothing.
std::optional<std::int64_t> LayOutSections(std::u16string_view units, std::span<const Section> sections,
                                           std::u16string_view recoveredHeading, LayoutWriter& writer,
                                           const PieceGate& gate = {});

}  // namespace qandor
