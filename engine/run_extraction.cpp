// The extraction job: check the paths, open both files, write the byte-order mark,
// read the source whole, run the selected modes, write their units in one go.
#include <bit>
#include <new>

#include "extraction.h"
#include "files.h"
#include "messages.h"
#include "zeroed_buffer.h"

namespace {

ExtractionOutcome Alert(std::u16string_view message, std::u16string_view path = {}) {
    std::u16string text(message);
    text += path;
    return {OutcomeKind::Alert, std::move(text)};
}

// Units go to the file little-endian whatever the host's byte order.
void ToLittleEndian(std::span<char16_t> units) {
    if constexpr (std::endian::native == std::endian::big) {
        for (char16_t& unit : units) unit = static_cast<char16_t>(unit >> 8 | unit << 8);
    }
}

}  // namespace

ExtractionOutcome RunExtraction(const ExtractionRequest& request) {
    if (request.sourcePath.empty()) return Alert(messages::kNoSource);

    std::optional<SourceFile> source = SourceFile::Open(request.sourcePath);
    if (!source) return Alert(messages::kCannotOpenSource, request.sourcePath);

    if (request.targetPath.empty()) return Alert(messages::kNoTarget);

    // Opening the target truncates it: a target that is the source itself (by any
    // spelling or link) would destroy the source before it is read.
    if (IdentityOfExistingFile(request.targetPath) == source->Identity()) {
        return Alert(messages::kSameFile);
    }

    std::optional<TargetFile> target = TargetFile::Open(request.targetPath);
    if (!target) return Alert(messages::kCannotOpenTarget, request.targetPath);

    char16_t byteOrderMark[] = {0xFEFF};
    ToLittleEndian(byteOrderMark);
    bool written = target->Write(byteOrderMark, sizeof byteOrderMark);

    const std::int64_t length = source->MeasureLength();
    // The output buffer's 4 x dataLength bytes must fit a 32-bit size.
    if (length < 0 || length >= kMaxSourceLength) throw std::bad_alloc();

    ScanState state;
    state.dataLength = static_cast<std::int32_t>(length);
    const auto dataLength = static_cast<std::size_t>(length);

    ZeroedBuffer<std::uint8_t> input(dataLength + kInputSlack);
    source->ReadInto(input.span().data(), dataLength);
    ZeroedBuffer<char16_t> output(2 * dataLength);

    std::int32_t outputCount = 0;
    if (request.formatMode) outputCount = ExtractFormat(input.span(), state, output.span());
    if (request.charRangeMode) outputCount = ExtractCharRange(input.span(), state, output.span());

    if (outputCount > 0) {
        const std::span<char16_t> units = output.span().first(static_cast<std::size_t>(outputCount));
        ToLittleEndian(units);
        written = target->Write(units.data(), units.size_bytes()) && written;
    }

    input.Free();
    output.Free();
    source->Close();
    written = target->Close() && written;

    if (!written) return Alert(messages::kCannotWriteTarget, request.targetPath);
    return {OutcomeKind::Result, std::u16string(messages::kSuccess) + request.targetPath};
}
