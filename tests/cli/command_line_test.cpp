/*
 * Checks how argument lists are parsed, mostly by table: a row holds the arguments and the result
 * expected of them. Describe flattens a parsed command line into one string, with its words in a
 * fixed order, so a single comparison covers mode, encoding, options and paths. A refusal comes
 * out of it as plain "error", so the exact messages are compared by direct calls to
 * ParseCommandLine. The step from parsed values to a job is checked as well, through RequestFor
 * and OptionsFor. The paths in the rows are only names; no test here creates a file.
 */
#include <gtest/gtest.h>

#include "command_line.h"
#include "qandor/document_parts.h"
#include "qandor/lossless_utf8.h"

using namespace qandor;

namespace {

// The parse in a few words: "help", "error", or the form with what it holds.
std::string Describe(const std::vector<std::string>& arguments) {
    // The rows are written as narrow strings but the parser takes UTF-16. Paths are converted back
    // by the reverse function below, so a row can name them just as they were passed in.
    std::vector<std::u16string> wide;
    for (const std::string& argument : arguments) wide.push_back(Utf16FromLosslessUtf8(argument));
    // The message is dropped here, so a row expecting "error" passes whatever the reason for the
    // refusal. A row that must fail for one particular reason belongs in UsageErrorMessages.
    std::string error;
    const std::optional<CommandLine> line = ParseCommandLine(wide, error);
    if (!line) return "error";
    // Help and version hide everything else that was parsed: "a.wps --help" gives just "help".
    // Help is tested first, so the row "--version --help", which expects "version", also proves
    // that the parser leaves showHelp unset once it has met --version.
    if (line->showHelp) return "help";
    if (line->showVersion) return "version";
    // The last arm takes whatever is not named above it, so a further mode would read as "auto"
    // until it gets an arm of its own.
    std::string text = line->mode == ExtractionMode::Format      ? "format"
                       : line->mode == ExtractionMode::CharRange ? "charset"
                       : line->mode == ExtractionMode::Rescue    ? "rescue"
                                                                 : "auto";
    text += line->encoding == TargetEncoding::Utf8 ? " utf-8" : " utf-16";
    // The field is optional: the word appears when a spelling was chosen, and the suffix only for
    // the legacy one. "--unicode" and "--unicode=current" therefore give the same text.
    if (line->unicode) text += " unicode";
    if (line->unicode == UnicodeSpelling::Legacy) text += "=legacy";
    // The kind of target, where it is a document: by --to or by the TARGET's name.
    if (line->to != TargetKind::Text) text += " to=" + std::string(TargetExtension(line->to));
    // Plain Mongolian leaves no word, which is how the row giving zh and then mn shows that the
    // later option took effect: its expected text has no heading part.
    if (line->headingLanguage == HeadingLanguage::MongolianAndCyrillic) text += " heading=mn-Cyrl";
    if (line->headingLanguage == HeadingLanguage::MongolianAndChinese) text += " heading=zh";
    // Appends to text through the reference it captures. The prefix brings its own blank or arrow,
    // so an empty path still leaves a trace: the batch paths "-" and "" give " - " with the blank
    // at the end.
    const auto add = [&text](const char* prefix, const std::u16string& value) {
        text += prefix;
        text += LosslessUtf8FromUtf16(value);
    };
    // The one-file form ends here without looking at the batch fields. Nothing is lost by that,
    // since the rows giving --out, --force, --each-document or --json without --batch expect an
    // error.
    if (!line->batch) {
        add(" ", line->source);
        add(" -> ", line->target);
        return text;
    }
    text += " batch";
    for (const std::u16string& path : line->paths) add(" ", path);
    // From here the order of the words is that of these lines, not of the arguments: "--force
    // --json --out=o" is expected as "out=o force json". Expected strings in new rows must follow
    // it.
    if (line->outFolder) add(" out=", *line->outFolder);
    if (line->force) text += " force";
    if (line->eachDocument) text += " each-document";
    if (line->json) text += " json";
    return text;
}

TEST(CommandLine, Forms) {
    // Options left out show their defaults, rescue and utf-16. A value may stand after "=" or as
    // the next argument, and after "--" even "--mode=charset" is a path, which is why that row has
    // it as the TARGET.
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
        // The rows share one EXPECT_EQ and so one line number; the joined arguments tell which row
        // failed.
        for (const std::string& argument : c.arguments) joined += argument + " ";
        EXPECT_EQ(Describe(c.arguments), c.parsed) << joined;
    }
}

// A TARGET whose name promises a format that is not written is refused, whatever the
// letter case, unless --to says what to write; ".txt", ".docx", ".odt" and any other
// name are taken.
TEST(CommandLine, TargetNamedForAnotherFormat) {
    // The rows with --batch and with dots elsewhere mark the limits of the refusal. In a batch
    // "out.rtf" is one more path and not a TARGET, even though --batch comes after it, so the name
    // can be judged only once all arguments are read. In "docs.d/out" the dot belongs to the
    // folder, and in "x.ps.txt" the last extension decides.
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
    // The message names the extension in small letters although the argument has ".Pdf".
    EXPECT_FALSE(ParseCommandLine({u"a.wps", u"out.Pdf"}, error));
    EXPECT_EQ(error,
              "the TARGET's name ends in .pdf, a format qandor-extract does not write: name a .txt, .docx or .odt "
              "TARGET, or give --to=text to write the text there anyway");
}

TEST(CommandLine, RescueModeInBothFormsAndItsJob) {
    // The element type is spelled out because nested braces alone would give the loop no type to
    // deduce. The second list also puts the option after the path, with its value as a separate
    // argument.
    for (const std::vector<std::u16string>& arguments :
         {std::vector<std::u16string>{u"--mode=rescue", u"a.wps", u"a.txt"},
          std::vector<std::u16string>{u"--batch", u"d", u"--mode", u"rescue"}}) {
        std::string error;
        const std::optional<CommandLine> line = ParseCommandLine(arguments, error);
        // ASSERT and not EXPECT: the lines below dereference the result, so the test has to stop
        // here if there is none.
        ASSERT_TRUE(line.has_value()) << error;
        EXPECT_EQ(line->mode, ExtractionMode::Rescue);
        // The paths are fixed, so both rounds build the same request; what varies with the parsed
        // line is the options.
        const ExtractionRequest request = RequestFor(u"a.wps", u"a.txt");
        const JobOptions options = OptionsFor(line->mode, line->encoding, line->unicode);
        EXPECT_EQ(request.sourcePath, u"a.wps");
        EXPECT_EQ(request.targetPath, u"a.txt");
        EXPECT_EQ(options.mode, ExtractionMode::Rescue);
        EXPECT_TRUE(options.refuseNoText);
    }
    // The dialog's modes write what they find, also where that is nothing.
    for (const ExtractionMode mode : {ExtractionMode::Format, ExtractionMode::CharRange}) {
        EXPECT_FALSE(OptionsFor(mode, TargetEncoding::Utf16LittleEndian, std::nullopt).refuseNoText);
    }
    // Auto goes with rescue here, not with the two modes of the loop above.
    EXPECT_TRUE(OptionsFor(ExtractionMode::Auto, TargetEncoding::Utf16LittleEndian, std::nullopt).refuseNoText);
    std::string error;
    // One letter more than a valid mode: the whole word has to match, not just its beginning.
    EXPECT_FALSE(ParseCommandLine({u"--mode=rescued", u"a.wps", u"a.txt"}, error).has_value());
    EXPECT_EQ(error, "unknown mode 'rescued' (format, charset, auto or rescue)");
}

// Every spelling of every option, and which one wins where several are given.
TEST(CommandLine, EveryOptionForm) {
    // An option that needs a value takes the next argument whatever it looks like: in "--mode
    // --help" the mode is "--help", hence an error, and in "--out --force" the folder is
    // "--force". Likewise only the first "--" ends the options; a second one is a path.
    const struct {
        std::vector<std::string> arguments;
        const char* parsed;
    } cases[] = {
        {{"-h"}, "help"},
        {{"--version", "--help"}, "version"},
        {{"--help", "--version"}, "help"},
        {{"--help", "--bogus"}, "help"},
        {{"--bogus", "--help"}, "error"},
        {{"--help=yes"}, "error"},
        {{"-h=1"}, "error"},
        {{"--version=2"}, "error"},
        {{"--batch=yes", "d"}, "error"},
        {{"--force=no", "--batch", "d"}, "error"},
        {{"--json=1", "--batch", "d"}, "error"},
        {{"--each-document=1", "--batch", "d"}, "error"},
        {{"-x", "a.wps", "a.txt"}, "error"},
        {{"--MODE=format", "a.wps", "a.txt"}, "error"},
        {{"--mode", "--help"}, "error"},
        {{"--mode=format", "--mode=charset", "a.wps", "a.txt"}, "charset utf-16 a.wps -> a.txt"},
        {{"--mode", "auto", "--mode", "format", "a.wps", "a.txt"}, "format utf-16 a.wps -> a.txt"},
        {{"--encoding=utf-8", "--encoding", "utf-16", "a.wps", "a.txt"}, "rescue utf-16 a.wps -> a.txt"},
        {{"--unicode=legacy", "a.wps", "a.txt"}, "rescue utf-16 unicode=legacy a.wps -> a.txt"},
        {{"--unicode=current", "a.wps", "a.txt"}, "rescue utf-16 unicode a.wps -> a.txt"},
        {{"--unicode=legacy", "--unicode", "a.wps", "a.txt"}, "rescue utf-16 unicode=legacy a.wps -> a.txt"},
        {{"--unicode=legacy", "--unicode=current", "a.wps", "a.txt"}, "rescue utf-16 unicode a.wps -> a.txt"},
        // After "--unicode " comes a path, never a spelling.
        {{"--unicode", "legacy", "a.txt"}, "rescue utf-16 unicode legacy -> a.txt"},
        {{"--unicode="}, "error"},
        {{"--unicode=LEGACY", "a.wps", "a.txt"}, "error"},
        // A --to that is given wins over the TARGET's name; the last one given wins.
        {{"a.wps", "a.DOCX"}, "rescue utf-16 to=docx a.wps -> a.DOCX"},
        {{"--to=text", "a.wps", "a.docx"}, "rescue utf-16 a.wps -> a.docx"},
        {{"--to", "text", "a.wps", "a.odt"}, "rescue utf-16 a.wps -> a.odt"},
        {{"--to=odt", "--to=text", "a.wps", "a.txt"}, "rescue utf-16 a.wps -> a.txt"},
        {{"--to=text", "--to", "odt", "a.wps", "a.docx"}, "rescue utf-16 to=odt a.wps -> a.docx"},
        {{"--batch", "d", "--to=docx"}, "rescue utf-16 to=docx batch d"},
        {{"--to"}, "error"},
        {{"--to=pdf", "a.wps", "a.txt"}, "error"},
        {{"--heading-language=zh", "a.wps", "a.txt"}, "rescue utf-16 heading=zh a.wps -> a.txt"},
        {{"--heading-language", "mn-Cyrl", "a.wps", "a.txt"}, "rescue utf-16 heading=mn-Cyrl a.wps -> a.txt"},
        // The language's other names, in any letter case, as the page passes them.
        {{"--heading-language=ZH-cn", "a.wps", "a.txt"}, "rescue utf-16 heading=zh a.wps -> a.txt"},
        {{"--heading-language=mn-MN", "a.wps", "a.txt"}, "rescue utf-16 heading=mn-Cyrl a.wps -> a.txt"},
        {{"--heading-language=zh", "--heading-language=mn", "a.wps", "a.txt"}, "rescue utf-16 a.wps -> a.txt"},
        {{"--heading-language"}, "error"},
        {{"--batch", "--batch", "d"}, "rescue utf-16 batch d"},
        {{"--batch", "d", "--out", "o", "--out=p"}, "rescue utf-16 batch d out=p"},
        {{"--batch", "--out", "--force", "d"}, "rescue utf-16 batch d out=--force"},
        {{"--batch", "d", "--out"}, "error"},
        {{"--batch", "d", "--", "--"}, "rescue utf-16 batch d --"},
        {{"--batch", "-", ""}, "rescue utf-16 batch - "},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& argument : c.arguments) joined += argument + " ";
        // A build without the documents refuses every document kind.
        const bool document = std::string_view(c.parsed).find(" to=") != std::string_view::npos;
        // Rows whose final kind is text keep their expectation in either build. "--to=odt
        // --to=text" is one of them, so a build without documents must judge the kind that wins
        // and not refuse at the first --to it reads.
        EXPECT_EQ(Describe(c.arguments), document && !kDocumentsBuilt ? "error" : c.parsed) << joined;
    }
}

// What a usage error says: the first fault in the arguments, in their order, is named;
// then what the form lacks.
TEST(CommandLine, UsageErrorMessages) {
    // Some rows fix which complaint comes first. "--json a" lacks a TARGET too, yet --json is
    // named. "--encoding=utf-16" is refused with a document although it equals the default, so it
    // matters that the option was given, not what it says. Without documents in the build, that
    // reason comes before the clash with --encoding.
    const struct {
        std::vector<std::u16string> arguments;
        const char* error;
    } cases[] = {
        {{u"--bogus", u"--mode=x"}, "unknown option '--bogus'"},
        {{u"--mode=x", u"--bogus"}, "unknown mode 'x' (format, charset, auto or rescue)"},
        {{u"--mode="}, "unknown mode '' (format, charset, auto or rescue)"},
        {{u"--mode"}, "--mode needs a value"},
        {{u"--encoding=utf8"}, "unknown encoding 'utf8' (utf-16 or utf-8)"},
        {{u"--encoding"}, "--encoding needs a value"},
        {{u"--unicode=old"}, "unknown spelling 'old' (current or legacy)"},
        {{u"--to=rtf"}, "unknown kind 'rtf' for --to (text, docx or odt)"},
        {{u"--to"}, "--to needs a value"},
        {{u"--heading-language=en"}, "unknown language 'en' for --heading-language (mn, mn-Cyrl or zh)"},
        {{u"--heading-language"}, "--heading-language needs a value"},
        {{u"--out"}, "--out needs a value"},
        {{u"--out", u""}, "--out needs a folder"},
        {{u"--help=1"}, "unknown option '--help=1'"},
        {{u"--batch"}, "--batch needs at least one PATH"},
        {{u"--", u"--batch"}, "SOURCE and TARGET are needed"},
        {{u"a", u"b", u"c"}, "too many arguments"},
        // The batch form's options name themselves, --out before --force, --each-document
        // and --json, whatever their order.
        {{u"--json", u"--each-document", u"--force", u"--out=o", u"a", u"b"}, "--out works with --batch only"},
        {{u"--json", u"--each-document", u"--force", u"a", u"b"}, "--force works with --batch only"},
        {{u"--json", u"--each-document", u"a", u"b"}, "--each-document works with --batch only"},
        {{u"--json", u"a", u"b"}, "--json works with --batch only"},
        {{u"--json", u"a"}, "--json works with --batch only"},
        {{u"--to=docx", u"--encoding=utf-16", u"--batch", u"d"},
         kDocumentsBuilt ? "--encoding does not apply to --to=docx (a document holds Unicode Mongolian)"
                         : "--to=docx: the documents (.docx, .odt) are not in this build"},
        {{u"--encoding=utf-8", u"a.wps", u"a.odt"},
         kDocumentsBuilt ? "--encoding does not apply to --to=odt (a document holds Unicode Mongolian)"
                         : "--to=odt: the documents (.docx, .odt) are not in this build"},
    };
    for (const auto& c : cases) {
        // Declared anew for each row, so a message left by the row before cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(ParseCommandLine(c.arguments, error).has_value()) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
