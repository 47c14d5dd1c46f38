// The batch form never loses work: targets written whole or not at all, a --force that
// cannot reach a source or anything that is no file, one document named twice, reports
// that must be written, options wherever they stand, the system's reasons, auto mode's
// why, and a stop by SIGINT or SIGTERM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "cli_runner.h"
#include "sample_document.h"
#include "temp_dir.h"
#include "wps_fixture.h"

using namespace qandor;

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kTextDocument = "zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64";

class BatchSafety : public testing::Test {
protected:
    // In format mode, whose reports the cases spell out, unless they choose a mode;
    // rescue mode, the batch's default, is BatchSafety.AutoAndTheDefaultAreRescueMode.
    CliRun Run(std::vector<std::string> arguments, const CliStreams& streams = {}) {
        arguments.insert(arguments.begin(), "--mode=format");
        return RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments), streams);
    }
    // Every name below the folder, "/"-separated, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
            names.push_back(entry.path().lexically_relative(dir.path()).generic_string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    void HugeSource(const std::string& name) {  // 1 GiB: out of memory, after the target is begun
        { std::ofstream(dir / name); }
        fs::resize_file(dir / name, std::uintmax_t{1} << 30);
    }

    TempDir dir;
};

TEST_F(BatchSafety, AFailedDocumentLeavesNoTargetAndKeepsAnOldOne) {
    fs::create_directory(dir / "d");
    HugeSource("d/a.wps");
    WriteBytes(dir / "d/b.wps", Fixture(kTextDocument));
    CliRun run = Run({"--batch", "d"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Names(), (std::vector<std::string>{"d", "d/a.wps", "d/b.txt", "d/b.wps"}));
    // Run again, as one resumes: the failed document is tried again, not skipped.
    run = Run({"--batch", "d"});
    EXPECT_NE(run.out.find("Failed:\n  d/a.wps: Out of memory.\n"), std::string::npos) << run.out;

    // With --force, a good target from an earlier run stays as it was.
    WriteBytes(dir / "d/a.txt", {0xFF, 0xFE, 0x41, 0x00});
    run = Run({"--force", "--batch", "d"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadBytes(dir / "d/a.txt"), (std::vector<std::uint8_t>{0xFF, 0xFE, 0x41, 0x00}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"d", "d/a.txt", "d/a.wps", "d/b.txt", "d/b.wps"}));
}

TEST_F(BatchSafety, ForceNeverWritesOverASourceOrWhatIsNoFile) {
    fs::create_directory(dir / "d");
    const std::vector<std::uint8_t> b = Fixture(kTextDocument);
    WriteBytes(dir / "d/a.wps", Fixture(kTextDocument));
    WriteBytes(dir / "d/b.wps", b);
    WriteBytes(dir / "d/c.wps", Fixture(kTextDocument));
    WriteBytes(dir / "d/e.wps", Fixture(kTextDocument));
    fs::create_symlink("b.wps", dir / "d/a.txt");             // through a symbolic link
    fs::create_hard_link(dir / "d/b.wps", dir / "d/c.txt");   // through a hard link
    ASSERT_EQ(::mkfifo((dir / "d/b.txt").c_str(), 0600), 0);  // a FIFO: never opened
    fs::create_directory(dir / "d/e.txt");                    // a folder
    const CliRun run = Run({"--force", "--batch", "d"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "Failed:\n"
              "  d/a.wps: the target is another source of this batch: not overwritten\n"
              "  d/b.wps: the target exists and is not a regular file: not written\n"
              "  d/c.wps: the target is another source of this batch: not overwritten\n"
              "  d/e.wps: the target exists and is not a regular file: not written\n"
              "0 extracted, 0 skipped, 4 failed\n");
    EXPECT_EQ(ReadBytes(dir / "d/b.wps"), b);
    EXPECT_TRUE(fs::is_symlink(dir / "d/a.txt"));
    EXPECT_TRUE(fs::is_fifo(dir / "d/b.txt"));
}

// A link to the folder reaches the same documents: each is extracted once.
TEST_F(BatchSafety, TheSameDocumentNamedTwiceIsOne) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/a.wps", Fixture(kTextDocument));
    fs::create_directory_symlink("d", dir / "link");
    fs::create_hard_link(dir / "d/a.wps", dir / "hard.wps");
    const CliRun run = Run({"--json", "--batch", "d", "d/a.wps", "link/a.wps", "hard.wps"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              R"({"source":"d/a.wps","target":"d/a.txt","status":"extracted","mode":"format",)"
              R"("regions":{"textBox":false,"table":false,"text":true},"units":87,"replaced":0,"message":null})"
              "\n");
}

TEST_F(BatchSafety, AReportThatCannotBeWrittenIsAFailure) {
    WriteBytes(dir / "a.wps", Fixture(kTextDocument));
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--json", "--force", "--batch", "a.wps"},
                                               {"--force", "--batch", "a.wps"},
                                               {"a.wps", "one.txt"},
                                               {"--help"}}) {
        const CliRun run = Run(arguments, {.stdoutFile = "/dev/full"});
        EXPECT_EQ(run.exitCode, 1) << arguments[0];
        EXPECT_EQ(run.err, "qandor-extract: cannot write the report to standard output: No space left on device\n");
    }
    // The targets were written all the same.
    EXPECT_EQ(ReadBytes(dir / "a.txt"), ReadBytes(dir / "one.txt"));
}

TEST_F(BatchSafety, OptionsStandAnywhereUntilTheEndOfOptions) {
    WriteBytes(dir / "a.wps", Fixture(kTextDocument));
    CliRun run = Run({"a.wps", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("Usage: qandor-extract", 0), 0u);
    EXPECT_FALSE(fs::exists(dir / "--help"));

    run = Run({"a.wps", "a.txt", "--encoding=utf-8"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(ReadBytes(dir / "a.txt").front(), u8'\n');  // UTF-8: no byte-order mark

    run = Run({"a.wps", "--", "--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fs::exists(dir / "--help"));

    run = Run({"a.wps", "a.txt", "--nope"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err.rfind("qandor-extract: unknown option '--nope'\n", 0), 0u);

    run = Run({"a.wps", "--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "qandor-extract " QANDOR_VERSION_TEXT "\n");
}

TEST_F(BatchSafety, FoldersOnlyForDocumentsWrittenAndTheSystemsReason) {
    fs::create_directories(dir / "d/bad");
    fs::create_directories(dir / "d/good");
    HugeSource("d/bad/a.wps");
    fs::create_symlink("nowhere", dir / "d/bad/b.wps");
    WriteBytes(dir / "d/good/c.wps", Fixture(kTextDocument));
    const CliRun run = Run({"--out", "o", "--batch", "d"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "Extracted:\n  d/good/c.wps -> o/good/c.txt: format mode (regions: text), 87 units\n"
              "Failed:\n"
              "  d/bad/a.wps: Out of memory.\n"
              "  d/bad/b.wps: 无法打开源文件 d/bad/b.wps: No such file or directory\n"
              "1 extracted, 0 skipped, 2 failed\n");
    EXPECT_TRUE(fs::exists(dir / "o/good/c.txt"));
    EXPECT_FALSE(fs::exists(dir / "o/bad"));
}

// Auto mode says why it took character-range mode where format mode found a region.
TEST_F(BatchSafety, AutoAndTheDefaultAreRescueMode) {
    WriteBytes(dir / "a.wps", Fixture(kTextDocument));
    const std::string summary =
        "Extracted:\n  a.wps -> a.txt: rescue mode (regions: text; 2 units from them, 0 recovered outside "
        "them), 87 units\n1 extracted, 0 skipped, 0 failed\n";
    const std::string line = R"({"source":"a.wps","target":"a.txt","status":"extracted","mode":"rescue",)"
                             R"("regions":{"textBox":false,"table":false,"text":true},"units":87,"replaced":0,)"
                             R"("fromRegions":2,"recovered":0,"message":null})"
                             "\n";
    std::vector<std::uint8_t> rescued;
    for (const std::vector<std::string>& mode : {std::vector<std::string>{"--mode=rescue"},
                                                 std::vector<std::string>{"--mode=auto"}, std::vector<std::string>{}}) {
        std::vector<std::string> arguments = mode;
        for (const char* argument : {"--force", "--batch", "a.wps"}) arguments.push_back(argument);
        CliRun run = RunCli(QANDOR_EXTRACT_PATH, dir.path(), arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, summary);
        if (rescued.empty()) rescued = ReadBytes(dir / "a.txt");
        EXPECT_EQ(ReadBytes(dir / "a.txt"), rescued);
        arguments.push_back("--json");
        run = RunCli(QANDOR_EXTRACT_PATH, dir.path(), arguments);
        EXPECT_EQ(run.out, line);
    }
}

// A stop in the middle of a large document: the batch removes the new file, reports
// what it did, and exits with 128 + the signal's number.
TEST_F(BatchSafety, SigintAndSigtermStopWithoutATarget) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/a.wps", Fixture(kTextDocument));
    WriteBytes(dir / "d/b.wps", qandor::samples::MakeSampleDocument(3, 48u << 20).bytes);
    WriteBytes(dir / "d/c.wps", Fixture(kTextDocument));
    for (const auto& [signal, status, name] :
         {std::tuple{SIGINT, 130, "SIGINT"}, std::tuple{SIGTERM, 143, "SIGTERM"}}) {
        fs::remove(dir / "d/a.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> arguments = {QANDOR_EXTRACT_PATH, "--mode=auto", "--batch", "d"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);

        // The new file of b.wps is there from before b.wps is read until its rename.
        bool seen = false;
        for (int i = 0; i < 20000 && !seen; ++i) {
            for (const fs::directory_entry& entry : fs::directory_iterator(dir / "d")) {
                seen = seen || entry.path().filename().string().starts_with(".b.txt.qandor-");
            }
            if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(seen) << name;
        ::kill(child, signal);
        int wait = 0;
        ASSERT_EQ(::waitpid(child, &wait, 0), child);
        ASSERT_TRUE(WIFEXITED(wait)) << name;
        EXPECT_EQ(WEXITSTATUS(wait), status) << name;
        std::ifstream in(dir / "out");
        const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(out,
                  "Extracted:\n  d/a.wps -> d/a.txt: rescue mode (regions: text; 2 units from them, 0 recovered "
                  "outside them), 87 units\n"
                  "Failed:\n  d/b.wps: interrupted: no target written\n"
                  "1 extracted, 0 skipped, 1 failed\n")
            << name;
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / "d")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "a.wps", "b.wps", "c.wps"})) << name;
    }
}

}  // namespace
