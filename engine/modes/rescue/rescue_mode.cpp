// Rescue mode: format mode with a trace, the regions whose decoders stayed in bounds and
// wrote all the text standing in them, and sections of text recovered from the cells in
// the rest of the file, all in file order; each document of a file of several under a
// heading of its own; a text transfer's line-end conversion undone.
#include "rescue/rescue_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "buffers/zeroed_buffer.h"
#include "cells/bounded_input.h"
#include "cells/unit_writer.h"
#include "format/format_mode.h"
#include "rescue/cell_text.h"
#include "rescue/document_starts.h"
#include "rescue/transfer_damage.h"
#include "stop/stop.h"

namespace qandor {

namespace {

// The decoder of a found region stayed inside the input and stopped inside the region
// or on its end marker.
bool DecodedInBounds(const RegionTrace& region) {
    return region.found && !region.leftInput && region.stop >= region.start &&
           std::int64_t{region.stop} <= std::int64_t{region.regionEnd} + 8;
}

// A decoder that stayed in bounds decoded its region to the end when no more text stands
// in the region, in runs of cells, than it wrote: it skipped no run and did not stop early.
// The paragraphs the text decoder checked are counted without a second reading; their
// units are text units that it wrote into the text's section, so where they alone are as
// many as the text standing, its other units need not be counted.
bool DecodedWhole(const RegionTrace& region, bool text, std::span<const char16_t> output, const BoundedInput& input,
                  StopCheck& stop, const CheckedParagraphs& checked) {
    const std::int64_t standing =
        CountStandingRunText(input, region.start, std::max(region.stop, region.regionEnd), &stop, checked);
    if (text) {
        std::int64_t checkedUnits = 0;
        for (const CheckedParagraph& paragraph : checked) checkedUnits += paragraph.units;
        if (standing <= checkedUnits) return true;
    }
    const std::int64_t decoded = CountCellTextUnits(output.data() + region.textBegin,
                                                    static_cast<std::size_t>(region.sectionEnd - region.textBegin));
    return standing <= decoded;
}

// One piece of rescue mode's output, in file order: a kept region's section as format
// mode wrote it, or a stretch of the file to search for text cells.
struct Piece {
    std::int64_t begin = 0;  // file offsets [begin, end)
    std::int64_t end = 0;
    const RegionTrace* region = nullptr;  // a kept region; none for a stretch to search
    std::size_t index = 0;                // the kept region's place in the region table
    std::u16string section;               // the kept region's banner, heading and text
    std::vector<UnitRange> entries;       // the table's entries or the text boxes, from the section's start
};

// The kept regions with their sections (saved, as the output is written over), and the
// stretches of [from, to) that no kept region's decoder went through, in file order.
std::vector<Piece> PiecesInFileOrder(const FormatTrace& trace, const std::vector<const RegionTrace*>& kept,
                                     std::span<const char16_t> output, std::int64_t from, std::int64_t to) {
    std::vector<Piece> regions;
    for (const RegionTrace* region : kept) {
        Piece piece{region->start,
                    region->stop,
                    region,
                    static_cast<std::size_t>(region - trace.regions.data()),
                    std::u16string(output.data() + region->sectionBegin, output.data() + region->sectionEnd),
                    {}};
        if (const std::vector<UnitRange>* entries = trace.pieces(kRegionTable[piece.index].pieces)) {
            for (const UnitRange& entry : *entries) {
                piece.entries.push_back({entry.begin - region->sectionBegin, entry.end - region->sectionBegin});
            }
        }
        regions.push_back(std::move(piece));
    }
    std::stable_sort(regions.begin(), regions.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
    std::vector<Piece> pieces;
    for (Piece& region : regions) {
        if (region.begin > from) pieces.push_back({from, region.begin, nullptr, 0, {}, {}});
        from = std::max(from, region.end);
        pieces.push_back(std::move(region));
    }
    if (from < to) pieces.push_back({from, to, nullptr, 0, {}, {}});
    return pieces;
}

// What one run of rescue mode over a buffer gave besides its RescueRun: its units and how
// many regions it kept.
struct BufferTally {
    std::int32_t count = 0;
    std::size_t keptRegions = 0;
};

// One run over a buffer: where its steps read and write, and what they hand back.
struct BufferPass {
    std::span<char16_t> output;
    const BoundedInput& bounded;
    std::int32_t dataLength;
    StopCheck& stop;
    RescueRun& run;
    BufferTally& tally;
};

// Writes the output of rescue mode piece by piece: the kept sections, and the recovered
// text under kRecoveredHeading, a section opened at the first text found behind a kept
// section (or at the start) and going on until the next kept section.
class RescueWriter {
public:
    explicit RescueWriter(const BufferPass& pass)
        : output_(pass.output),
          writer_(pass.output),
          input_(pass.bounded),
          counts_(pass.run.counts),
          texts_(pass.run.texts),
          stop_(pass.stop),
          keptSections_(pass.run.keptSections) {}

    void PutKept(const Piece& piece) {
        CloseRecovered();
        const std::int32_t sectionBegin = writer_.count();
        writer_.Put(piece.section);
        const std::int32_t textBegin = sectionBegin + (piece.region->textBegin - piece.region->sectionBegin);
        if (writer_.count() > textBegin) texts_.push_back({textBegin, writer_.count()});
        KeptSection kept{piece.index, piece.region->start, piece.region->regionEnd, textBegin, {}};
        for (const UnitRange& entry : piece.entries) {
            kept.entries.push_back({sectionBegin + entry.begin, sectionBegin + entry.end});
        }
        keptSections_.push_back(std::move(kept));
        anyKept_ = true;
    }

    void Put(const std::vector<Piece>& pieces) {
        for (const Piece& piece : pieces) {
            if (piece.region != nullptr) {
                PutKept(piece);
            } else {
                PutRecovered(piece);
            }
        }
    }

    // The heading in front of a document's sections, in a file of several.
    void PutDocumentHeading(std::size_t number) {
        CloseRecovered();
        writer_.Put(kSectionBanner);
        writer_.Put(kDocumentHeadingPrefix);
        const std::string digits = std::to_string(number);
        for (const char digit : digits) writer_.Put(static_cast<char16_t>(digit));
        writer_.Put(kDocumentHeadingSuffix);
    }

    // The text found in the piece, behind the banner and heading when no recovered
    // section is open, else behind a line end when the text before it ended none. Each
    // goes out only with text behind it.
    void PutRecovered(const Piece& piece) {
        std::u16string_view lead;
        std::u16string openingLead;
        if (!open_) {
            openingLead.append(kSectionBanner).append(kRecoveredHeading);
            lead = openingLead;
        } else if (!textEndsLine_) {
            // Text from pieces apart from each other goes on separate lines.
            lead = u"\r\n";
        }
        if (PutBehind(lead, piece) == 0) return;
        counts_.recoveredUnits += pending_;
        pending_ = 0;
    }

    // Ends the output: the heading alone when nothing at all was kept or recovered.
    std::int32_t Finish() {
        CloseRecovered();
        if (!anyKept_ && counts_.recoveredUnits == 0) {
            writer_.Put(kSectionBanner);
            writer_.Put(kRecoveredHeading);
        }
        return writer_.count();
    }

    // The output filled up: what was written stays, as far as it came.
    std::int32_t Full() {
        counts_.recoveredUnits += pending_;
        CloseRecovered();
        return writer_.count();
    }

private:
    // Recovers the piece's text into the room behind `lead` and puts `lead` in front of
    // it when there is text; returns the units of text. Where `lead` itself does not fit,
    // the text is counted first, and the lead is put (and fills the output) only when
    // there is some.
    std::int64_t PutBehind(std::u16string_view lead, const Piece& piece) {
        const auto leadSize = static_cast<std::int32_t>(lead.size());
        if (writer_.room() < leadSize) {
            if (RecoverCellText(input_, piece.begin, piece.end, nullptr, &stop_) == 0) return 0;
            writer_.Put(lead);  // throws OutputFull
            return 0;
        }
        UnitWriter text(writer_.rest().subspan(static_cast<std::size_t>(leadSize)));
        try {
            RecoverCellText(input_, piece.begin, piece.end, &text, &stop_);
        } catch (const OutputFull&) {
            PlaceLead(lead, text.count());
            throw;
        }
        if (text.count() == 0) return 0;
        PlaceLead(lead, text.count());
        return text.count();
    }

    // Puts `lead` into the room left in front of `textUnits` units already written.
    void PlaceLead(std::u16string_view lead, std::int32_t textUnits) {
        // The heading that opens a section is no recovered text; a line end between
        // the texts of two pieces is.
        pending_ = open_ ? static_cast<std::int32_t>(lead.size()) + textUnits : textUnits;
        writer_.Put(lead);
        if (!open_) textBegin_ = writer_.count();
        open_ = true;
        writer_.Advance(textUnits);
        textEndsLine_ = textUnits > 0 && output_[static_cast<std::size_t>(writer_.count() - 1)] == u'\n';
    }

    void CloseRecovered() {
        if (open_ && writer_.count() > textBegin_) texts_.push_back({textBegin_, writer_.count()});
        open_ = false;
        pending_ = 0;
    }

    std::span<const char16_t> output_;
    UnitWriter writer_;
    const BoundedInput& input_;
    RescueCounts& counts_;
    TextStretches& texts_;
    StopCheck& stop_;
    std::vector<KeptSection>& keptSections_;
    bool anyKept_ = false;
    bool open_ = false;           // a recovered section is being written
    bool textEndsLine_ = false;   // the open section's text so far ends with a line end
    std::int32_t textBegin_ = 0;  // where the open section's text begins
    std::int32_t pending_ = 0;    // recovered units of the piece being written, not yet counted
};

// The regions of a format-mode run that rescue mode keeps as format mode wrote them: in
// bounds, and (unless the output filled up) decoded whole.
std::vector<const RegionTrace*> KeptRegions(const FormatTrace& trace, std::span<const char16_t> units,
                                            const BoundedInput& input, StopCheck& stop,
                                            const CheckedParagraphs& checked) {
    std::vector<const RegionTrace*> kept;
    for (const RegionTrace& region : trace.regions) {
        if (DecodedInBounds(region)) kept.push_back(&region);
    }
    // Format mode's units fill the buffer when it is full: nothing more would fit.
    if (!trace.outputFull) {
        std::erase_if(kept, [&](const RegionTrace* region) {
            return !DecodedWhole(*region, region == &trace.of(FormatRegion::Text), units, input, stop, checked);
        });
    }
    return kept;
}

std::int64_t RegionUnits(const std::vector<const RegionTrace*>& kept) {
    std::int64_t units = 0;
    for (const RegionTrace* region : kept) units += region->sectionEnd - region->textBegin;
    return units;
}

// Moves a trace of a run over the bytes from `begin` on to file offsets.
void ShiftTrace(FormatTrace& trace, CheckedParagraphs& checked, std::int32_t begin) {
    for (RegionTrace& region : trace.regions) {
        if (!region.found) continue;
        region.start += begin;
        region.regionEnd += begin;
        region.stop += begin;
    }
    for (CheckedParagraph& paragraph : checked) paragraph.start += begin;
}

// Whether the document in [from, to) is intact: all three of its regions kept, and no run
// of at least four text cells outside them (fewer stand by chance among the header's
// fields).
bool Intact(const std::vector<const RegionTrace*>& kept, const BoundedInput& bounded, std::int64_t from,
            std::int64_t to, StopCheck& stop) {
    if (kept.size() != std::size(FormatTrace{}.regions)) return false;
    std::vector<const RegionTrace*> inOrder = kept;
    std::stable_sort(inOrder.begin(), inOrder.end(),
                     [](const RegionTrace* a, const RegionTrace* b) { return a->start < b->start; });
    for (const RegionTrace* region : inOrder) {
        if (region->start > from && CountStandingRunText(bounded, from, region->start, &stop) > 0) return false;
        from = std::max<std::int64_t>(from, region->stop);
    }
    return from >= to || CountStandingRunText(bounded, from, to, &stop) == 0;
}

// The text cells of a file that holds one document: the pieces in file order. An intact
// document keeps format mode's units.
std::int32_t RescueOneDocument(const BufferPass& pass, const std::vector<const RegionTrace*>& kept,
                               std::int32_t formatCount) {
    pass.tally.keptRegions = kept.size();
    pass.run.counts.regionUnits = RegionUnits(kept);
    if (Intact(kept, pass.bounded, 0, pass.dataLength, pass.stop)) {
        AddRegionTexts(pass.run.trace, pass.run.texts);
        return formatCount;
    }
    RescueWriter writer(pass);
    try {
        writer.Put(PiecesInFileOrder(pass.run.trace, kept, pass.output, 0, pass.dataLength));
        return writer.Finish();
    } catch (const OutputFull&) {
        return writer.Full();
    }
}

// A file of several documents: each one's bytes decoded by format mode alone (into room
// of its own, touched only as far as it writes), its sections behind its heading.
std::int32_t RescueDocuments(const BufferPass& pass, std::span<const std::uint8_t> input,
                             const std::vector<std::int32_t>& starts, const StopToken& stopToken) {
    std::int32_t longest = 0;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::int32_t end = k + 1 < starts.size() ? starts[k + 1] : pass.dataLength;
        longest = std::max(longest, end - starts[k]);
    }
    const ZeroedBuffer<char16_t> room(RescueOutputRoom(static_cast<std::size_t>(longest)), BlockContents::Unset);
    const BoundedInput& bounded = pass.bounded;
    RescueWriter writer(pass);
    try {
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::int32_t begin = starts[k];
            const std::int32_t end = k + 1 < starts.size() ? starts[k + 1] : pass.dataLength;
            ScanState state;
            state.dataLength = end - begin;
            FormatTrace trace;
            CheckedParagraphs checked;
            const std::span<char16_t> units =
                room.span().first(RescueOutputRoom(static_cast<std::size_t>(end - begin)));
            ExtractFormatTraced(
                input.subspan(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin) + kInputSlack),
                state, units, trace, &stopToken, WithoutRegions::Nothing, &checked);
            ShiftTrace(trace, checked, begin);
            // A document whose format-mode run filled its room keeps no region: all of its
            // bytes are searched for text.
            std::vector<const RegionTrace*> kept;
            if (!trace.outputFull) kept = KeptRegions(trace, units, bounded, pass.stop, checked);
            pass.tally.keptRegions += kept.size();
            pass.run.counts.regionUnits += RegionUnits(kept);
            writer.PutDocumentHeading(k + 1);
            std::vector<Piece> pieces = PiecesInFileOrder(trace, kept, units, begin, end);
            if (Intact(kept, bounded, begin, end, pass.stop)) {
                // As format mode writes the document alone: its three sections in its order.
                std::erase_if(pieces, [](const Piece& piece) { return piece.region == nullptr; });
                std::stable_sort(pieces.begin(), pieces.end(),
                                 [](const Piece& a, const Piece& b) { return a.index < b.index; });
            }
            writer.Put(pieces);
        }
        return writer.Finish();
    } catch (const OutputFull&) {
        return writer.Full();
    }
}

// Rescue mode over one buffer of bytes as they stand, into `run` (emptied first).
BufferTally RescueBuffer(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                         RescueRun& run, const StopToken& stopToken) {
    run = {};
    BufferTally tally;
    StopCheck stop(stopToken);
    CheckedParagraphs checked;
    // About what the body text of a document of this size holds (a paragraph of a few
    // hundred bytes), so that the records seldom move as they grow.
    checked.reserve(static_cast<std::size_t>(std::max(state.dataLength, 0)) / 256);
    // Where no region is found, rescue mode writes all the text itself.
    const std::int32_t formatCount =
        ExtractFormatTraced(input, state, output, run.trace, &stopToken, WithoutRegions::Nothing, &checked);
    run.found = FoundRegions(run.trace);
    const std::int32_t dataLength = state.dataLength < 0 ? 0 : state.dataLength;
    if (input.size() < static_cast<std::size_t>(dataLength) + kInputSlack ||
        output.size() < 2 * static_cast<std::size_t>(dataLength)) {
        return tally;
    }
    stop.Now();
    const BoundedInput bounded(input.first(static_cast<std::size_t>(dataLength) + kInputSlack), nullptr, Reading::Bulk,
                               &stopToken);
    const FormatTrace& trace = run.trace;
    RescueCounts& counts = run.counts;
    if (trace.outputFull) {
        // Format mode filled the output: nothing more would fit.
        const std::vector<const RegionTrace*> kept = KeptRegions(trace, output, bounded, stop, checked);
        tally.keptRegions = kept.size();
        counts.regionUnits = RegionUnits(kept);
        counts.documents = 1;
        counts.textFound = true;
        AddRegionTexts(trace, run.texts);
        tally.count = formatCount;
        return tally;
    }
    // The regions format mode decoded whole; no other document lies inside them.
    const std::vector<const RegionTrace*> kept = KeptRegions(trace, output, bounded, stop, checked);
    std::vector<ByteSpan> decodedWhole;
    for (const RegionTrace* region : kept) decodedWhole.push_back({region->start, region->stop});
    std::sort(decodedWhole.begin(), decodedWhole.end(),
              [](const ByteSpan& a, const ByteSpan& b) { return a.begin < b.begin; });
    const std::vector<std::int32_t> starts =
        run.found.any() ? DocumentStarts(bounded, dataLength, decodedWhole) : std::vector<std::int32_t>{0};
    counts.documents = run.found.any() ? static_cast<std::int32_t>(starts.size()) : 0;
    const BufferPass pass{output, bounded, dataLength, stop, run, tally};
    tally.count = starts.size() == 1 ? RescueOneDocument(pass, kept, formatCount)
                                     : RescueDocuments(pass, input, starts, stopToken);
    counts.textFound = run.found.any() || counts.recoveredUnits > 0;
    return tally;
}

// Whether the run over the bytes undone gives what the run over the bytes as they stand
// does not: more regions kept, or as many and more text.
bool GivesMore(const BufferTally& undone, const RescueCounts& undoneCounts, const BufferTally& asIs,
               const RescueCounts& asIsCounts) {
    if (undone.keptRegions != asIs.keptRegions) return undone.keptRegions > asIs.keptRegions;
    return undoneCounts.regionUnits + undoneCounts.recoveredUnits > asIsCounts.regionUnits + asIsCounts.recoveredUnits;
}

// The file's bytes with one way of undoing a line-end conversion applied in place, and put
// back as they stood before the next way, and whenever the run leaves (a stop included):
// the undoings are exact where the line ends allow them, so that no copy of the file is
// needed.
class UndoneInPlace {
public:
    UndoneInPlace(std::span<std::uint8_t> input, std::size_t dataLength) : input_(input), dataLength_(dataLength) {}
    UndoneInPlace(const UndoneInPlace&) = delete;
    UndoneInPlace& operator=(const UndoneInPlace&) = delete;
    ~UndoneInPlace() { PutBack(); }

    // The bytes with `way` undone (0: the 0D of each 0D 0A dropped, 1: its 0A), followed
    // by kInputSlack zero bytes.
    std::span<const std::uint8_t> Undo(int way) {
        PutBack();
        const std::span<const std::uint8_t> bytes = input_.first(dataLength_);
        length_ =
            way == 0 ? DropReturnBeforeLineFeed(bytes, input_.data()) : DropLineFeedAfterReturn(bytes, input_.data());
        way_ = way;
        std::fill_n(input_.data() + length_, kInputSlack, std::uint8_t{0});
        return input_.first(length_ + kInputSlack);
    }

    std::size_t length() const { return length_; }

    void PutBack() {
        if (way_ == 0) PutBackReturnBeforeLineFeed(input_.data(), length_, dataLength_);
        if (way_ == 1) PutBackLineFeedAfterReturn(input_.data(), length_, dataLength_);
        way_ = -1;
    }

private:
    std::span<std::uint8_t> input_;
    std::size_t dataLength_;
    std::size_t length_ = 0;
    int way_ = -1;
};

}  // namespace

std::int32_t ExtractRescue(std::span<std::uint8_t> input, ScanState& state, std::span<char16_t> output, RescueRun& run,
                           StopToken stop) {
    const ScanState given = state;
    BufferTally tally = RescueBuffer(input, state, output, run, stop);
    const std::int32_t dataLength = given.dataLength < 0 ? 0 : given.dataLength;
    if (input.size() < static_cast<std::size_t>(dataLength) + kInputSlack) return tally.count;
    const std::span<const std::uint8_t> bytes = input.first(static_cast<std::size_t>(dataLength));

    const LineEndShape lineEnds = LineEndsOf(bytes, &stop);
    if (lineEnds.everyLineFeedBehindReturn || lineEnds.everyReturnBeforeLineFeed) {
        // Each way of undoing the conversion that the line ends allow, run in turn; the
        // one that gives most is run again last where it was not the last run.
        UndoneInPlace undone(input, static_cast<std::size_t>(dataLength));
        BufferTally best = tally;
        RescueCounts bestCounts = run.counts;
        int bestWay = -1;
        int lastWay = -1;
        RescueRun last;
        for (int way = 0; way < 2; ++way) {
            if (way == 0 ? !lineEnds.everyLineFeedBehindReturn : !lineEnds.everyReturnBeforeLineFeed) continue;
            const std::span<const std::uint8_t> undoneBytes = undone.Undo(way);
            ScanState undoneState;
            undoneState.dataLength = static_cast<std::int32_t>(undone.length());
            const BufferTally undoneTally = RescueBuffer(undoneBytes, undoneState, output, last, stop);
            lastWay = way;
            if (GivesMore(undoneTally, last.counts, best, bestCounts)) {
                best = undoneTally;
                bestCounts = last.counts;
                bestWay = way;
                state = undoneState;
            }
        }
        if (lastWay != bestWay) {
            // Run the best again: its output was written over.
            ScanState again = given;
            std::span<const std::uint8_t> source = input;
            if (bestWay >= 0) {
                source = undone.Undo(bestWay);
                again.dataLength = static_cast<std::int32_t>(undone.length());
            } else {
                undone.PutBack();
            }
            best = RescueBuffer(source, again, output, run, stop);
            state = again;
        } else {
            run = std::move(last);
        }
        if (bestWay >= 0) run.counts.transfer = TransferNote::LineEndsUndone;
        return best.count;
    }
    // Only a file in which some region stands is named: the ASCII cells and markers outlive
    // these transfers, and a plain text file is no document that went through one.
    if (run.found.any()) {
        if (HoldsSevenBitsOnly(bytes)) {
            run.counts.transfer = TransferNote::SevenBit;
        } else if (IsUtf8WithHighBytes(bytes)) {
            run.counts.transfer = TransferNote::ReencodedUtf8;
        }
    }
    return tally.count;
}

}  // namespace qandor
