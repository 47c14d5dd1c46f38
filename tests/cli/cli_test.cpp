// Runs the built qandor-extract as a user would and checks its streams and exit codes.
#include <gtest/gtest.h>
#include "cli_runner.h"
#include "command_line.h"
#include "recorded_usage.h"
#include "temp_dir.h"
#include "wps_fixture.h"

namespace fs = std::filesystem;

namespace {

// Relative paths, blank ones included, resolve inside the test folder.
CliRun RunCli(const TempDir& dir, std::vector<std::string> arguments) {
    // The leading :: is needed: inside this namespace the plain name finds this wrapper, which
    // hides the function from cli_runner.h.
    return ::RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments));
}

// A body-text region holding "Hi".
const char* const kTextDocument = "zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64";

class Cli : public testing::Test {
protected:
    TempDir dir;
    // Members are initialized in the order they are declared, so dir must stay above the two paths
    // built from it.
    std::string source = (dir / "doc.wps").string();
    std::string target = (dir / "doc.txt").string();
    void SetUp() override { WriteBytes(source, Fixture("<41 00 42 00>")); }
};

TEST_F(Cli, SuccessPrintsTheResultTextOnStdout) {
    const CliRun run = RunCli(dir, {"--mode=charset", source, target});
    EXPECT_EQ(run.exitCode, 0);
    // The result text has CR LF line ends inside it, but the command closes it with a single LF.
    EXPECT_EQ(run.out, "提取成功!\r\n\r\n文本文件存放路径：\r\n" + target + "\n");
    EXPECT_EQ(run.err, "");
    // FF FE is the UTF-16 little-endian byte order mark, written ahead of the two units of the
    // source.
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00 42 00>"));
}

TEST_F(Cli, ModeSpellingsAndRescueByDefault) {
    RunCli(dir, {"--mode", "charset", source, target});
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00 42 00>"));
    // Format mode writes a file without regions as its raw bytes, as the dialog does.
    WriteBytes(source, Fixture("<41 42 43>"));
    EXPECT_EQ(RunCli(dir, {"--mode=format", source, target}).exitCode, 0);
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 42 43 00>"));
    // Rescue mode is the default: it finds no text there, and leaves the target as it was.
    const CliRun run = RunCli(dir, {source, target});
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.err, "qandor-extract: " + source + ": no text found: not a WPS2002 document\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 42 43 00>"));
    // Text cells without any region are text.
    WriteBytes(source, Fixture("zeros:8 2 'O' 'K' 9 zeros:72"));
    EXPECT_EQ(RunCli(dir, {source, target}).exitCode, 0);
    EXPECT_EQ(RunCli(dir, {"--mode=rescue", source, (dir / "rescue.txt").string()}).exitCode, 0);
    EXPECT_EQ(ReadBytes(target), ReadBytes(dir / "rescue.txt"));
}

// The dialog's text first, exactly, then the program, the path and why.
TEST_F(Cli, AlertsGoToStderrWithExitOne) {
    const struct {
        std::vector<std::string> arguments;
        std::string alert;
        std::string reason;  // behind "qandor-extract: "
    } cases[] = {
        {{"", target}, "请选择一个源文件!", "the SOURCE is empty"},
        {{"  ", target}, "无法打开源文件   ", "  : No such file or directory"},
        {{source, ""}, "请选择一个目标文件名!", "the TARGET is empty"},
        {{source, target + "/x"}, "无法打开目标文件" + target + "/x", target + "/x: No such file or directory"},
        {{source, source + "/x"}, "无法打开目标文件" + source + "/x", source + "/x: Not a directory"},
        {{"--to=text", source, source}, "源文件和目标文件不能相同!", source + ": the target is the source itself"},
    };
    for (const std::string mode : {"--mode=format", "--mode=rescue"}) {
        WriteBytes(source, mode == "--mode=format" ? Fixture("<41 00 42 00>") : Fixture(kTextDocument));
        for (const auto& c : cases) {
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.begin(), mode);
            const CliRun run = RunCli(dir, arguments);
            EXPECT_EQ(run.exitCode, 1) << c.alert;
            EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.alert + "\n");
#ifndef _WIN32  // the system's reasons in its own words
            EXPECT_EQ(run.err, c.alert + "\nqandor-extract: " + c.reason + "\n");
#endif
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST_F(Cli, OutOfMemoryHasItsOwnExitCode) {
    { std::ofstream(source, std::ios::trunc); }
    fs::resize_file(source, std::uintmax_t{1} << 30);
    CliRun run = RunCli(dir, {"--mode=format", source, target});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "the source is too large: a document may be at most 1 GiB less one byte\n");
    // Format mode opened the target first, as the dialog does; rescue mode opens it only
    // once the source is rescued, so it is never made.
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE>"));
    fs::remove(target);
    run = RunCli(dir, {source, target});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "the source is too large: a document may be at most 1 GiB less one byte\n");
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Cli, BadUsageIsOneLineAndAPointerToTheHelp) {
    const struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{}, "SOURCE and TARGET are needed"},
        {{source}, "SOURCE and TARGET are needed"},
        {{source, target, "extra"}, "too many arguments"},
        {{"--mode=fast", source, target}, "unknown mode 'fast' (format, charset, auto or rescue)"},
        {{"--mode"}, "--mode needs a value"},
        {{"--bogus", source, target}, "unknown option '--bogus'"},
        {{source, "out.pdf"},
         "the TARGET's name ends in .pdf, a format qandor-extract does not write: name a .txt, .docx or .odt "
         "TARGET, or give --to=text to write the text there anyway"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(dir, c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "qandor-extract: " + c.error + "\nTry 'qandor-extract --help' for more information.\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
    const CliRun help = RunCli(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: qandor-extract", 0), 0u);
    EXPECT_FALSE(fs::exists(target));
    // --to=text says that the text is meant there.
    EXPECT_EQ(RunCli(dir, {"--to=text", "--mode=charset", source, "out.pdf"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "out.pdf"), Fixture("<FF FE 41 00 42 00>"));
}

// The usage goes to stdout exactly as this kind of build always printed it.
TEST_F(Cli, HelpPrintsTheRecordedUsage) {
    for (const char* spelling : {"--help", "-h"}) {
        const CliRun run = RunCli(dir, {spelling, "--bogus"});
        EXPECT_EQ(run.exitCode, 0) << spelling;
        EXPECT_EQ(run.out, kDocumentsBuilt ? kRecordedUsageWithDocuments : kRecordedUsageWithoutDocuments);
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(Cli, DoubleDashLetsAPathBeginWithADash) {
    const std::string dashed = (dir / "-doc.wps").string();
    WriteBytes(dashed, Fixture("<41 00>"));
    // The source is given by its bare name, because the full path in dashed does not begin with a
    // dash and would not need the "--".
    const CliRun run = RunCli(dir, {"--mode=charset", "--", "-doc.wps", target});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00>"));
}

TEST_F(Cli, PathBytesAreKeptInFilesAndMessages) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows paths are UTF-16: there are no bytes outside UTF-8 to keep";
#endif
    // FF and FE never occur in UTF-8, so a path converted carelessly on its way through UTF-16
    // would name another file. The target has the two bytes swapped, which keeps the names
    // distinct.
    const std::string odd = (dir / "\xFF\xFE.wps").string();
    WriteBytes(odd, Fixture("<41 00>"));
    const std::string oddTarget = (dir / "\xFE\xFF.txt").string();
    const CliRun run = RunCli(dir, {"--mode=charset", odd, oddTarget});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadBytes(oddTarget), Fixture("<FF FE 41 00>"));
    // Compares just the end of the output: the target's bytes and the final newline.
    EXPECT_EQ(run.out.substr(run.out.size() - oddTarget.size() - 1), oddTarget + "\n");
}

}  // namespace
