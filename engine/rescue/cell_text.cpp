// The character cells of a damaged document, found without the headers that would
// say where they are.
//
// A text cell is a cell whose high half is 0 and whose low half is a text unit:
// printable ASCII (0x20-0x7E) or a Menksoft code point (U+E234-U+E34F). The cells of
// one run stand back to back, so text shows as a stretch of text cells at 4-byte steps.
// Read at any other offset, the cells of such a stretch have a nonzero high half or a
// low half of 0, 0x00E2 or 0xXX00, none of which is a text unit: a stretch is found at
// the offset its run was written at, whichever offset the search starts from.
//
// A stretch runs on over one cell that is not text when text follows it (a run-length
// cell between two runs, or a character cell that damage has changed; where only its
// high half changed, its unit is kept), and ends at any
// other cell that is not text: a paragraph mark (written as CR LF), a separator cell,
// the closing record and the box terminator (whose first cell, 50 00 00 00, would pass
// for the letter P), two cells that are not text, or the end of the range.
//
// The run lengths inside a stretch are the cells to leave out. A run-length cell whose
// value lies in the text range (a run of 32 to 126 cells) looks like a text cell; it is
// told apart by where its run ends: the cell at k is taken for a run length L when
// k + 4 + 4L is a run end, that is a cell of the stretch that is not text, the end of
// the stretch, or another cell already taken for a run length. Going from the end of
// the stretch back to its start, every run length of an undamaged chain of runs is
// found that way, in one pass.
//
// A stretch of fewer than kLeastCells text cells is kept only when a run length in
// front of it (or at its first cell) ends its run on a run end of the stretch: a few
// text cells in a row also stand by chance among the fields of the records around the
// text, and those are left out.
#include "rescue/cell_text.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "scan/simd.h"

namespace qandor {

namespace {

constexpr std::uint32_t kParagraphMarkFirst = cells::kParagraphMarkCells[0];
constexpr std::uint32_t kSeparator = cells::kSeparatorCell;
constexpr std::uint32_t kRecordFirst = 0x00000050;  // closing record, box terminator
constexpr std::uint32_t kTerminatorSecond = 0x00000E00;
// A cell outside the range reads as this: not text, no run length, no mark.
constexpr std::uint32_t kOutside = 0xFFFFFFFF;

// Stretches with fewer text cells need a run length that vouches for them.
constexpr std::size_t kLeastCells = 4;

// The plain text cells passed over between two looks for a stop.
constexpr std::size_t kPlainChunk = std::size_t{1} << 16;

constexpr bool IsTextUnit(std::uint32_t unit) { return IsCellTextUnit(unit); }

// The cells of the range [begin, end), read from one view that the input checked once:
// a cell that does not lie wholly in the range reads as kOutside.
class CellReader {
public:
    CellReader(const BoundedInput& input, std::int64_t begin, std::int64_t end)
        : begin_(std::clamp<std::int64_t>(begin, 0, input.size())),
          end_(std::clamp<std::int64_t>(end, begin_, input.size())),
          bytes_(input.view(begin_, end_ - begin_).data()) {}

    std::uint32_t at(std::int64_t p) const {
        return p >= begin_ && p <= end_ - 4 ? BoundedInput::LoadCell(bytes_ + (p - begin_)) : kOutside;
    }

    bool isText(std::int64_t p) const {
        const std::uint32_t value = at(p);
        if (value > 0xFFFF || !IsTextUnit(value)) return false;
        if (value == kRecordFirst) {
            const std::uint32_t next = at(p + 4);
            return next != 0 && next != kTerminatorSecond;
        }
        return true;
    }

    bool isParagraphMark(std::int64_t p) const { return at(p) == kParagraphMarkFirst && at(p + 4) == 0; }

    std::int64_t begin() const { return begin_; }
    std::int64_t end() const { return end_; }
    // The bytes from p on, of which (end() - p) lie in the range; p in the range.
    const std::uint8_t* bytesAt(std::int64_t p) const { return bytes_ + (p - begin_); }

private:
    std::int64_t begin_;
    std::int64_t end_;
    const std::uint8_t* bytes_;
};

// The text units, as spans from a first unit, which the vector code compares with.
constexpr std::uint32_t kMenksoftFirst = cells::kMenksoftFirst;
constexpr std::uint32_t kMenksoftCount = cells::kMenksoftCount;
constexpr std::uint32_t kAsciiFirst = cells::kCellAsciiFirst;
constexpr std::uint32_t kAsciiCount = cells::kAsciiLast - cells::kCellAsciiFirst + 1;

constexpr bool IsMenksoftCell(std::uint32_t value) { return value - kMenksoftFirst < kMenksoftCount; }
constexpr bool IsAsciiCell(std::uint32_t value) { return value - kAsciiFirst < kAsciiCount && value != kRecordFirst; }

// How many cells from `at` on, at most `most`, are text cells that need no look at the
// cell behind them: a Menksoft unit, or an ASCII one other than 50 (P), with a high
// half of 0. This is the bulk of a text, passed over four cells at a time where SSE2
// is there. The indices (counted from `first`) of the ASCII ones, whose units could
// be run lengths, go to `ascii`.
#if QANDOR_AVX512
// The same as PlainTextCells below, sixteen cells at a time, as far as whole groups of
// sixteen go: returns where it stopped, on a cell that is not plain text or in front of
// the last group of fewer than sixteen.
QANDOR_AVX512_TARGET std::size_t PlainTextCellsAvx512(const std::uint8_t* at, std::size_t most, std::size_t first,
                                                      std::vector<std::size_t>& ascii) {
    std::size_t n = 0;
    const __m512i menksoftFirst = _mm512_set1_epi32(kMenksoftFirst);
    const __m512i menksoftCount = _mm512_set1_epi32(kMenksoftCount);
    const __m512i asciiFirst = _mm512_set1_epi32(kAsciiFirst);
    const __m512i asciiCount = _mm512_set1_epi32(kAsciiCount);
    const __m512i record = _mm512_set1_epi32(static_cast<int>(kRecordFirst));
    while (n + 16 <= most) {
        const __m512i cells = _mm512_loadu_si512(at + 4 * n);
        const __mmask16 menksoft = _mm512_cmplt_epu32_mask(_mm512_sub_epi32(cells, menksoftFirst), menksoftCount);
        const __mmask16 asciiText = _mm512_mask_cmpneq_epu32_mask(
            _mm512_cmplt_epu32_mask(_mm512_sub_epi32(cells, asciiFirst), asciiCount), cells, record);
        const auto textMask = static_cast<unsigned>(menksoft | asciiText);
        const auto plain = static_cast<unsigned>(std::countr_one(textMask));
        for (unsigned bits = static_cast<unsigned>(asciiText) & ((1u << plain) - 1); bits != 0; bits &= bits - 1) {
            ascii.push_back(first + n + static_cast<std::size_t>(std::countr_zero(bits)));
        }
        n += plain;
        if (plain < 16) return n;
    }
    return n;
}
#endif

std::size_t PlainTextCells(const std::uint8_t* at, std::size_t most, std::size_t first,
                           std::vector<std::size_t>& ascii) {
    std::size_t n = 0;
#if QANDOR_AVX512
    if (simd::HasAvx512()) {
        n = PlainTextCellsAvx512(at, most, first, ascii);
        if (n + 16 <= most) return n;  // stopped on a cell that is not plain text
    }
#endif
#if QANDOR_SSE2
    const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i menksoftFirst = _mm_set1_epi32(kMenksoftFirst);
    const __m128i menksoftLimit = _mm_set1_epi32(static_cast<int>(kMenksoftCount ^ 0x80000000u));
    const __m128i asciiFirst = _mm_set1_epi32(kAsciiFirst);
    const __m128i asciiLimit = _mm_set1_epi32(static_cast<int>(kAsciiCount ^ 0x80000000u));
    const __m128i record = _mm_set1_epi32(static_cast<int>(kRecordFirst));
    while (n + 4 <= most) {
        const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 4 * n));
        const __m128i menksoft =
            _mm_cmplt_epi32(_mm_xor_si128(_mm_sub_epi32(cells, menksoftFirst), sign), menksoftLimit);
        const __m128i asciiRange = _mm_cmplt_epi32(_mm_xor_si128(_mm_sub_epi32(cells, asciiFirst), sign), asciiLimit);
        const __m128i asciiText = _mm_andnot_si128(_mm_cmpeq_epi32(cells, record), asciiRange);
        const auto asciiMask = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(asciiText)));
        const auto textMask =
            static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(menksoft, asciiText))));
        const auto plain = static_cast<unsigned>(std::countr_one(textMask));
        for (unsigned bits = asciiMask & ((1u << plain) - 1); bits != 0; bits &= bits - 1) {
            ascii.push_back(first + n + static_cast<std::size_t>(std::countr_zero(bits)));
        }
        n += plain;
        if (plain < 4) return n;
    }
#endif
    for (; n < most; ++n) {
        const std::uint32_t value = BoundedInput::LoadCell(at + 4 * n);
        if (IsAsciiCell(value)) {
            ascii.push_back(first + n);
        } else if (!IsMenksoftCell(value)) {
            break;
        }
    }
    return n;
}

// How many offsets from `at` on are sure to hold no text cell: at most 13, judged from
// the 16 bytes from `at` on, and 0 where fewer than 16 are left (`left` counts the bytes
// that lie in the range). A text cell at j has bytes j + 2 and j + 3 of 0, and either
// byte j + 1 of 0 and byte j printable ASCII, or byte j + 1 of E2 or E3 (Menksoft).
std::int64_t NotTextAhead(const std::uint8_t* at, std::int64_t left) {
#if QANDOR_SSE2
    if (left < 16) return 0;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto zero = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    // Printable ASCII: 0x20 to 0x7E, signed bytes above 0x1F and below 0x7F.
    const auto ascii = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7F)))));
    const auto menksoftHigh = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xFE))), _mm_set1_epi8(static_cast<char>(0xE2)))));
    // Bit j (j <= 12): the cell at j could be a text cell.
    const unsigned highHalfZero = (zero & zero >> 1) >> 2;
    const unsigned textUnit = (ascii & zero >> 1) | menksoftHigh >> 1;
    const unsigned candidates = highHalfZero & textUnit & 0x1FFF;
    return candidates == 0 ? 13 : std::countr_zero(candidates);
#else
    (void)at;
    (void)left;
    return 0;
#endif
}

// One bit per cell of a stretch: set where a run ends, that is on a cell that is not
// text (a gap) or on a text cell taken for a run length.
class RunEnds {
public:
    void reset(std::size_t cells) { bits_.assign(cells / 64 + 1, 0); }
    void set(std::size_t i) { bits_[i / 64] |= std::uint64_t{1} << (i % 64); }
    void clear(std::size_t i) { bits_[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }
    bool operator[](std::size_t i) const { return (bits_[i / 64] >> (i % 64) & 1) != 0; }

private:
    std::vector<std::uint64_t> bits_;
};

}  // namespace

#if QANDOR_AVX512
namespace {
QANDOR_AVX512_TARGET std::int64_t CountCellTextUnitsAvx512(const char16_t* units, std::size_t count,
                                                           std::size_t& done) {
    const __m512i menksoftFirst = _mm512_set1_epi16(static_cast<short>(kMenksoftFirst));
    const __m512i menksoftCount = _mm512_set1_epi16(kMenksoftCount);
    const __m512i asciiFirst = _mm512_set1_epi16(kAsciiFirst);
    const __m512i asciiCount = _mm512_set1_epi16(kAsciiCount);
    std::int64_t n = 0;
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m512i v = _mm512_loadu_si512(units + i);
        const __mmask32 text = _mm512_cmplt_epu16_mask(_mm512_sub_epi16(v, menksoftFirst), menksoftCount) |
                               _mm512_cmplt_epu16_mask(_mm512_sub_epi16(v, asciiFirst), asciiCount);
        n += std::popcount(static_cast<std::uint32_t>(text));
    }
    done = i;
    return n;
}
}  // namespace
#endif

std::int64_t CountCellTextUnits(const char16_t* units, std::size_t count) {
    std::int64_t n = 0;
    std::size_t i = 0;
#if QANDOR_AVX512
    if (simd::HasAvx512()) n = CountCellTextUnitsAvx512(units, count, i);
#endif
#if QANDOR_SSE2
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i menksoftFirst = _mm_set1_epi16(static_cast<short>(kMenksoftFirst));
    const __m128i menksoftLimit = _mm_set1_epi16(static_cast<short>(kMenksoftCount ^ 0x8000));
    const __m128i asciiFirst = _mm_set1_epi16(kAsciiFirst);
    const __m128i asciiLimit = _mm_set1_epi16(static_cast<short>(kAsciiCount ^ 0x8000));
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i menksoft = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(v, menksoftFirst), sign), menksoftLimit);
        const __m128i ascii = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(v, asciiFirst), sign), asciiLimit);
        // Two mask bits per unit.
        n += std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(menksoft, ascii)))) / 2;
    }
#endif
    for (; i < count; ++i) n += IsCellTextUnit(units[i]) ? 1 : 0;
    return n;
}

namespace {

// What FindCellText takes for text: every stretch it keeps, or only those that are runs
// of text for sure (the check that a decoder wrote its region whole).
enum class Counted { Stretches, SureRuns };

std::int64_t FindCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end, UnitWriter* out,
                          Counted counted, StopCheck* stop) {
    const CellReader cells(input, begin, end);
    std::int64_t written = 0;
    RunEnds runEnds;
    RunEnds runStarts;                    // where a run length stands by the chain from the stretch's start
    std::vector<std::size_t> taken;       // text cells taken for run lengths, from the end back
    std::vector<std::size_t> gaps;        // indices of the gaps of one stretch
    std::vector<std::size_t> lengthLike;  // of its text cells whose unit could be a run length
    const auto work = [stop](std::int64_t units) {
        if (stop != nullptr) stop->Done(units);
    };
    std::int64_t q = cells.begin();
    while (q <= cells.end() - 4) {
        if (!cells.isText(q)) {
            const std::int64_t step = NotTextAhead(cells.bytesAt(q + 1), cells.end() - (q + 1)) + 1;
            q += step;
            work(step);
            continue;
        }
        // The stretch from q: text cells, and single other cells with text behind them.
        const std::int64_t start = q;
        gaps.clear();
        lengthLike.clear();
        std::size_t length = 0;
        std::size_t textCells = 0;
        std::int64_t p = q;
        for (;;) {
            // At most kPlainChunk cells at a time, so that a stop is looked for.
            const std::size_t most = std::min(static_cast<std::size_t>((cells.end() - p) / 4), kPlainChunk);
            const std::size_t plain = PlainTextCells(cells.bytesAt(p), most, length, lengthLike);
            p += 4 * static_cast<std::int64_t>(plain);
            length += plain;
            textCells += plain;
            work(static_cast<std::int64_t>(plain) + 1);
            if (plain == kPlainChunk) continue;
            const std::uint32_t value = cells.at(p);
            if (cells.isText(p)) {
                lengthLike.push_back(length);  // an ASCII unit: 32 to 126 cells
                ++textCells;
            } else if (value != kSeparator && !cells.isParagraphMark(p) && cells.isText(p + 4)) {
                if (value > 0xFFFF && IsTextUnit(value & 0xFFFF)) {
                    ++textCells;  // a text cell whose high half was changed
                } else {
                    gaps.push_back(length);
                }
            } else {
                break;
            }
            p += 4;
            ++length;
        }
        const std::int64_t stretchEnd = p;  // the cell that ends it
        const bool endIsRunEnd = stretchEnd <= cells.end() - 4;
        const bool paragraphEnd = cells.isParagraphMark(stretchEnd);
        const std::uint32_t runInFront = cells.at(start - 4);
        if (out == nullptr && lengthLike.empty() && textCells >= kLeastCells && endIsRunEnd && length <= 0xE234 &&
            (counted == Counted::Stretches || runInFront == 0 || runInFront >= length)) {
            // Counting only, and nothing here could be a run length: every text cell counts.
            written += static_cast<std::int64_t>(textCells);
            q = paragraphEnd ? stretchEnd + 8 : stretchEnd;
            continue;
        }
        const auto cellAt = [&](std::size_t i) { return cells.at(start + 4 * static_cast<std::int64_t>(i)); };
        runEnds.reset(length);
        for (const std::size_t i : gaps) runEnds.set(i);
        // Whether a run that holds the cells up to index target - 1 ends on a run end.
        const auto runEndsAt = [&](std::uint64_t target) {
            if (target > length) return false;
            return target == length ? endIsRunEnd : runEnds[static_cast<std::size_t>(target)];
        };
        // From the end back: a text cell is a run length when its run ends on a run end.
        // Only a stretch longer than 0xE234 cells can hold a Menksoft unit that does.
        taken.clear();
        const auto takeRunLength = [&](std::size_t i) {
            const std::uint32_t value = cellAt(i);
            if (value <= 0xFFFF && !runEnds[i] && runEndsAt(i + 1 + value)) {
                runEnds.set(i);
                taken.push_back(i);
                --textCells;
            }
        };
        if (length > 0xE234) {
            for (std::size_t i = length; i-- > 0;) {
                takeRunLength(i);
                work(1);
            }
        } else {
            for (std::size_t k = lengthLike.size(); k-- > 0;) {
                takeRunLength(lengthLike[k]);
                work(1);
            }
        }
        // From the start on: a text cell taken for a run length stays one only where a
        // run ends in front of it, by the run lengths before it (the cell in front of
        // the stretch, the gaps, the run lengths kept) or at the stretch's start. A
        // letter whose run would end on a run end by chance is given back.
        // Where the range cuts the stretch short, the run length in front of the run
        // cut through is known by this chain alone.
        if (!taken.empty() || !endIsRunEnd) {
            runStarts.reset(length);
            const auto chain = [&](std::uint64_t target) {
                if (target < length) runStarts.set(static_cast<std::size_t>(target));
            };
            // The stretch's first cell is a run length itself only where the cell in
            // front of it is none (a separator cell, the end of a paragraph mark).
            const std::uint32_t inFront = cells.at(start - 4);
            const bool firstMayBeLength = inFront == 0 || inFront > length;
            if (!firstMayBeLength) chain(inFront);
            // The cells to decide, in order: those that could be run lengths.
            std::reverse(taken.begin(), taken.end());
            if (length > 0xE234) lengthLike = taken;
            std::size_t g = 0;
            for (const std::size_t i : lengthLike) {
                work(1);
                for (; g < gaps.size() && gaps[g] < i; ++g) chain(gaps[g] + 1 + std::uint64_t{cellAt(gaps[g])});
                const std::uint64_t runEnd = i + 1 + std::uint64_t{cellAt(i)};
                const bool startsARun = i == 0 ? firstMayBeLength : runStarts[i];
                if (runEnds[i] && !startsARun) {
                    runEnds.clear(i);
                    ++textCells;
                } else if (!runEnds[i] && startsARun && !endIsRunEnd && runEnd > length) {
                    runEnds.set(i);
                    --textCells;
                }
                if (runEnds[i]) chain(runEnd);
            }
        }
        if (counted == Counted::SureRuns) {
            // A run length in front of the stretch announces where its run ends; the
            // chain of run lengths goes on from there. Fewer than kLeastCells cells
            // behind the last run it reaches are no sure run of text but may be a stray
            // value among the fields behind the run (a record's field after a table
            // entry's run), and are left out.
            const std::uint32_t inFront = cells.at(start - 4);
            std::uint64_t e = runEnds[0] ? 0 : inFront;
            if (e < length && (e == 0 ? runEnds[0] : true)) {
                while (e < length && runEnds[static_cast<std::size_t>(e)]) {
                    const std::uint64_t next = e + 1 + std::uint64_t{cellAt(static_cast<std::size_t>(e))};
                    // A cell that is not text where a run length belongs, announcing a
                    // run longer than the stretch that ends on a run end: a field.
                    if (next > length && endIsRunEnd) {
                        ++e;
                        break;
                    }
                    e = next;
                }
                if (e < length && length - e < kLeastCells) {
                    for (std::size_t i = static_cast<std::size_t>(e); i < length; ++i) {
                        if (!runEnds[i]) {
                            runEnds.set(i);
                            --textCells;
                        }
                    }
                }
            }
        }
        bool kept = textCells >= kLeastCells || runEnds[0];
        if (!kept && textCells > 0) {
            const std::uint32_t lengthInFront = cells.at(start - 4);
            kept = lengthInFront != kOutside && runEndsAt(lengthInFront);
        }
        q = paragraphEnd ? stretchEnd + 8 : stretchEnd;
        if (!kept || textCells == 0) continue;
        if (counted == Counted::SureRuns && textCells < kLeastCells) continue;
        written += static_cast<std::int64_t>(textCells);
        if (out == nullptr) continue;
        for (std::size_t i = 0; i < length; ++i) {
            work(1);
            if (!runEnds[i]) out->Put(static_cast<char16_t>(cellAt(i) & 0xFFFF));
        }
        if (paragraphEnd) {
            out->PutLineEnd();
            written += 2;
            // Empty runs, each with its paragraph mark: empty lines.
            while (cells.at(q) == 0 && cells.isParagraphMark(q + 4)) {
                out->PutLineEnd();
                written += 2;
                q += 12;
            }
        }
    }
    return written;
}

}  // namespace

std::int64_t RecoverCellText(const BoundedInput& input, std::int64_t begin, std::int64_t end, UnitWriter* out,
                             StopCheck* stop) {
    return FindCellText(input, begin, end, out, Counted::Stretches, stop);
}

std::int64_t CountStandingRunText(const BoundedInput& input, std::int64_t begin, std::int64_t end, StopCheck* stop) {
    return FindCellText(input, begin, end, nullptr, Counted::SureRuns, stop);
}

}  // namespace qandor
