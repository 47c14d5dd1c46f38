/*
 * Runs AssembleFormat with Reading::StepByStep; the shorter overload discards the regions found.
 */
#include "format/format_mode.h"
#include "reference/reference.h"

namespace qandor {

namespace reference {

std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output,
                           FormatRegions& found) {
    return AssembleFormat(input, state, output, Reading::StepByStep, &found);
}

std::int32_t ExtractFormat(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output) {
    FormatRegions unused;
    // Qualified because argument-dependent lookup would also find qandor::ExtractFormat with the
    // same parameters, making the call ambiguous.
    return reference::ExtractFormat(input, state, output, unused);
}

}  // namespace reference

}  // namespace qandor
