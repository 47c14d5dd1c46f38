// Runs the built qandor-extract as a user would and checks its streams and exit codes.
#include <gtest/gtest.h>
#include "cli_runner.h"
#include "temp_dir.h"
#include "wps_fixture.h"

namespace fs = std::filesystem;

namespace {

// Relative paths, blank ones included, resolve inside the test folder.
CliRun RunCli(const TempDir& dir, std::vector<std::string> arguments) {
    return ::RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments));
}

class Cli : public testing::Test {
protected:
    TempDir dir;
    std::string source = (dir / "doc.wps").string();
    std::string target = (dir / "doc.txt").string();
    void SetUp() override { WriteBytes(source, Fixture("<41 00 42 00>")); }
};

TEST_F(Cli, SuccessPrintsTheResultTextOnStdout) {
    const CliRun run = RunCli(dir, {"--mode=charset", source, target});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "提取成功!\r\n\r\n文本文件存放路径：\r\n" + target + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00 42 00>"));
}

TEST_F(Cli, ModeSpellingsAndDefault) {
    RunCli(dir, {"--mode", "charset", source, target});
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00 42 00>"));
    // Format mode is the default: no region here, so the raw bytes come back.
    WriteBytes(source, Fixture("<41 42 43>"));
    EXPECT_EQ(RunCli(dir, {source, target}).exitCode, 0);
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 42 43 00>"));
    RunCli(dir, {"--mode=format", source, target});
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 42 43 00>"));
}

TEST_F(Cli, AlertsGoToStderrWithExitOne) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"", target}, "请选择一个源文件!"},
        {{"  ", target}, "无法打开源文件   "},
        {{source, ""}, "请选择一个目标文件名!"},
        {{source, target + "/x"}, "无法打开目标文件" + target + "/x"},
        {{source, source}, "源文件和目标文件不能相同!"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(dir, c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_EQ(run.err, c.message + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(Cli, OutOfMemoryHasItsOwnExitCode) {
    { std::ofstream(source, std::ios::trunc); }
    fs::resize_file(source, std::uintmax_t{1} << 30);
    const CliRun run = RunCli(dir, {source, target});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, "the source is too large: a document may be at most 1 GiB less one byte\n");
}

TEST_F(Cli, BadUsageExitsTwoAndHelpExitsZero) {
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{},
                                               {source},
                                               {source, target, "extra"},
                                               {"--mode=fast", source, target},
                                               {"--mode"},
                                               {"--bogus", source, target}}) {
        const CliRun run = RunCli(dir, arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("Usage: qandor-extract"), std::string::npos);
    }
    const CliRun help = RunCli(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: qandor-extract", 0), 0u);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(Cli, DoubleDashLetsAPathBeginWithADash) {
    const std::string dashed = (dir / "-doc.wps").string();
    WriteBytes(dashed, Fixture("<41 00>"));
    const CliRun run = RunCli(dir, {"--mode=charset", "--", "-doc.wps", target});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00>"));
}

TEST_F(Cli, PathBytesAreKeptInFilesAndMessages) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows paths are UTF-16: there are no bytes outside UTF-8 to keep";
#endif
    const std::string odd = (dir / "\xFF\xFE.wps").string();
    WriteBytes(odd, Fixture("<41 00>"));
    const std::string oddTarget = (dir / "\xFE\xFF.txt").string();
    const CliRun run = RunCli(dir, {"--mode=charset", odd, oddTarget});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadBytes(oddTarget), Fixture("<FF FE 41 00>"));
    EXPECT_EQ(run.out.substr(run.out.size() - oddTarget.size() - 1), oddTarget + "\n");
}

}  // namespace
