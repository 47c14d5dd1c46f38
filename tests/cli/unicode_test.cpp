// --unicode on generated sample documents, in the one-file and the batch form and with
// either encoding: the Menksoft glyph codes become Unicode Mongolian, the text around
// them stays, and without the option the target is what it always was.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli_runner.h"
#include "qandor/lossless_utf8.h"
#include "sample_document.h"
#include "temp_dir.h"
#include "text/menksoft_to_unicode.h"
#include "wps_fixture.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

bool IsMenksoft(char16_t unit) { return unit >= 0xE234 && unit <= 0xE34F; }

// The text with its Mongolian taken out: the ASCII units other than the space (a space
// next to Mongolian may become a narrow no-break space, and the conversion puts in the
// spaces a writer forgot, so spaces are no part of the comparison).
std::u16string AsciiOtherThanSpace(std::u16string_view text) {
    std::u16string kept;
    for (char16_t unit : text) {
        if (unit < 0x80 && unit != u' ') kept += unit;
    }
    return kept;
}

std::u16string FromUtf16Target(const std::vector<std::uint8_t>& bytes) {
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    std::u16string units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    }
    return units;
}

std::u16string FromUtf8Target(const std::vector<std::uint8_t>& bytes) {
    return Utf16FromLosslessUtf8(std::string(bytes.begin(), bytes.end()));
}

class Unicode : public testing::Test {
protected:
    void SetUp() override {
        document = qandor::samples::MakeSampleDocument(7, 48 * 1024);
        WriteBytes(dir / "sample.wps", document.bytes);
        rescued = document.ExpectedFormatOutput();
        glyphs = static_cast<std::size_t>(std::count_if(rescued.begin(), rescued.end(), IsMenksoft));
        ASSERT_GT(glyphs, 1000u) << "the sample holds too little Mongolian";
    }
    // Format mode in both forms, for the sample's expected format-mode output.
    CliRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "--mode=format");
        return RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments));
    }

    TempDir dir;
    qandor::samples::SampleDocument document;
    std::u16string rescued;  // what format mode rescues, unconverted
    std::size_t glyphs = 0;
};

TEST_F(Unicode, SampleRescuedAsUtf8HoldsNoMenksoftAndKeepsTheTextAroundIt) {
    const CliRun run = Run({"--unicode", "--encoding=utf-8", "sample.wps", "sample.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "提取成功!\r\n\r\n文本文件存放路径：\r\nsample.txt\n" + std::to_string(glyphs) +
                           " units converted to Unicode\n");

    const std::u16string text = FromUtf8Target(ReadBytes(dir / "sample.txt"));
    const auto left = std::find_if(text.begin(), text.end(), IsMenksoft);
    EXPECT_EQ(left, text.end()) << "a Menksoft unit at " << (left - text.begin());
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](char16_t u) { return u >= 0x1820 && u <= 0x1842; }));
    EXPECT_TRUE(AsciiOtherThanSpace(text) == AsciiOtherThanSpace(rescued));
    EXPECT_TRUE(text == ConvertMenksoftToUnicode(rescued));
}

TEST_F(Unicode, BothFormsAndBothEncodingsWriteTheSameConvertedText) {
    const std::u16string converted = ConvertMenksoftToUnicode(rescued);
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/sample.wps", document.bytes);
    for (const char* encoding : {"utf-8", "utf-16"}) {
        SCOPED_TRACE(encoding);
        const bool utf8 = std::string(encoding) == "utf-8";
        const auto decode = [utf8](const fs::path& file) {
            return utf8 ? FromUtf8Target(ReadBytes(file)) : FromUtf16Target(ReadBytes(file));
        };
        const std::string encodingOption = std::string("--encoding=") + encoding;

        CliRun run = Run({"--unicode", encodingOption, "sample.wps", "one.txt"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(decode(dir / "one.txt") == converted);

        run = Run({"--batch", "--force", "--unicode", encodingOption, "d"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadBytes(dir / "d/sample.txt"), ReadBytes(dir / "one.txt"));
        EXPECT_NE(run.out.find(", " + std::to_string(glyphs) + " converted to Unicode\n"), std::string::npos)
            << run.out;

        run = Run({"--batch", "--force", "--json", encodingOption, "d", "--unicode"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(ReadBytes(dir / "d/sample.txt"), ReadBytes(dir / "one.txt"));
        EXPECT_NE(run.out.find(",\"converted\":" + std::to_string(glyphs) + ",\"message\":null}\n"), std::string::npos)
            << run.out;
    }
}

// Without --unicode the target is the rescue the generator expects, byte for byte, and
// the reports say nothing of a conversion.
TEST_F(Unicode, WithoutTheOptionNothingChanges) {
    const std::vector<std::uint8_t> expected = qandor::samples::ExpectedTargetFile(document);
    CliRun run = Run({"sample.wps", "plain.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "提取成功!\r\n\r\n文本文件存放路径：\r\nplain.txt\n");
    EXPECT_TRUE(ReadBytes(dir / "plain.txt") == expected);

    run = Run({"--unicode", "sample.wps", "converted.txt"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(ReadBytes(dir / "converted.txt"), expected);

    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/sample.wps", document.bytes);
    run = Run({"--batch", "d"});
    EXPECT_TRUE(ReadBytes(dir / "d/sample.txt") == expected);
    EXPECT_EQ(run.out.find("converted"), std::string::npos) << run.out;
    run = Run({"--batch", "--force", "--json", "d"});
    EXPECT_TRUE(ReadBytes(dir / "d/sample.txt") == expected);
    EXPECT_EQ(run.out.find("converted"), std::string::npos) << run.out;
}

}  // namespace
