// The one call over a document's bytes: the buffers the modes need, the mode run over
// them, and its output cut into sections.
#include <cstring>
#include <memory>
#include <new>

#include "buffers/zeroed_buffer.h"
#include "document/document_sections.h"
#include "format/format_mode.h"
#include "modes.h"
#include "qandor/source_buffer.h"
#include "rescue/rescue_mode.h"

namespace qandor {

namespace {

std::int32_t CheckedLength(std::int64_t length) {
    // The output buffer's 4 x dataLength bytes must fit a 32-bit size.
    if (length < 0 || length >= kMaxSourceLength) throw std::bad_alloc();
    return static_cast<std::int32_t>(length);
}

ScanState FreshState(std::int32_t length) {
    ScanState state;
    state.dataLength = length;
    return state;
}

}  // namespace

SourceBuffer::SourceBuffer(std::int64_t length) : length_(CheckedLength(length)) {
    auto block = std::make_shared<ZeroedBuffer<std::uint8_t>>(static_cast<std::size_t>(length_) + kInputSlack);
    bytes_ = block->span().data();
    readable_ = block->span().size();
    storage_ = std::move(block);
}

ExtractedDocument ExtractDocument(SourceBuffer source, ExtractionMode mode, StopToken stop) {
    ExtractedDocument document;
    const std::int32_t length = source.length();
    document.sourceLength = length;
    if (mode == ExtractionMode::None) return document;
    if (stop.requested()) {
        document.stopped = true;
        return document;
    }

    // Every mode reads its output only where it wrote it: the room is not cleared.
    // Rescue mode also has room for its banners and headings over a source of a few bytes.
    const bool rescues = mode == ExtractionMode::Rescue || mode == ExtractionMode::Auto;
    const std::size_t roomUnits =
        rescues ? RescueOutputRoom(static_cast<std::size_t>(length)) : 2 * static_cast<std::size_t>(length);
    auto output = std::make_shared<ZeroedBuffer<char16_t>>(roomUnits, BlockContents::Unset);
    const std::span<char16_t> room = output->span();
    const std::span<const std::uint8_t> input = source.input();
    ScanState state = FreshState(length);
    std::int32_t count = 0;
    const auto units = [&] { return std::u16string_view(room.data(), static_cast<std::size_t>(count)); };

    switch (mode) {
        case ExtractionMode::Format:
        case ExtractionMode::FormatThenCharRange: {
            FormatTrace trace;
            count = ExtractFormatTraced(input, state, room, trace);
            document.mode = ModeUsed::Format;
            document.regions = FoundRegions(trace);
            document.sections = FormatSections(trace, count, length);
            if (mode == ExtractionMode::FormatThenCharRange) {
                // Character-range mode on the read position format mode left, over its units.
                count = ExtractCharRange(input, state, room);
                document.mode = ModeUsed::CharRange;
                document.sections = WholeSection(SectionKind::CharacterRange, count, length);
            }
            break;
        }
        case ExtractionMode::CharRange:
            count = ExtractCharRange(input, state, room);
            document.mode = ModeUsed::CharRange;
            document.sections = WholeSection(SectionKind::CharacterRange, count, length);
            break;
        case ExtractionMode::Auto:
        case ExtractionMode::Rescue: {
            // Rescue mode's own format-mode run tells where the regions lie in the source
            // and where the table's entries lie in its text.
            RescueRun run;
            try {
                // The source buffer is the call's own: rescue mode may undo a line-end
                // conversion in it (and puts its bytes back).
                const std::span<std::uint8_t> own(source.data().data(), input.size());
                count = ExtractRescue(own, state, room, run, stop);
            } catch (const StopAsked&) {
                // Rescue mode stopped part of the way: what it wrote is discarded.
                document.stopped = true;
                return document;
            }
            document.mode = ModeUsed::Rescue;
            document.regions = run.found;
            document.rescue = run.counts;
            document.sections = HeadedSections(units(), run.texts, run.trace, length);
            // Several documents: the regions' sections are each document's, not the trace's.
            if (run.counts.documents > 1) SetKeptSources(document.sections, run.keptSections, length);
            break;
        }
        case ExtractionMode::None: break;
    }
    document.units = units();
    document.storage = std::shared_ptr<const void>(output, room.data());
    return document;
}

ExtractedDocument ExtractDocument(std::span<const std::uint8_t> bytes, ExtractionMode mode, StopToken stop) {
    SourceBuffer source(static_cast<std::int64_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(source.data().data(), bytes.data(), bytes.size());
    return ExtractDocument(std::move(source), mode, stop);
}

}  // namespace qandor
