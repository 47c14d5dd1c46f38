#include <gtest/gtest.h>

#include "command_line.h"
#include "qandor/lossless_utf8.h"

using namespace qandor;

namespace {

// The parse in a few words: "help", "error", or the form with what it holds.
std::string Describe(const std::vector<std::string>& arguments) {
    std::vector<std::u16string> wide;
    for (const std::string& argument : arguments) wide.push_back(Utf16FromLosslessUtf8(argument));
    std::string error;
    const std::optional<CommandLine> line = ParseCommandLine(wide, error);
    if (!line) return "error";
    if (line->showHelp) return "help";
    if (line->showVersion) return "version";
    std::string text = line->mode == ExtractionMode::Format      ? "format"
                       : line->mode == ExtractionMode::CharRange ? "charset"
                       : line->mode == ExtractionMode::Rescue    ? "rescue"
                                                                 : "auto";
    text += line->encoding == TargetEncoding::Utf8 ? " utf-8" : " utf-16";
    if (line->unicode) text += " unicode";
    const auto add = [&text](const char* prefix, const std::u16string& value) {
        text += prefix;
        text += LosslessUtf8FromUtf16(value);
    };
    if (!line->batch) {
        add(" ", line->source);
        add(" -> ", line->target);
        return text;
    }
    text += " batch";
    for (const std::u16string& path : line->paths) add(" ", path);
    if (line->outFolder) add(" out=", *line->outFolder);
    if (line->force) text += " force";
    if (line->eachDocument) text += " each-document";
    if (line->json) text += " json";
    return text;
}

TEST(CommandLine, Forms) {
    const struct {
        std::vector<std::string> arguments;
        const char* parsed;
    } cases[] = {
        {{"a.wps", "a.txt"}, "rescue utf-16 a.wps -> a.txt"},
        {{"--mode=format", "a.wps", "a.txt"}, "format utf-16 a.wps -> a.txt"},
        {{"--encoding=utf-8", "--mode", "charset", "a.wps", "-"}, "charset utf-8 a.wps -> -"},
        {{"--encoding", "utf-16", "a.wps", "./-"}, "rescue utf-16 a.wps -> ./-"},
        // One file: options end with the first path, as they always did.
        // Options stand anywhere, the GNU way, until "--".
        {{"a.wps", "a.txt", "--mode=charset"}, "charset utf-16 a.wps -> a.txt"},
        {{"a.wps", "--batch"}, "rescue utf-16 batch a.wps"},
        {{"a.wps", "--", "--mode=charset"}, "rescue utf-16 a.wps -> --mode=charset"},
        {{"a.wps", "--help"}, "help"},
        {{"a.wps", "a.txt", "--version"}, "version"},
        {{"a.wps", "a.txt", "--bogus"}, "error"},
        {{"--batch", "docs"}, "rescue utf-16 batch docs"},
        {{"--batch", "docs", "--mode=format"}, "format utf-16 batch docs"},
        {{"--mode", "charset", "--batch", "docs"}, "charset utf-16 batch docs"},
        {{"--mode=auto", "--out", "o", "--batch", "d", "e.wps"}, "auto utf-16 batch d e.wps out=o"},
        // With --batch, options may follow the paths; "--" ends them.
        {{"--batch", "d", "--force", "--json", "--out=o", "--encoding=utf-8"}, "rescue utf-8 batch d out=o force json"},
        {{"--batch", "d", "--", "--json", "-"}, "rescue utf-16 batch d --json -"},
        {{"--batch", "--help"}, "help"},
        {{"--batch"}, "error"},
        {{"--unicode", "a.wps", "a.txt"}, "rescue utf-16 unicode a.wps -> a.txt"},
        {{"--batch", "d", "--unicode", "--encoding=utf-8"}, "rescue utf-8 unicode batch d"},
        {{"a.wps", "--unicode", "a.txt"}, "rescue utf-16 unicode a.wps -> a.txt"},
        {{"--mode=auto", "a.wps", "a.txt"}, "auto utf-16 a.wps -> a.txt"},
        {{"--json", "a.wps", "a.txt"}, "error"},
        {{"--force", "a.wps", "a.txt"}, "error"},
        {{"--each-document", "a.wps", "a.txt"}, "error"},
        {{"--batch", "d", "--each-document", "--force"}, "rescue utf-16 batch d force each-document"},
        {{"--out", "o", "a.wps", "a.txt"}, "error"},
        {{"--encoding=latin-1", "a.wps", "a.txt"}, "error"},
        {{"--encoding"}, "error"},
        {{"--batch", "--out=", "d"}, "error"},
        {{"--batch", "d", "--bogus"}, "error"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& argument : c.arguments) joined += argument + " ";
        EXPECT_EQ(Describe(c.arguments), c.parsed) << joined;
    }
}

// A TARGET whose name promises a format that is not written is refused, whatever the
// letter case, unless --to says what to write; ".txt", ".docx", ".odt" and any other
// name are taken.
TEST(CommandLine, TargetNamedForAnotherFormat) {
    const struct {
        std::vector<std::string> arguments;
        const char* parsed;
    } cases[] = {
        {{"a.wps", "out.pdf"}, "error"},
        {{"a.wps", "out.DOC"}, "error"},
        {{"a.wps", "b.wps"}, "error"},
        {{"--mode=format", "a.wps", "page.html"}, "error"},
        {{"a.wps", "out.rtf", "--batch"}, "rescue utf-16 batch a.wps out.rtf"},
        {{"--to=text", "a.wps", "out.pdf"}, "rescue utf-16 a.wps -> out.pdf"},
        {{"a.wps", "out.text"}, "rescue utf-16 a.wps -> out.text"},
        {{"a.wps", "docs.d/out"}, "rescue utf-16 a.wps -> docs.d/out"},
        {{"a.wps", "x.ps.txt"}, "rescue utf-16 a.wps -> x.ps.txt"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& argument : c.arguments) joined += argument + " ";
        EXPECT_EQ(Describe(c.arguments), c.parsed) << joined;
    }
    std::string error;
    EXPECT_FALSE(ParseCommandLine({u"a.wps", u"out.Pdf"}, error));
    EXPECT_EQ(error,
              "the TARGET's name ends in .pdf, a format qandor-extract does not write: name a .txt, .docx or .odt "
              "TARGET, or give --to=text to write the text there anyway");
}

TEST(CommandLine, RescueModeInBothFormsAndItsJob) {
    for (const std::vector<std::u16string>& arguments :
         {std::vector<std::u16string>{u"--mode=rescue", u"a.wps", u"a.txt"},
          std::vector<std::u16string>{u"--batch", u"d", u"--mode", u"rescue"}}) {
        std::string error;
        const std::optional<CommandLine> line = ParseCommandLine(arguments, error);
        ASSERT_TRUE(line.has_value()) << error;
        EXPECT_EQ(line->mode, ExtractionMode::Rescue);
        const ExtractionRequest request = RequestFor(u"a.wps", u"a.txt");
        const JobOptions options = OptionsFor(line->mode, line->encoding, line->unicode);
        EXPECT_EQ(request.sourcePath, u"a.wps");
        EXPECT_EQ(request.targetPath, u"a.txt");
        EXPECT_EQ(options.mode, ExtractionMode::Rescue);
        EXPECT_TRUE(options.refuseNoText);
    }
    // The dialog's modes write what they find, also where that is nothing.
    for (const ExtractionMode mode : {ExtractionMode::Format, ExtractionMode::CharRange}) {
        EXPECT_FALSE(OptionsFor(mode, TargetEncoding::Utf16LittleEndian, false).refuseNoText);
    }
    EXPECT_TRUE(OptionsFor(ExtractionMode::Auto, TargetEncoding::Utf16LittleEndian, false).refuseNoText);
    std::string error;
    EXPECT_FALSE(ParseCommandLine({u"--mode=rescued", u"a.wps", u"a.txt"}, error).has_value());
    EXPECT_EQ(error, "unknown mode 'rescued' (format, charset, auto or rescue)");
}

}  // namespace
