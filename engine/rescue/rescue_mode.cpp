// Rescue mode: format mode with a trace, the regions whose decoders stayed in bounds and
// wrote all the text standing in them, and sections of text recovered from the cells in
// the rest of the document, all in file order.
#include "rescue/rescue_mode.h"

#include <algorithm>
#include <string>
#include <vector>

#include "format/bounded_input.h"
#include "format/format_mode.h"
#include "format/unit_writer.h"
#include "rescue/cell_text.h"
#include "rescue/stop_check.h"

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
bool DecodedWhole(const RegionTrace& region, std::span<const char16_t> output, const BoundedInput& input,
                  StopCheck& stop) {
    const std::int64_t decoded = CountCellTextUnits(output.data() + region.textBegin,
                                                    static_cast<std::size_t>(region.sectionEnd - region.textBegin));
    const std::int64_t standing =
        CountStandingRunText(input, region.start, std::max(region.stop, region.regionEnd), &stop);
    return standing <= decoded;
}

// One piece of rescue mode's output, in file order: a kept region's section as format
// mode wrote it, or a stretch of the document to search for text cells.
struct Piece {
    std::int64_t begin = 0;  // file offsets [begin, end)
    std::int64_t end = 0;
    const RegionTrace* region = nullptr;  // a kept region; none for a stretch to search
    std::u16string section;               // the kept region's banner, heading and text
};

// The kept regions with their sections (saved, as the output is written over), and the
// stretches of [0, dataLength) that no kept region's decoder went through, in file order.
std::vector<Piece> PiecesInFileOrder(const std::vector<const RegionTrace*>& kept, std::span<const char16_t> output,
                                     std::int64_t dataLength) {
    std::vector<Piece> regions;
    for (const RegionTrace* region : kept) {
        regions.push_back({region->start, region->stop, region,
                           std::u16string(output.data() + region->sectionBegin, output.data() + region->sectionEnd)});
    }
    std::stable_sort(regions.begin(), regions.end(), [](const Piece& a, const Piece& b) { return a.begin < b.begin; });
    std::vector<Piece> pieces;
    std::int64_t from = 0;
    for (Piece& region : regions) {
        if (region.begin > from) pieces.push_back({from, region.begin, nullptr, {}});
        from = std::max(from, region.end);
        pieces.push_back(std::move(region));
    }
    if (from < dataLength) pieces.push_back({from, dataLength, nullptr, {}});
    return pieces;
}

// Writes the output of rescue mode piece by piece: the kept sections, and the recovered
// text under kRecoveredHeading, a section opened at the first text found behind a kept
// section (or at the start) and going on until the next kept section.
class RescueWriter {
public:
    RescueWriter(std::span<char16_t> output, const BoundedInput& input, RescueCounts& counts, TextStretches& texts,
                 StopCheck& stop)
        : output_(output), writer_(output), input_(input), counts_(counts), texts_(texts), stop_(stop) {}

    void PutKept(const Piece& piece) {
        CloseRecovered();
        const std::int32_t sectionBegin = writer_.count();
        writer_.Put(piece.section);
        const std::int32_t textBegin = sectionBegin + (piece.region->textBegin - piece.region->sectionBegin);
        if (writer_.count() > textBegin) texts_.push_back({textBegin, writer_.count()});
        anyKept_ = true;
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
    bool anyKept_ = false;
    bool open_ = false;           // a recovered section is being written
    bool textEndsLine_ = false;   // the open section's text so far ends with a line end
    std::int32_t textBegin_ = 0;  // where the open section's text begins
    std::int32_t pending_ = 0;    // recovered units of the piece being written, not yet counted
};

}  // namespace

std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts, TextStretches& texts,
                           const StopToken& stopToken, FormatTrace& trace) {
    counts = {};
    texts.clear();
    trace = {};
    StopCheck stop(stopToken);
    std::int32_t formatCount = 0;
    try {
        // Where no region is found, rescue mode writes all the text itself.
        formatCount = ExtractFormatTraced(input, state, output, trace, &stopToken, WithoutRegions::Nothing);
    } catch (const StopAsked&) {
        return 0;
    }
    found = FoundRegions(trace);
    const std::int32_t dataLength = state.dataLength < 0 ? 0 : state.dataLength;
    if (input.size() < static_cast<std::size_t>(dataLength) + kInputSlack ||
        output.size() < 2 * static_cast<std::size_t>(dataLength)) {
        return 0;
    }
    try {
        stop.Now();
        std::vector<const RegionTrace*> kept;
        for (const RegionTrace& region : trace.regions) {
            if (DecodedInBounds(region)) kept.push_back(&region);
        }
        const BoundedInput bounded(input.first(static_cast<std::size_t>(dataLength) + kInputSlack));
        // Format mode's units fill the buffer when it is full: nothing more would fit.
        if (!trace.outputFull) {
            std::erase_if(kept,
                          [&](const RegionTrace* region) { return !DecodedWhole(*region, output, bounded, stop); });
        }
        for (const RegionTrace* region : kept) counts.regionUnits += region->sectionEnd - region->textBegin;
        if (trace.outputFull || kept.size() == std::size(trace.regions)) {
            AddRegionTexts(trace, texts);
            return formatCount;
        }

        RescueWriter writer(output.first(2 * static_cast<std::size_t>(dataLength)), bounded, counts, texts, stop);
        try {
            for (const Piece& piece : PiecesInFileOrder(kept, output, dataLength)) {
                if (piece.region != nullptr) {
                    writer.PutKept(piece);
                } else {
                    writer.PutRecovered(piece);
                }
            }
            return writer.Finish();
        } catch (const OutputFull&) {
            return writer.Full();
        }
    } catch (const RescueStopped&) {
        return 0;
    }
}

std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts, TextStretches& texts,
                           const StopToken& stopToken) {
    FormatTrace trace;
    return ExtractRescue(input, state, output, found, counts, texts, stopToken, trace);
}

std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts, TextStretches& texts) {
    return ExtractRescue(input, state, output, found, counts, texts, StopToken{});
}

std::int32_t ExtractRescue(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found, RescueCounts& counts) {
    TextStretches unused;
    return ExtractRescue(input, state, output, found, counts, unused, StopToken{});
}

}  // namespace qandor
