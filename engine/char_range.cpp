// Character-range mode: keep every 16-bit unit, at any byte offset, that is printable
// ASCII (from 0x1A on) or a Menksoft Mongolian code point, and turn a paragraph end
// (0x000D followed by 0x0000) into CR LF. Everything else is stepped over one byte at
// a time, so units stored at odd offsets are found as well.
//
// The scan goes through the input 64 offsets at a time. For such a window it first
// works out, for every offset, whether the unit there would be accepted and whether a
// paragraph end stands there. Which offsets the scan then stops at follows from those
// two masks alone: after an offset whose unit is not accepted comes the next one, an
// accepted unit covers the offset behind it, and a paragraph end the three behind it.
// So within a stretch without paragraph ends, the scan accepts the first offset of
// every run of accepting offsets and every second one after it. Windows with nothing
// to keep are passed over whole, and the units of a stretch of text stored back to
// back are copied as a block. The last offsets, fewer than a window, go one by one.
#include <bit>
#include <cstring>

#include "extraction.h"
#include "simd.h"

namespace {

constexpr bool IsAsciiUnit(std::uint16_t unit) { return unit > 0x19 && unit < 0x7F; }
constexpr bool IsMenksoftUnit(std::uint16_t unit) { return unit > 0xE233 && unit < 0xE350; }

std::uint16_t UnitAt(const std::uint8_t* bytes, std::int64_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

constexpr int kWindow = 64;
constexpr std::uint64_t kEvenOffsets = 0x5555555555555555;
constexpr std::uint64_t kOddOffsets = ~kEvenOffsets;

// Bit i stands for offset i of a window.
struct WindowMasks {
    std::uint64_t accepted = 0;        // the unit at i lies in one of the two ranges
    std::uint64_t paragraphEnds = 0;   // the unit at i is 0x000D and the one at i + 2 is 0
};

// Reads the bytes at offsets 0 to 66 of the window.
[[maybe_unused]] WindowMasks MasksPlain(const std::uint8_t* at) {
    WindowMasks masks;
    for (int i = 0; i < kWindow; ++i) {
        const std::uint16_t unit = UnitAt(at, i);
        if (IsAsciiUnit(unit) || IsMenksoftUnit(unit)) masks.accepted |= std::uint64_t{1} << i;
        if (unit == 0x000D && UnitAt(at, i + 2) == 0) masks.paragraphEnds |= std::uint64_t{1} << i;
    }
    return masks;
}

#if QANDOR_SSE2
// The same masks, 16 offsets at a time: byte i of `low` is the low half of the unit at
// offset i, byte i of `high` its high half.
WindowMasks MasksSse2(const std::uint8_t* at) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i asciiFirst = _mm_set1_epi8(0x1A);
    const __m128i asciiSpan = _mm_set1_epi8(0x7E - 0x1A);
    const __m128i menksoftHighE2 = _mm_set1_epi8(static_cast<char>(0xE2));
    const __m128i menksoftHighE3 = _mm_set1_epi8(static_cast<char>(0xE3));
    const __m128i menksoftFirstLow = _mm_set1_epi8(0x34);  // of E234
    const __m128i menksoftLastLow = _mm_set1_epi8(0x4F);   // of E34F
    const __m128i carriageReturn = _mm_set1_epi8(0x0D);
    WindowMasks masks;
    for (int j = 0; j < kWindow; j += 16) {
        const auto load = [at, j](int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j + k));
        };
        const __m128i low = load(0);
        const __m128i high = load(1);
        const __m128i highZero = _mm_cmpeq_epi8(high, zero);
        // low - 0x1A <= 0x7E - 0x1A, unsigned: low in 0x1A..0x7E.
        const __m128i fromAsciiFirst = _mm_sub_epi8(low, asciiFirst);
        const __m128i ascii = _mm_and_si128(
            highZero, _mm_cmpeq_epi8(_mm_min_epu8(fromAsciiFirst, asciiSpan), fromAsciiFirst));
        const __m128i menksoftE2 = _mm_and_si128(
            _mm_cmpeq_epi8(high, menksoftHighE2), _mm_cmpeq_epi8(_mm_max_epu8(low, menksoftFirstLow), low));
        const __m128i menksoftE3 = _mm_and_si128(
            _mm_cmpeq_epi8(high, menksoftHighE3), _mm_cmpeq_epi8(_mm_min_epu8(low, menksoftLastLow), low));
        const __m128i accepted = _mm_or_si128(ascii, _mm_or_si128(menksoftE2, menksoftE3));
        const __m128i nextUnitZero = _mm_cmpeq_epi8(_mm_or_si128(load(2), load(3)), zero);
        const __m128i paragraphEnd = _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(low, carriageReturn), highZero), nextUnitZero);
        masks.accepted |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(accepted))} << j;
        masks.paragraphEnds |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(paragraphEnd))} << j;
    }
    return masks;
}
#endif

WindowMasks Masks(const std::uint8_t* at) {
#if QANDOR_SSE2
    return MasksSse2(at);
#else
    return MasksPlain(at);
#endif
}

// Offsets first to last, inclusive (first <= last < 64).
std::uint64_t OffsetRange(int first, int last) {
    return (~std::uint64_t{0} >> (63 - last)) & (~std::uint64_t{0} << first);
}

// The offsets at which the scan accepts a unit, in a stretch without paragraph ends
// that the scan enters at its lowest offset: in each run of accepting offsets the
// first and every second one after it. The runs that begin at an even offset are
// found by adding their first bits, which carries through each of them.
std::uint64_t AcceptedStops(std::uint64_t accepting) {
    const std::uint64_t runStarts = accepting & ~(accepting << 1);
    const std::uint64_t evenRuns = accepting & ~(accepting + (runStarts & kEvenOffsets));
    return (evenRuns & kEvenOffsets) | (accepting & ~evenRuns & kOddOffsets);
}

class UnitSink {
public:
    explicit UnitSink(char16_t* out) : out_(out) {}

    std::int32_t count() const { return count_; }

    void Put(char16_t unit) { out_[count_++] = unit; }

    // The units at the offsets of `stops`, in order.
    void PutStops(const std::uint8_t* at, std::uint64_t stops) {
        if (stops == 0) return;
        const int first = std::countr_zero(stops);
        const int last = 63 - std::countl_zero(stops);
        const std::uint64_t backToBack = (first % 2 == 0 ? kEvenOffsets : kOddOffsets) & OffsetRange(first, last);
        if (std::endian::native == std::endian::little && stops == backToBack) {
            // Units stored one after another: their bytes are the output's.
            const auto bytes = static_cast<std::size_t>(last - first + 2);
            if (bytes == kWindow) {
                std::memcpy(out_ + count_, at + first, kWindow);
            } else {
                std::memcpy(out_ + count_, at + first, bytes);
            }
            count_ += static_cast<std::int32_t>(bytes / 2);
            return;
        }
        do {
            Put(static_cast<char16_t>(UnitAt(at, std::countr_zero(stops))));
            stops &= stops - 1;
        } while (stops != 0);
    }

private:
    char16_t* out_;
    std::int32_t count_ = 0;
};

// Scans a window that the scan enters at its offset 0 and returns the offset, 64 to
// 67, at which the scan leaves it.
int ScanWindow(const std::uint8_t* at, const WindowMasks& masks, UnitSink& sink) {
    int offset = 0;
    for (;;) {
        // The stretch up to the next paragraph end, which may be the offset itself.
        const std::uint64_t endsAhead = masks.paragraphEnds & (~std::uint64_t{0} << offset);
        const int cut = endsAhead == 0 ? kWindow : std::countr_zero(endsAhead);
        std::uint64_t stops = 0;
        if (cut > offset) stops = AcceptedStops(masks.accepted & OffsetRange(offset, cut - 1));
        sink.PutStops(at, stops);
        // An accepted unit just before the cut covers its first byte.
        const bool cutCovered = cut > offset && (stops >> (cut - 1) & 1) != 0;
        if (cut == kWindow) return cutCovered ? kWindow + 1 : kWindow;
        if (cutCovered) {
            offset = cut + 1;
        } else {
            sink.Put(u'\r');
            sink.Put(u'\n');
            offset = cut + 4;
        }
        if (offset >= kWindow) return offset;
    }
}

}  // namespace

std::int32_t ExtractCharRange(std::span<const std::uint8_t> input, ScanState& state,
                              std::span<char16_t> output) {
    state.position = 0;
    const std::int32_t dataLength = state.dataLength;
    if (dataLength <= 0) return 0;
    // The scan reads up to offset dataLength + 2; the zero slack must be there.
    if (input.size() < static_cast<std::size_t>(dataLength) + kInputSlack ||
        output.size() < 2 * static_cast<std::size_t>(dataLength)) {
        return 0;
    }

    const std::uint8_t* bytes = input.data();
    UnitSink sink(output.data());
    std::int32_t position = 0;
    // Whole windows, while all 64 offsets lie before dataLength: their masks read up to
    // offset position + 66, at most dataLength + 2.
    while (dataLength - position >= kWindow) {
        const WindowMasks masks = Masks(bytes + position);
        if ((masks.accepted | masks.paragraphEnds) == 0) {
            position += kWindow;
        } else {
            position += ScanWindow(bytes + position, masks, sink);
        }
    }
    // The rest one offset at a time. The scan takes at least one step: dataLength > 0.
    while (position < dataLength) {
        const std::uint16_t unit = UnitAt(bytes, position);
        if (IsAsciiUnit(unit) || IsMenksoftUnit(unit)) {
            sink.Put(static_cast<char16_t>(unit));
            position += 2;
        } else if (unit == 0x000D && UnitAt(bytes, position + 2) == 0x0000) {
            sink.Put(u'\r');
            sink.Put(u'\n');
            position += 4;
        } else {
            position += 1;
        }
    }
    state.position = position;
    return sink.count();
}
