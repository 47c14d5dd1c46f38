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
// to keep are passed over whole; the units of text stored back to back, or one in each
// 4-byte cell, are copied as blocks. With AVX-512 the masks come from one comparison
// each, and the units of any window are gathered in one go. The last offsets, fewer
// than a window, go one by one.
#include <bit>
#include <cstring>

#include "cells/text_cells.h"
#include "modes.h"
#include "scan/byte_scan.h"
#include "scan/simd.h"

namespace qandor {

namespace {

constexpr bool IsAcceptedUnit(std::uint16_t unit) { return cells::IsCharRangeUnit(unit); }

std::uint16_t UnitAt(const std::uint8_t* bytes, std::int64_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

constexpr int kWindow = 64;
constexpr std::uint64_t kEvenOffsets = 0x5555555555555555;
constexpr std::uint64_t kOddOffsets = ~kEvenOffsets;
constexpr std::uint64_t kEveryFourth = 0x1111111111111111;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Bit i stands for offset i of a window.
struct WindowMasks {
    std::uint64_t accepted = 0;       // the unit at i lies in one of the two ranges
    std::uint64_t paragraphEnds = 0;  // the unit at i is 0x000D and the one at i + 2 is 0
};

// Reads the bytes at offsets 0 to 66 of the window.
[[maybe_unused]] WindowMasks MasksPlain(const std::uint8_t* at) {
    WindowMasks masks;
    for (int i = 0; i < kWindow; ++i) {
        const std::uint16_t unit = UnitAt(at, i);
        if (IsAcceptedUnit(unit)) masks.accepted |= std::uint64_t{1} << i;
        if (unit == cells::kParagraphEndUnit && UnitAt(at, i + 2) == 0) masks.paragraphEnds |= std::uint64_t{1} << i;
    }
    return masks;
}

#if QANDOR_SSE2
// The same masks, 16 offsets at a time: byte i of `low` is the low half of the unit at
// offset i, byte i of `high` its high half.
WindowMasks MasksSse2(const std::uint8_t* at) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i asciiFirst = _mm_set1_epi8(cells::kCharRangeAsciiFirst);
    const __m128i asciiSpan = _mm_set1_epi8(cells::kAsciiLast - cells::kCharRangeAsciiFirst);
    const __m128i menksoftHighE2 = _mm_set1_epi8(static_cast<char>(cells::kMenksoftHighFirst));
    const __m128i menksoftHighE3 = _mm_set1_epi8(static_cast<char>(cells::kMenksoftHighLast));
    const __m128i menksoftFirstLow = _mm_set1_epi8(cells::kMenksoftFirst & 0xFF);  // of E234
    const __m128i menksoftLastLow = _mm_set1_epi8(cells::kMenksoftLast & 0xFF);    // of E34F
    const __m128i carriageReturn = _mm_set1_epi8(cells::kParagraphEndUnit);
    WindowMasks masks;
    for (int j = 0; j < kWindow; j += 16) {
        const auto load = [at, j](int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + j + k)); };
        const __m128i low = load(0);
        const __m128i high = load(1);
        const __m128i highZero = _mm_cmpeq_epi8(high, zero);
        // low - 0x1A <= 0x7E - 0x1A, unsigned: low in 0x1A..0x7E.
        const __m128i fromAsciiFirst = _mm_sub_epi8(low, asciiFirst);
        const __m128i ascii =
            _mm_and_si128(highZero, _mm_cmpeq_epi8(_mm_min_epu8(fromAsciiFirst, asciiSpan), fromAsciiFirst));
        const __m128i menksoftE2 = _mm_and_si128(_mm_cmpeq_epi8(high, menksoftHighE2),
                                                 _mm_cmpeq_epi8(_mm_max_epu8(low, menksoftFirstLow), low));
        const __m128i menksoftE3 = _mm_and_si128(_mm_cmpeq_epi8(high, menksoftHighE3),
                                                 _mm_cmpeq_epi8(_mm_min_epu8(low, menksoftLastLow), low));
        const __m128i accepted = _mm_or_si128(ascii, _mm_or_si128(menksoftE2, menksoftE3));
        const __m128i nextUnitZero = _mm_cmpeq_epi8(_mm_or_si128(load(2), load(3)), zero);
        const __m128i paragraphEnd =
            _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(low, carriageReturn), highZero), nextUnitZero);
        masks.accepted |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(accepted))} << j;
        masks.paragraphEnds |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(paragraphEnd))} << j;
    }
    return masks;
}
#endif

#if QANDOR_AVX512
// All 64 offsets in one go, the comparisons straight into bit masks.
QANDOR_AVX512_TARGET WindowMasks MasksAvx512(const std::uint8_t* at) {
    const __m512i low = _mm512_loadu_si512(at);
    const __m512i high = _mm512_loadu_si512(at + 1);
    const __m512i nextUnit = _mm512_or_si512(_mm512_loadu_si512(at + 2), _mm512_loadu_si512(at + 3));
    const __mmask64 highZero = _mm512_cmpeq_epi8_mask(high, _mm512_setzero_si512());
    const __mmask64 ascii =
        _mm512_mask_cmple_epu8_mask(highZero, _mm512_sub_epi8(low, _mm512_set1_epi8(cells::kCharRangeAsciiFirst)),
                                    _mm512_set1_epi8(cells::kAsciiLast - cells::kCharRangeAsciiFirst));
    const __mmask64 menksoftE2 = _mm512_mask_cmpge_epu8_mask(
        _mm512_cmpeq_epi8_mask(high, _mm512_set1_epi8(static_cast<char>(cells::kMenksoftHighFirst))), low,
        _mm512_set1_epi8(cells::kMenksoftFirst & 0xFF));
    const __mmask64 menksoftE3 = _mm512_mask_cmple_epu8_mask(
        _mm512_cmpeq_epi8_mask(high, _mm512_set1_epi8(static_cast<char>(cells::kMenksoftHighLast))), low,
        _mm512_set1_epi8(cells::kMenksoftLast & 0xFF));
    const __mmask64 carriageReturn =
        _mm512_mask_cmpeq_epi8_mask(highZero, low, _mm512_set1_epi8(cells::kParagraphEndUnit));
    WindowMasks masks;
    masks.accepted = ascii | menksoftE2 | menksoftE3;
    masks.paragraphEnds = _mm512_mask_testn_epi8_mask(carriageReturn, nextUnit, nextUnit);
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

    // The next `units` places of the output, taken as written.
    char16_t* Take(std::int32_t units) {
        char16_t* at = out_ + count_;
        count_ += units;
        return at;
    }

    // The units at the offsets of `stops`, in order. Stops that lie two or four bytes
    // apart (text stored back to back, or in cells) go in stretches: as bytes, or as
    // the low halves of the cells.
    void PutStops(const std::uint8_t* at, std::uint64_t stops) {
        if (stops == 0) return;
        if ((stops & (stops - 1)) == 0) {
            Put(static_cast<char16_t>(UnitAt(at, std::countr_zero(stops))));
            return;
        }
        const int first = std::countr_zero(stops);
        if (kLittleEndian && (stops & ~(kEvenOffsets << (first % 2))) == 0) {
            PutStretches<2>(at, stops);
        } else if ((stops & ~(kEveryFourth << (first % 4))) == 0) {
            PutStretches<4>(at, stops);
        } else {
            do {
                Put(static_cast<char16_t>(UnitAt(at, std::countr_zero(stops))));
                stops &= stops - 1;
            } while (stops != 0);
        }
    }

private:
    // Stops that all lie `Stride` bytes apart from one another, stretch by stretch.
    template <int Stride>
    void PutStretches(const std::uint8_t* at, std::uint64_t stops) {
        constexpr std::uint64_t kLattice = Stride == 2 ? kEvenOffsets : kEveryFourth;
        do {
            const int from = std::countr_zero(stops);
            const std::uint64_t ahead = stops >> from;
            const int units = std::countr_zero(~ahead & kLattice) / Stride;  // 64 / Stride when all
            if constexpr (Stride == 2) {
                std::memcpy(out_ + count_, at + from, static_cast<std::size_t>(2 * units));
            } else {
                byte_scan::UnitsFromCells(at + from, static_cast<std::size_t>(units), out_ + count_);
            }
            count_ += units;
            const int next = from + Stride * units;
            stops = next >= 64 ? 0 : stops & (~std::uint64_t{0} << next);
        } while (stops != 0);
    }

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

// The shapes that most windows of a document take, recognised from the masks of a
// window without paragraph ends (the scan then accepts AcceptedStops(accepted)).
enum class Shape {
    Nothing,   // no unit accepted
    EvenText,  // units back to back from offset 0: the scan goes on at 64
    OddText,   // units back to back from offset 1: the last covers offset 64, so 65
    Cells,     // a unit at the start of every four bytes, the first at offset 0 to 3:
               // sixteen character cells; the scan goes on at 64, or 65 after a last
               // unit at 63
    Other,
};

inline Shape ShapeOf(const WindowMasks& masks, int& first) {
    if (masks.paragraphEnds != 0) return Shape::Other;
    const std::uint64_t stops = AcceptedStops(masks.accepted);
    first = std::countr_zero(stops);
    if (first < 4 && stops == kEveryFourth << first) return Shape::Cells;
    switch (stops) {
        case 0: return Shape::Nothing;
        // Text is copied byte for byte, which gives its units only on a little-endian host.
        case kEvenOffsets: return kLittleEndian ? Shape::EvenText : Shape::Other;
        case kOddOffsets: return kLittleEndian ? Shape::OddText : Shape::Other;
        default: return Shape::Other;
    }
}

// Takes the scan from offset 0 through every whole window, while all 64 offsets lie
// before dataLength: their masks read up to offset position + 66, at most
// dataLength + 2. Returns the offset at which the scan stands. One loop per
// instruction set, so that the masks and the copies are inlined into it.
std::int32_t ScanWindows(const std::uint8_t* bytes, std::int32_t dataLength, UnitSink& result) {
    // A copy of its own, which the stores to the output cannot be taken to change, so
    // that its count stays in a register.
    UnitSink sink = result;
    std::int32_t position = 0;
    while (dataLength - position >= kWindow) {
        const std::uint8_t* at = bytes + position;
        const WindowMasks masks = Masks(at);
        int first = 0;
        switch (ShapeOf(masks, first)) {
            case Shape::Nothing: position += kWindow; break;
            case Shape::EvenText: std::memcpy(sink.Take(32), at, 64), position += kWindow; break;
            case Shape::OddText: std::memcpy(sink.Take(32), at + 1, 64), position += kWindow + 1; break;
            case Shape::Cells:
                byte_scan::UnitsFromCells(at + first, 16, sink.Take(16));
                position += first == 3 ? kWindow + 1 : kWindow;
                break;
            case Shape::Other: position += ScanWindow(at, masks, sink); break;
        }
    }
    result = sink;
    return position;
}

#if QANDOR_AVX512
// The units at the offsets of `stops` (never two side by side, so at most 32): the
// low and the high bytes gathered apart, then zipped into units.
QANDOR_AVX512_TARGET inline void PutStopsAvx512(const std::uint8_t* at, std::uint64_t stops, UnitSink& sink) {
    const __m512i lowBytes = _mm512_maskz_compress_epi8(stops, _mm512_loadu_si512(at));
    const __m512i highBytes = _mm512_maskz_compress_epi8(stops, _mm512_loadu_si512(at + 1));
    // The first 32 bytes of each, widened to 16 bits.
    const __m512i low = _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xF, lowBytes, 0));
    const __m512i high = _mm512_cvtepu8_epi16(_mm512_maskz_extracti64x4_epi64(0xF, highBytes, 0));
    const __m512i units = _mm512_or_si512(low, _mm512_slli_epi16(high, 8));
    const int count = std::popcount(stops);
    _mm512_mask_storeu_epi16(sink.Take(count), static_cast<__mmask32>((std::uint64_t{1} << count) - 1), units);
}

// ScanWindows with the masks and the copies in AVX-512, and ScanWindow's walk over
// the stretches between paragraph ends written out again, so that all of it is
// compiled for these instructions.
QANDOR_AVX512_TARGET std::int32_t ScanWindowsAvx512(const std::uint8_t* bytes, std::int32_t dataLength,
                                                    UnitSink& result) {
    UnitSink sink = result;
    std::int32_t position = 0;
    while (dataLength - position >= kWindow) {
        const std::uint8_t* at = bytes + position;
        const WindowMasks masks = MasksAvx512(at);
        // Branches rather than arithmetic on the masks decide where the next window
        // begins: predicted, they let the loads of the next window start at once.
        if (masks.paragraphEnds == 0) {
            if (masks.accepted == 0) {
                position += kWindow;
                continue;
            }
            const std::uint64_t stops = AcceptedStops(masks.accepted);
            if (stops == kEvenOffsets) {
                _mm512_storeu_si512(sink.Take(32), _mm512_loadu_si512(at));
                position += kWindow;
                continue;
            }
            PutStopsAvx512(at, stops, sink);
            if ((stops >> 63) == 0) {
                position += kWindow;
            } else {
                position += kWindow + 1;
            }
            continue;
        }
        int offset = 0;
        for (;;) {
            const std::uint64_t endsAhead = masks.paragraphEnds & (~std::uint64_t{0} << offset);
            const int cut = endsAhead == 0 ? kWindow : std::countr_zero(endsAhead);
            std::uint64_t stops = 0;
            if (cut > offset) stops = AcceptedStops(masks.accepted & OffsetRange(offset, cut - 1));
            if (stops != 0) PutStopsAvx512(at, stops, sink);
            const bool cutCovered = cut > offset && (stops >> (cut - 1) & 1) != 0;
            if (cut == kWindow) {
                offset = cutCovered ? kWindow + 1 : kWindow;
                break;
            }
            if (cutCovered) {
                offset = cut + 1;
            } else {
                sink.Put(u'\r');
                sink.Put(u'\n');
                offset = cut + 4;
            }
            if (offset >= kWindow) break;
        }
        position += offset;
    }
    result = sink;
    return position;
}
#endif

}  // namespace

std::int32_t ExtractCharRange(std::span<const std::uint8_t> input, ScanState& state, std::span<char16_t> output) {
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
#if QANDOR_AVX512
    if (simd::HasAvx512()) {
        position = ScanWindowsAvx512(bytes, dataLength, sink);
    } else {
        position = ScanWindows(bytes, dataLength, sink);
    }
#else
    position = ScanWindows(bytes, dataLength, sink);
#endif
    // The rest one offset at a time. The scan takes at least one step: dataLength > 0.
    while (position < dataLength) {
        const std::uint16_t unit = UnitAt(bytes, position);
        if (IsAcceptedUnit(unit)) {
            sink.Put(static_cast<char16_t>(unit));
            position += 2;
        } else if (unit == cells::kParagraphEndUnit && UnitAt(bytes, position + 2) == 0x0000) {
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

}  // namespace qandor
