// The one-file form's additions: the target "-" (standard output) and --encoding.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#endif

#include "cli_runner.h"
#include "temp_dir.h"
#include "wps_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class OneFile : public testing::Test {
protected:
    void SetUp() override { WriteBytes(dir / "doc.wps", Fixture("<41 00 42 00 00 D8>")); }
    CliRun Run(std::vector<std::string> arguments, const CliStreams& streams = {}) {
        return RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments), streams);
    }
    TempDir dir;
};

TEST_F(OneFile, DashWritesTheTargetToStdoutAndTheTextToStderr) {
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--mode=charset", "doc.wps", "-"}, Text(Fixture("<FF FE 41 00 42 00>"))},
        {{"--encoding=utf-8", "doc.wps", "-"}, "AB\xEF\xBF\xBD"},
        {{"--encoding", "utf-16", "doc.wps", "-"}, Text(Fixture("<FF FE 41 00 42 00 00 D8>"))},
    };
    for (const auto& c : cases) {
        const CliRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "提取成功!\r\n\r\n文本文件存放路径：\r\n-\n");
    }
    EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST_F(OneFile, DashRefusalsGoToStderr) {
    CliRun run = Run({"none.wps", "-"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "无法打开源文件 none.wps\n");
    EXPECT_EQ(run.out, "");

    // Standard output appending to the source would write into it.
    run = Run({"doc.wps", "-"}, {.stdoutFile = dir / "doc.wps"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "源文件和目标文件不能相同!\n");
    EXPECT_EQ(ReadBytes(dir / "doc.wps"), Fixture("<41 00 42 00 00 D8>"));
}

TEST_F(OneFile, DotSlashDashIsAFileAndUtf8HasNoByteOrderMark) {
    const CliRun run = Run({"--encoding=utf-8", "doc.wps", "./-"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "提取成功!\r\n\r\n文本文件存放路径：\r\n./-\n");
    EXPECT_EQ(Text(ReadBytes(dir / "-")), "AB\xEF\xBF\xBD");
}

}  // namespace

namespace {

TEST(OneFileAuto, IsRescueMode) {
    TempDir dir;
    const std::vector<std::uint8_t> noRegion = Fixture("<41 00 42 00>");
    const std::vector<std::uint8_t> textRegion =
        Fixture("zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64");
    WriteBytes(dir / "plain.wps", noRegion);
    WriteBytes(dir / "doc.wps", textRegion);
    for (const char* name : {"plain", "doc"}) {
        const std::string source = std::string(name) + ".wps";
        RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--mode=rescue", source, "rescue.txt"});
        RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--mode=format", source, "format.txt"});
        const CliRun run = RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--mode=auto", source, "auto.txt"});
        EXPECT_EQ(run.exitCode, 0) << name;
        EXPECT_EQ(ReadBytes(dir / "auto.txt"), ReadBytes(dir / "rescue.txt")) << name;
        // An intact document: rescue mode gives format mode's target.
        if (std::string(name) == "doc") {
            EXPECT_EQ(ReadBytes(dir / "auto.txt"), ReadBytes(dir / "format.txt"));
        }
    }
}

// Started with stdout closed, the program must not take the source's descriptor for
// stdout: writing the target "-" fails as a write.
TEST_F(OneFile, ClosedStdoutIsAWriteFailureNotTheSameFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX descriptors";
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = SpawnCli({QANDOR_EXTRACT_PATH, "doc.wps", "-"}, actions);
    ASSERT_GT(child, 0);
    posix_spawn_file_actions_destroy(&actions);
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 1);
    std::ifstream in(dir / "err");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "无法写入目标文件-\n");
#endif
}

// A reader that goes away (`| head`): one line on stderr and exit 1, not a silent end
// by SIGPIPE.
TEST_F(OneFile, AClosedPipeIsAWriteFailure) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX pipes";
#else
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);  // no reader
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = SpawnCli({QANDOR_EXTRACT_PATH, "doc.wps", "-"}, actions);
    ASSERT_GT(child, 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    ASSERT_TRUE(WIFEXITED(wait)) << "ended by signal " << WTERMSIG(wait);
    EXPECT_EQ(WEXITSTATUS(wait), 1);
    std::ifstream in(dir / "err");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "无法写入目标文件-\n");
#endif
}

}  // namespace
