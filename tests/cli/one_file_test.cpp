// The one-file form's additions: the target "-" (standard output) and --encoding.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#endif

#include "cli_runner.h"
#include "command_line.h"
#include "temp_dir.h"
#include "wps_fixture.h"

namespace fs = std::filesystem;

namespace {

// Copies byte for byte through iterators, so the zero bytes of UTF-16 text survive and the result
// can be compared with captured output.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class OneFile : public testing::Test {
protected:
    // The six bytes are three little-endian UTF-16 units: A, B and the lone surrogate D800. The
    // last one tells the modes and encodings apart: charset mode drops it, format mode keeps it in
    // UTF-16 and writes EF BF BD for it in UTF-8.
    void SetUp() override { WriteBytes(dir / "doc.wps", Fixture("<41 00 42 00 00 D8>")); }
    CliRun Run(std::vector<std::string> arguments, const CliStreams& streams = {}) {
        return RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments), streams);
    }
    TempDir dir;
};

TEST_F(OneFile, DashWritesTheTargetToStdoutAndTheTextToStderr) {
    // The UTF-16 outputs begin with the byte order mark FF FE and the UTF-8 output has none.
    // Standard output must hold exactly these bytes, so the success text may not mix with them.
    const struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"--mode=charset", "doc.wps", "-"}, Text(Fixture("<FF FE 41 00 42 00>"))},
        {{"--mode=format", "--encoding=utf-8", "doc.wps", "-"}, "AB\xEF\xBF\xBD"},
        {{"--mode=format", "--encoding", "utf-16", "doc.wps", "-"}, Text(Fixture("<FF FE 41 00 42 00 00 D8>"))},
    };
    for (const auto& c : cases) {
        const CliRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, c.out);
        // The message keeps its inner CRLF line ends and closes with a single LF; the target is
        // named as it was given, "-".
        EXPECT_EQ(run.err, "提取成功!\r\n\r\n文本文件存放路径：\r\n-\n");
    }
    EXPECT_FALSE(fs::exists(dir / "-"));
}

TEST_F(OneFile, DashRefusalsGoToStderr) {
    CliRun run = Run({"none.wps", "-"});
    EXPECT_EQ(run.exitCode, 1);
    // Compares the first line alone, which holds on every platform; the second line, checked
    // below, carries the system's own error text. Without a line feed, npos + 1 is 0, the
    // substring is empty and the check fails.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "无法打开源文件 none.wps\n");
#ifndef _WIN32
    EXPECT_EQ(run.err, "无法打开源文件 none.wps\nqandor-extract: none.wps: No such file or directory\n");
#endif
    EXPECT_EQ(run.out, "");

    // Standard output appending to the source would write into it.
    run = Run({"--mode=format", "doc.wps", "-"}, {.stdoutFile = dir / "doc.wps"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "源文件和目标文件不能相同!\nqandor-extract: doc.wps: standard output writes to the source\n");
    // The refusal has to come before anything is written: the source keeps its six bytes.
    EXPECT_EQ(ReadBytes(dir / "doc.wps"), Fixture("<41 00 42 00 00 D8>"));
}

TEST_F(OneFile, DotSlashDashIsAFileAndUtf8HasNoByteOrderMark) {
    // Only the bare "-" means standard output. Here the target is a file named "-", so the success
    // text goes to stdout as usual.
    const CliRun run = Run({"--mode=format", "--encoding=utf-8", "doc.wps", "./-"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "提取成功!\r\n\r\n文本文件存放路径：\r\n./-\n");
    EXPECT_EQ(Text(ReadBytes(dir / "-")), "AB\xEF\xBF\xBD");
}

// A file without regions or text cells: rescue mode, the default, writes no target,
// also not to stdout, whatever the kind; the dialog's modes still write its bytes.
TEST_F(OneFile, NoTextFoundWritesNoTarget) {
    // An existing target that must come through the refused runs with its bytes unchanged.
    WriteBytes(dir / "old.txt", Fixture("<FF FE 4F 00>"));
    const struct {
        std::vector<std::string> arguments;
        const char* target;
    } cases[] = {
        {{"doc.wps", "new.txt"}, "new.txt"},
        {{"--mode=auto", "doc.wps", "old.txt"}, "old.txt"},
        {{"doc.wps", "-"}, nullptr},
        {{"--to=docx", "doc.wps", "new.docx"}, "new.docx"},
        {{"--to=odt", "doc.wps", "-"}, nullptr},
    };
    for (const auto& c : cases) {
        // Builds without document support skip the docx and odt cases; `--to=` is the first
        // argument in both.
        if (!kDocumentsBuilt && c.arguments[0].starts_with("--to=")) continue;
        const CliRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 4);
        EXPECT_EQ(run.err, "qandor-extract: doc.wps: no text found: not a WPS2002 document\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "new.txt"));
    EXPECT_FALSE(fs::exists(dir / "new.docx"));
    EXPECT_EQ(ReadBytes(dir / "old.txt"), Fixture("<FF FE 4F 00>"));
    // Has to follow the checks above, since these runs create `new.txt`. The second pass finds the
    // file already there and still exits with 0.
    for (const char* mode : {"--mode=format", "--mode=charset"}) {
        EXPECT_EQ(Run({mode, "doc.wps", "new.txt"}).exitCode, 0);
        EXPECT_TRUE(fs::exists(dir / "new.txt"));
    }
}

#ifndef _WIN32
// Runs the program with stdout on a pseudo-terminal: its exit status, and stderr.
std::pair<int, std::string> RunWithTerminalStdout(const fs::path& folder, std::vector<std::string> arguments) {
    // Opens the controlling side of the terminal pair. O_NOCTTY keeps it from becoming the test
    // process's own controlling terminal.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The other side can be opened only after grantpt and unlockpt. The status -1 cannot be
    // mistaken for an exit code, which is never negative.
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) return {-1, "no pseudo-terminal"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The child opens the terminal side by name as its descriptor 1, so the program sees a real
    // terminal there. Its stderr goes to a file, where the test can read it apart from the
    // terminal's output.
    posix_spawn_file_actions_addopen(&actions, 1, ::ptsname(terminal), O_RDWR | O_NOCTTY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    arguments.insert(arguments.begin(), QANDOR_EXTRACT_PATH);
    const pid_t child = SpawnCli(std::move(arguments), actions);
    posix_spawn_file_actions_destroy(&actions);
    int wait = 0;
    // The test for a positive id comes first, because waitpid with -1 would wait for any child.
    // The controlling side stays open until the child has ended; closing it earlier would hang up
    // the terminal while the program writes. Nothing reads that side, so this suits short output
    // only.
    const bool waited = child > 0 && ::waitpid(child, &wait, 0) == child;
    ::close(terminal);
    std::ifstream in(folder / "err");
    // A child that did not start, or that a signal ended, gives -1, which matches no expected
    // status.
    return {waited && WIFEXITED(wait) ? WEXITSTATUS(wait) : -1,
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())};
}
#endif

// A document is a ZIP file: it is refused for a terminal, and the text is not.
TEST_F(OneFile, NoDocumentToATerminal) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX pseudo-terminals";
#else
    if (!kDocumentsBuilt) GTEST_SKIP() << "no documents in this build";
    for (const char* kind : {"docx", "odt"}) {
        const auto [status, err] =
            RunWithTerminalStdout(dir.path(), {"--mode=format", std::string("--to=") + kind, "doc.wps", "-"});
        EXPECT_EQ(status, 2);
        EXPECT_EQ(err, std::string("qandor-extract: a .") + kind +
                           " document is not written to a terminal: name a TARGET file, or redirect standard output\n");
    }
    // The same terminal accepts text, so the refusal depends on the kind of target. Format mode is
    // needed because rescue mode finds no text in `doc.wps` and would exit with 4.
    const auto [status, err] = RunWithTerminalStdout(dir.path(), {"--mode=format", "--encoding=utf-8", "doc.wps", "-"});
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(err, "提取成功!\r\n\r\n文本文件存放路径：\r\n-\n");
#endif
}

}  // namespace

namespace {

// Compares the bytes that each mode writes for the same source, one source without the "[WPSText]"
// marker and one with it. Each mode has its own target file, so no run can pass on the output of
// another.
TEST(OneFileAuto, IsRescueMode) {
    TempDir dir;
    const std::vector<std::uint8_t> noRegion = Fixture("zeros:8 2 'O' 'K' 9 zeros:72");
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
    // Opening a file takes the lowest free descriptor. With 1 closed, the source could land there
    // and look like standard output.
    posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = SpawnCli({QANDOR_EXTRACT_PATH, "--mode=format", "doc.wps", "-"}, actions);
    // Stops here if no child was started, since waiting for an id of -1 would mean any child.
    ASSERT_GT(child, 0);
    posix_spawn_file_actions_destroy(&actions);
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 1);
    std::ifstream in(dir / "err");
    // The second line carries the system's text for EBADF. The refusal for identical source and
    // target files would read differently, so the full text tells the two failures apart.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "无法写入目标文件-\nqandor-extract: standard output: Bad file descriptor\n");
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
    // The read end is closed before the spawn so that the child does not inherit it. A copy in the
    // child would count as a reader, and its write would succeed instead of failing.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    // Makes the write end the child's standard output; the parent closes its own copy after the
    // spawn.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = SpawnCli({QANDOR_EXTRACT_PATH, "--mode=format", "doc.wps", "-"}, actions);
    ASSERT_GT(child, 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    // Death by SIGPIPE would be caught here, with the signal's number in the message, before the
    // exit code is looked at.
    ASSERT_TRUE(WIFEXITED(wait)) << "ended by signal " << WTERMSIG(wait);
    EXPECT_EQ(WEXITSTATUS(wait), 1);
    std::ifstream in(dir / "err");
    // "Broken pipe" is the text for EPIPE, which a write returns only when SIGPIPE does not end
    // the process first.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
              "无法写入目标文件-\nqandor-extract: standard output: Broken pipe\n");
#endif
}

}  // namespace
