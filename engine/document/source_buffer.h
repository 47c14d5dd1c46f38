// The source's bytes as the modes read them: the file data followed by kInputSlack
// zero bytes (modes.h). What the file job reads the source into, so that the bytes are
// held once; RescueDocument over a span copies them into one.
#pragma once

#include <cstdint>
#include <span>

#include "job/zeroed_buffer.h"
#include "qandor/document.h"

namespace qandor {

class SourceBuffer {
public:
    // Throws std::bad_alloc for a length below 0 or of kMaxSourceLength or more, and
    // when the buffer cannot be had.
    explicit SourceBuffer(std::int64_t length);

    std::int32_t length() const { return length_; }
    // The room for the file data.
    std::span<std::uint8_t> data() const { return buffer_.span().first(static_cast<std::size_t>(length_)); }
    // The file data and the slack.
    std::span<const std::uint8_t> input() const { return buffer_.span(); }

private:
    ZeroedBuffer<std::uint8_t> buffer_;
    std::int32_t length_ = 0;
};

// RescueDocument over bytes already in a source buffer, which it frees once the mode ran.
RescuedDocument RescueSource(SourceBuffer source, ExtractionMode mode, StopToken stop);

}  // namespace qandor
