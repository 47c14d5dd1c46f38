/*
 * Checks the exact text produced for JSON output: first single strings with their escapes, then
 * whole lines for file results. Most results in the line test are copies of an earlier one with a
 * few fields changed, so a field that is not set again carries over into the next expected line.
 * The expected lines are raw literals joined to a plain "\n", which makes the order of the keys
 * and the closing line feed part of the check.
 */
#include <gtest/gtest.h>

#include "json_report.h"
#include "qandor/lossless_utf8.h"

using namespace qandor;

namespace {

TEST(JsonReport, StringsAreEscapedAndPathBytesKept) {
    const struct {
        std::u16string text;
        const char* json;
    } cases[] = {
        {u"docs/a.wps", R"("docs/a.wps")"},
        {u"say \"hi\"\\now", R"("say \"hi\"\\now")"},
        {u"\b\f\n\r\t\x01\x1F\x7F", "\"\\b\\f\\n\\r\\t\\u0001\\u001f\x7F\""},
        {u"无法打开源文件 ᠮᠣᠩᠭᠣᠯ", "\"无法打开源文件 ᠮᠣᠩᠭᠣᠯ\""},
        {u"\U0001F600", "\"\xF0\x9F\x98\x80\""},
        // Bytes that are not UTF-8, as the path holds them.
        {Utf16FromLosslessUtf8("a\xFF\xFE.wps"), R"("a\udcff\udcfe.wps")"},
        {{u'a', 0xD800, u'b'}, R"("a\ud800b")"},
    };
    for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

TEST(JsonReport, OneLineAFile) {
    FileResult extracted;
    extracted.source = u"d/a.wps";
    extracted.target = u"d/a.txt";
    extracted.status = FileStatus::Extracted;
    extracted.report.mode = ModeUsed::Format;
    // The three values are textBox, table and text, in the order in which the line prints them.
    extracted.report.regions = FormatRegions{true, false, true};
    extracted.report.units = 1234;
    EXPECT_EQ(JsonLine(extracted), R"({"source":"d/a.wps","target":"d/a.txt","status":"extracted","mode":"format",)"
                                   R"("regions":{"textBox":true,"table":false,"text":true},"units":1234,"replaced":0,)"
                                   R"("message":null})"
                                   "\n");

    FileResult fellBack = extracted;
    // CharRange is printed as "charset", the name that the `--mode` option uses.
    fellBack.report.mode = ModeUsed::CharRange;
    // With a mode set, regions that were not found print as an object of three false values; null
    // appears only in the results below that have no mode.
    fellBack.report.regions = FormatRegions{};
    fellBack.report.replacedUnits = 3;
    EXPECT_EQ(JsonLine(fellBack), R"({"source":"d/a.wps","target":"d/a.txt","status":"extracted","mode":"charset",)"
                                  R"("regions":{"textBox":false,"table":false,"text":false},"units":1234,"replaced":3,)"
                                  R"("message":null})"
                                  "\n");

    FileResult converted = extracted;
    converted.report.convertedUnits = 1100;
    // The line gains the "converted" key, between "replaced" and "message". The other results
    // leave this flag alone and have no such key, not even with a value of 0.
    converted.countConverted = true;
    EXPECT_EQ(JsonLine(converted), R"({"source":"d/a.wps","target":"d/a.txt","status":"extracted","mode":"format",)"
                                   R"("regions":{"textBox":true,"table":false,"text":true},"units":1234,"replaced":0,)"
                                   R"("converted":1100,"message":null})"
                                   "\n");

    FileResult rescued = extracted;
    rescued.report.mode = ModeUsed::Rescue;
    // The values print as fromRegions, recovered, documents, transfer and textFound; 900 + 334
    // makes up the 1234 units. The copy is taken from `extracted`, not `converted`, so no
    // "converted" key appears.
    rescued.report.rescue = RescueCounts{900, 334, 1, TransferNote::None, true};
    EXPECT_EQ(JsonLine(rescued), R"({"source":"d/a.wps","target":"d/a.txt","status":"extracted","mode":"rescue",)"
                                 R"("regions":{"textBox":true,"table":false,"text":true},"units":1234,"replaced":0,)"
                                 R"("fromRegions":900,"recovered":334,"documents":1,"transfer":null,"textFound":true,)"
                                 R"("message":null})"
                                 "\n");

    // Several documents, a transfer undone, and a file in which nothing was found.
    rescued.report.rescue = RescueCounts{900, 334, 3, TransferNote::LineEndsUndone, true};
    EXPECT_EQ(JsonLine(rescued), R"({"source":"d/a.wps","target":"d/a.txt","status":"extracted","mode":"rescue",)"
                                 R"("regions":{"textBox":true,"table":false,"text":true},"units":1234,"replaced":0,)"
                                 R"("fromRegions":900,"recovered":334,"documents":3,)"
                                 R"("transfer":"line ends converted by a text transfer: undone","textFound":true,)"
                                 R"("message":null})"
                                 "\n");
    rescued.report.rescue = RescueCounts{0, 0, 0, TransferNote::None, false};
    // Only the changed part of the line is searched for; "message" at its end pins "textFound" as
    // the last of the rescue keys.
    EXPECT_NE(JsonLine(rescued).find(R"("recovered":0,"documents":0,"transfer":null,"textFound":false,"message")"),
              std::string::npos);

    // The report is left untouched, so mode and regions print as null and the counts as 0.
    FileResult skipped;
    skipped.source = u"d/b.wps";
    skipped.target = u"d/b.txt";
    skipped.status = FileStatus::Skipped;
    skipped.message = u"the target exists";
    EXPECT_EQ(JsonLine(skipped), R"({"source":"d/b.wps","target":"d/b.txt","status":"skipped","mode":null,)"
                                 R"("regions":null,"units":0,"replaced":0,"message":"the target exists"})"
                                 "\n");

    // Nothing was written: no target.
    FileResult noText = rescued;
    // The copy still holds the target d/a.txt, yet the line must print null: the status decides,
    // not the stored name.
    noText.status = FileStatus::NoText;
    noText.report.regions = FormatRegions{};
    noText.report.units = 0;
    // The fields left out take their defaults, which the expected line shows as one document, no
    // transfer and no text found. This differs from the case above that passes 0 documents
    // explicitly.
    noText.report.rescue = RescueCounts{0, 0};
    noText.message = u"no text found: not a WPS2002 document";
    EXPECT_EQ(JsonLine(noText), R"({"source":"d/a.wps","target":null,"status":"no-text","mode":"rescue",)"
                                R"("regions":{"textBox":false,"table":false,"text":false},"units":0,"replaced":0,)"
                                R"("fromRegions":0,"recovered":0,"documents":1,"transfer":null,"textFound":false,)"
                                R"("message":"no text found: not a WPS2002 document"})"
                                "\n");

    // No target is set at all here, and that too prints as null, not as an empty string.
    FileResult unreadFolder;
    unreadFolder.source = u"d/locked";
    unreadFolder.status = FileStatus::Failed;
    unreadFolder.message = u"cannot read the folder";
    EXPECT_EQ(JsonLine(unreadFolder), R"({"source":"d/locked","target":null,"status":"failed","mode":null,)"
                                      R"("regions":null,"units":0,"replaced":0,"message":"cannot read the folder"})"
                                      "\n");
}

}  // namespace
