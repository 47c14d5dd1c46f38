// The source's bytes as the modes read them: the file data followed by a few zero bytes
// that the modes may read past its end. What a front end reads a source into, so that
// the bytes are held once; ExtractDocument over a span copies them into one.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "qandor/document.h"

namespace qandor {

class SourceBuffer {
public:
    // Throws std::bad_alloc for a length below 0 or of kMaxSourceLength or more, and
    // when the buffer cannot be had.
    explicit SourceBuffer(std::int64_t length);

    std::int32_t length() const { return length_; }
    // The room for the file data.
    std::span<std::uint8_t> data() const { return {bytes_, static_cast<std::size_t>(length_)}; }
    // The file data and the zero bytes behind it.
    std::span<const std::uint8_t> input() const { return {bytes_, readable_}; }

private:
    std::shared_ptr<void> storage_;  // the block that `bytes_` lies in
    std::uint8_t* bytes_ = nullptr;
    std::size_t readable_ = 0;
    std::int32_t length_ = 0;
};

// ExtractDocument over bytes already in a source buffer, which it frees once the mode ran.
ExtractedDocument ExtractDocument(SourceBuffer source, ExtractionMode mode, StopToken stop = {});

}  // namespace qandor
