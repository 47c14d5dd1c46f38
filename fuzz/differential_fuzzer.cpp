// The job's routines against the plain reference routines on arbitrary bytes. The
// engine's one call must give the reference's units in format and character-range mode
// (its output room is not cleared: a unit a mode did not write would show). Both
// modes must give the same output count, the same output buffer (units behind the
// count untouched alike) and the same ScanState; each region's locator and decoder,
// given output room chosen from the input's first bytes, must write the same units,
// leave the same ScanState and stop the same way. Rescue mode's search of text cells
// must write the same units, count the same and fill the same room at the same unit as
// the plain recogniser, over a range chosen from the input's first bytes; counting sure
// runs with the paragraphs the text decoder checked, it must count what the plain
// recogniser counts over that range and over the text region. Any difference aborts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/format_mode.h"
#include "qandor/document.h"
#include "reference/reference.h"
#include "rescue/cell_text.h"

using namespace qandor;

namespace {

using Mode = std::int32_t (*)(std::span<const std::uint8_t>, ScanState&, std::span<char16_t>);

constexpr char16_t kUntouched = 0xBEEF;

bool SameState(const ScanState& a, const ScanState& b) {
    return a.dataLength == b.dataLength && a.cursor == b.cursor && a.position == b.position &&
           a.regionEnd == b.regionEnd;
}

void CompareModes(Mode fast, Mode plain, const std::vector<std::uint8_t>& input, std::int32_t dataLength) {
    std::u16string fastOutput(2 * static_cast<std::size_t>(dataLength), kUntouched);
    std::u16string plainOutput = fastOutput;
    ScanState fastState, plainState;
    fastState.dataLength = plainState.dataLength = dataLength;
    const std::int32_t fastCount = fast(input, fastState, {fastOutput.data(), fastOutput.size()});
    const std::int32_t plainCount = plain(input, plainState, {plainOutput.data(), plainOutput.size()});
    if (fastCount != plainCount || fastOutput != plainOutput || !SameState(fastState, plainState)) std::abort();
}

void CompareCall(ExtractionMode mode, Mode plain, const std::vector<std::uint8_t>& input, std::int32_t dataLength) {
    std::u16string plainOutput(2 * static_cast<std::size_t>(dataLength), kUntouched);
    ScanState plainState;
    plainState.dataLength = dataLength;
    const std::int32_t plainCount = plain(input, plainState, {plainOutput.data(), plainOutput.size()});
    const ExtractedDocument document =
        ExtractDocument(std::span(input).first(static_cast<std::size_t>(dataLength)), mode);
    if (document.units != std::u16string_view(plainOutput).substr(0, static_cast<std::size_t>(plainCount))) {
        std::abort();
    }
}

struct RegionResult {
    std::u16string units;
    RegionRun run;
};

RegionResult RunRegionInto(FormatRegion region, const BoundedInput& input, std::int32_t dataLength, std::size_t room) {
    RegionResult result;
    result.units.assign(room, kUntouched);
    UnitWriter writer({result.units.data(), result.units.size()});
    result.run = RunRegion(region, input, dataLength, writer);
    if (!result.run.found) result.units.clear();
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size >= static_cast<std::size_t>(kMaxSourceLength)) return 0;
    std::vector<std::uint8_t> input(data, data + size);
    input.resize(size + kInputSlack, 0);
    const auto dataLength = static_cast<std::int32_t>(size);

    CompareCall(ExtractionMode::CharRange, reference::ExtractCharRange, input, dataLength);
    CompareCall(ExtractionMode::Format, reference::ExtractFormat, input, dataLength);
    CompareModes(ExtractCharRange, reference::ExtractCharRange, input, dataLength);
    CompareModes(ExtractFormat, reference::ExtractFormat, input, dataLength);
    // Telling where the decoders stopped changes nothing of format mode's output.
    CompareModes(
        [](std::span<const std::uint8_t> in, ScanState& state, std::span<char16_t> out) {
            FormatTrace trace;
            return ExtractFormatTraced(in, state, out, trace);
        },
        reference::ExtractFormat, input, dataLength);

    // Room for every unit a decoder may write, or a little, so that OutputFull comes.
    const std::size_t room = size >= 2 && data[0] % 2 == 0 ? data[1] : 4 * size + 64;
    MarkerIndex markers;
    IndexRegionMarkers(input, dataLength, markers);
    const BoundedInput bulk(input, &markers), stepByStep(input, nullptr, Reading::StepByStep);
    for (const RegionDescription& described : kRegionTable) {
        const FormatRegion region = described.region;
        const RegionResult fast = RunRegionInto(region, bulk, dataLength, room);
        const RegionResult plain = RunRegionInto(region, stepByStep, dataLength, room);
        if (fast.units != plain.units || fast.run.found != plain.run.found ||
            !SameState(fast.run.state, plain.run.state) || fast.run.stop != plain.run.stop) {
            std::abort();
        }
    }

    const auto length = static_cast<std::int64_t>(size);
    const std::int64_t begin = size >= 4 && data[2] % 4 == 0 ? data[3] % (length + 1) : 0;
    const BoundedInput cells(input);
    std::u16string fastUnits(room, kUntouched), plainUnits(room, kUntouched);
    UnitWriter fastWriter({fastUnits.data(), fastUnits.size()}), plainWriter({plainUnits.data(), plainUnits.size()});
    std::int64_t fastCount = -1, plainCount = -1;
    try {
        fastCount = RecoverCellText(cells, begin, length, &fastWriter);
    } catch (const OutputFull&) {
    }
    try {
        plainCount = reference::RecoverCellText(cells, begin, length, &plainWriter);
    } catch (const OutputFull&) {
    }
    if (fastCount != plainCount || fastUnits != plainUnits || fastWriter.count() != plainWriter.count() ||
        RecoverCellText(cells, begin, length, nullptr) != reference::RecoverCellText(cells, begin, length, nullptr) ||
        CountStandingRunText(cells, begin, length) != reference::CountStandingRunText(cells, begin, length)) {
        std::abort();
    }

    // Format mode checking the body text's paragraphs writes what it writes without.
    std::u16string checkedUnits(2 * size, kUntouched), stepUnits = checkedUnits;
    ScanState checkedState, stepState;
    checkedState.dataLength = stepState.dataLength = dataLength;
    FormatTrace trace;
    CheckedParagraphs checked;
    const std::int32_t checkedCount =
        ExtractFormatTraced(input, checkedState, {checkedUnits.data(), checkedUnits.size()}, trace, nullptr,
                            WithoutRegions::RawBytes, &checked);
    const std::int32_t stepCount = reference::ExtractFormat(input, stepState, {stepUnits.data(), stepUnits.size()});
    if (checkedCount != stepCount || checkedUnits != stepUnits || !SameState(checkedState, stepState)) std::abort();
    const RegionTrace& text = trace.of(FormatRegion::Text);
    const std::int64_t textEnd = std::max(text.stop, text.regionEnd);
    if (CountStandingRunText(cells, begin, length, nullptr, checked) !=
            reference::CountStandingRunText(cells, begin, length) ||
        (text.found && CountStandingRunText(cells, text.start, textEnd, nullptr, checked) !=
                           reference::CountStandingRunText(cells, text.start, textEnd))) {
        std::abort();
    }
    return 0;
}
