/*
 * Pins the exact text that Summary makes from a list of batch results, headings and totals line
 * included. Each test builds FileResult values by hand through Result, fills in the report fields
 * that matter to it, and compares the whole returned string, so a change of wording, spacing or
 * order fails here. No files are read and no state is shared between the tests.
 */
#include <gtest/gtest.h>

#include "summary_report.h"

using namespace qandor;

namespace {

// The target is the source with its last three units replaced, so "d/a.wps" gives "d/a.txt". The
// source needs at least three units: with fewer, size() - 3 wraps around and replace throws
// std::out_of_range.
FileResult Result(const char16_t* source, FileStatus status, const char16_t* message = u"") {
    FileResult result;
    result.source = source;
    result.target = std::u16string(source).replace(std::u16string(source).size() - 3, 3, u"txt");
    result.status = status;
    result.message = message;
    return result;
}

TEST(SummaryReport, ExtractedThenSkippedThenFailedThenTotals) {
    FileResult format = Result(u"d/a.wps", FileStatus::Extracted);
    format.report.mode = ModeUsed::Format;
    // The flags stand for text box, table and text in that order, so true, false, true prints as
    // "text box, text".
    format.report.regions = FormatRegions{true, false, true};
    format.report.units = 120;
    FileResult fellBack = Result(u"d/b.wps", FileStatus::Extracted);
    fellBack.report.mode = ModeUsed::CharRange;
    // Assigning regions with no flag set is what yields "as format mode found no region"; d/d.wps
    // below has the same mode but leaves regions unassigned, and its line lacks that clause.
    fellBack.report.regions = FormatRegions{};
    fellBack.report.units = 8;
    fellBack.report.replacedUnits = 2;
    fellBack.report.convertedUnits = 5;
    fellBack.countConverted = true;
    FileResult raw = Result(u"d/c.wps", FileStatus::Extracted);
    raw.report.mode = ModeUsed::Format;
    // The same empty regions under Format mode read differently: "no region found: raw bytes".
    raw.report.regions = FormatRegions{};
    raw.report.units = 4;
    FileResult charset = Result(u"d/d.wps", FileStatus::Extracted);
    charset.report.mode = ModeUsed::CharRange;
    charset.report.units = 0;

    // The statuses are mixed on purpose: the summary must group them by status yet keep the given
    // order within a group, so d/x.wps stays before d/y.wps.
    const std::vector<FileResult> results = {
        Result(u"d/x.wps", FileStatus::Failed, u"无法打开源文件 d/x.wps"),
        format,
        Result(u"d/s.wps", FileStatus::Skipped, u"the target exists"),
        fellBack,
        raw,
        charset,
        Result(u"d/y.wps", FileStatus::Failed, u"Out of memory."),
    };
    // Extracted and skipped lines show source and target, failed ones the source alone. A replaced
    // count of zero is left out, while "0 units" is still printed.
    EXPECT_EQ(Summary(results),
              "Extracted:\n"
              "  d/a.wps -> d/a.txt: format mode (regions: text box, text), 120 units\n"
              "  d/b.wps -> d/b.txt: charset mode, as format mode found no region, 8 units, 2 replaced by U+FFFD, 5 "
              "converted to Unicode\n"
              "  d/c.wps -> d/c.txt: format mode, no region found: raw bytes, 4 units\n"
              "  d/d.wps -> d/d.txt: charset mode, 0 units\n"
              "Skipped:\n"
              "  d/s.wps -> d/s.txt: the target exists\n"
              "Failed:\n"
              "  d/x.wps: 无法打开源文件 d/x.wps\n"
              "  d/y.wps: Out of memory.\n"
              "4 extracted, 1 skipped, 2 failed\n");
    // With no results there are no headings, but the totals line remains.
    EXPECT_EQ(Summary({}), "0 extracted, 0 skipped, 0 failed\n");
}

// Files without text stand before the failures, and their count is told only where
// there are any.
TEST(SummaryReport, NoTextHasASectionAndACountOfItsOwn) {
    FileResult rescued = Result(u"d/a.wps", FileStatus::Extracted);
    rescued.report.mode = ModeUsed::Rescue;
    rescued.report.regions = FormatRegions{};
    rescued.report.rescue = RescueCounts{0, 2};
    rescued.report.units = 40;
    const std::vector<FileResult> results = {
        Result(u"d/x.wps", FileStatus::Failed, u"Out of memory."),
        Result(u"d/n.wps", FileStatus::NoText, u"no text found: not a WPS2002 document"),
        rescued,
        Result(u"d/\x1bm.wps", FileStatus::NoText, u"no text found: not a WPS2002 document"),
    };
    // A status without files gets no heading, yet "0 skipped" stays in the totals.
    EXPECT_EQ(Summary(results),
              "Extracted:\n"
              "  d/a.wps -> d/a.txt: rescue mode (regions: none; 0 units from them, 2 recovered outside them), 40 "
              "units\n"
              "No text:\n"
              "  d/n.wps: no text found: not a WPS2002 document\n"
              "  d/\\x1bm.wps: no text found: not a WPS2002 document\n"
              "Failed:\n"
              "  d/x.wps: Out of memory.\n"
              "1 extracted, 0 skipped, 1 failed, 2 with no text\n");
}

TEST(SummaryReport, RescueModeTellsTheUnitsFromRegionsAndRecovered) {
    FileResult rescued = Result(u"d/r.wps", FileStatus::Extracted);
    rescued.report.mode = ModeUsed::Rescue;
    rescued.report.regions = FormatRegions{true, true, false};
    rescued.report.rescue = RescueCounts{300, 5000};
    rescued.report.units = 5600;
    // The copies keep source and target, so one path appears four times below: results are listed
    // one by one, never merged.
    FileResult nothingFound = rescued;
    nothingFound.report.regions = FormatRegions{};
    nothingFound.report.rescue = RescueCounts{0, 12};
    nothingFound.report.units = 107;
    // The third count is the number of documents. It is told for 2 here, but not for the 1 in the
    // next result.
    FileResult several = rescued;
    several.report.rescue = RescueCounts{600, 0, 2};
    FileResult transferred = rescued;
    transferred.report.rescue = RescueCounts{300, 0, 1, TransferNote::LineEndsUndone};
    // The unit total is printed as reported, not summed from the rescue counts: 300 and 5000 stand
    // beside 5600.
    EXPECT_EQ(Summary({rescued, nothingFound, several, transferred}),
              "Extracted:\n"
              "  d/r.wps -> d/r.txt: rescue mode (regions: text box, table; 300 units from them, "
              "5000 recovered outside them), 5600 units\n"
              "  d/r.wps -> d/r.txt: rescue mode (regions: none; 0 units from them, 12 recovered "
              "outside them), 107 units\n"
              "  d/r.wps -> d/r.txt: rescue mode (regions: text box, table; 600 units from them, "
              "0 recovered outside them; 2 documents), 5600 units\n"
              "  d/r.wps -> d/r.txt: rescue mode (regions: text box, table; 300 units from them, "
              "0 recovered outside them; line ends converted by a text transfer: undone), 5600 units\n"
              "4 extracted, 0 skipped, 0 failed\n");
}

// A control character in a file name reaches the terminal escaped, never as itself.
TEST(SummaryReport, ControlCharactersAreEscaped) {
    // Result carries the ESC over into the target, so both paths on the line must come out
    // escaped.
    FileResult extracted = Result(u"d/\x1b[2Ja.wps", FileStatus::Extracted);
    extracted.report.mode = ModeUsed::CharRange;
    // The message repeats the name, so messages need escaping too. Newline, carriage return and
    // tab get their short escapes, other controls two hex digits, including U+009B above the ASCII
    // range.
    const std::vector<FileResult> results = {
        extracted,
        Result(u"d/line\nbreak\r\t\x7f\x9b.wps", FileStatus::Failed, u"无法打开源文件 d/line\nbreak\r\t\x7f\x9b.wps"),
    };
    EXPECT_EQ(Summary(results),
              "Extracted:\n  d/\\x1b[2Ja.wps -> d/\\x1b[2Ja.txt: charset mode, 0 units\n"
              "Failed:\n  d/line\\nbreak\\r\\t\\x7f\\x9b.wps: 无法打开源文件 d/line\\nbreak\\r\\t\\x7f\\x9b.wps\n"
              "1 extracted, 0 skipped, 1 failed\n");
#ifndef _WIN32
    // A name that holds a backslash and "x1b" is not shown as the escape of ESC.
    EXPECT_EQ(Summary({Result(u"d/\\x1b.wps", FileStatus::Failed, u"gone")}),
              "Failed:\n  d/\\\\x1b.wps: gone\n0 extracted, 0 skipped, 1 failed\n");
#endif
}

}  // namespace
