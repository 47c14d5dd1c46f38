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

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "batch_file.h"
#include "batch_plan.h"
#include "cli_runner.h"
#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#include "sample_document.h"
#include "stop_signals.h"
#include "temp_dir.h"
#include "wps_fixture.h"

using namespace qandor;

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
    EXPECT_NE(
        run.out.find("Failed:\n  d/a.wps: the source is too large: a document may be at most 1 GiB less one byte\n"),
        std::string::npos)
        << run.out;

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

// A link to the folder reaches the same documents: each is extracted once. A hard link
// is another name of its own: skipped, and said so.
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
              "\n"
              R"({"source":"hard.wps","target":"hard.txt","status":"skipped","mode":null,"regions":null,"units":0,)"
              R"("replaced":0,"message":"the same file as d/a.wps: extracted once"})"
              "\n");
    EXPECT_FALSE(fs::exists(dir / "hard.txt"));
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
              "Skipped:\n"
              "  d/bad/b.wps -> o/bad/b.txt: a link to a file: not followed (name its file to extract it)\n"
              "Failed:\n"
              "  d/bad/a.wps: the source is too large: a document may be at most 1 GiB less one byte\n"
              "1 extracted, 1 skipped, 1 failed\n");
    EXPECT_TRUE(fs::exists(dir / "o/good/c.txt"));
    EXPECT_FALSE(fs::exists(dir / "o/bad"));
}

// Auto mode says why it took character-range mode where format mode found a region.
TEST_F(BatchSafety, AutoAndTheDefaultAreRescueMode) {
    WriteBytes(dir / "a.wps", Fixture(kTextDocument));
    const std::string summary =
        "Extracted:\n  a.wps -> a.txt: rescue mode (regions: text; 2 units from them, 0 recovered outside "
        "them), 87 units\n1 extracted, 0 skipped, 0 failed\n";
    const std::string line =
        R"({"source":"a.wps","target":"a.txt","status":"extracted","mode":"rescue",)"
        R"("regions":{"textBox":false,"table":false,"text":true},"units":87,"replaced":0,)"
        R"("fromRegions":2,"recovered":0,"documents":1,"transfer":null,"textFound":true,"message":null})"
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

// A file that appears at the target's name while its document is extracted (another
// batch into the same --out, a user) is kept without --force: the document is skipped
// and its text discarded.
TEST_F(BatchSafety, ATargetThatAppearsMeanwhileIsReplacedOnlyWithForce) {
    WriteBytes(dir / "a.wps", Fixture(kTextDocument));
    const std::vector<std::uint8_t> notes = {'n', 'o', 't', 'e', 's'};
    for (const bool force : {false, true}) {
        fs::remove(dir / "a.txt");
        BatchSettings settings;
        settings.force = force;
        settings.meanwhile = [&](BatchSettings::Moment moment) {
            if (moment == BatchSettings::Moment::BeforeReplace) WriteBytes(dir / "a.txt", notes);
        };
        const std::vector<PlannedFile> plan = PlanBatch({JobPath(dir / "a.wps")}, std::nullopt);
        ASSERT_EQ(plan.size(), 1u);
        const FileResult result = ExtractPlannedFile(plan[0], settings);
        EXPECT_EQ(result.status, force ? FileStatus::Extracted : FileStatus::Skipped) << force;
        EXPECT_EQ(result.message, force ? u"" : u"the target exists (--force overwrites it)") << force;
        EXPECT_EQ(ReadBytes(dir / "a.txt") == notes, !force) << force;
        EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "a.wps"})) << force;
    }
}

// Two names of one target through a link to its folder: the second document fails as
// one whose target the batch writes already, with --force as without.
TEST_F(BatchSafety, OneTargetReachedThroughAFolderLinkIsWrittenOnce) {
    fs::create_directory(dir / "A");
    WriteBytes(dir / "A/x.wps", Fixture(kTextDocument));
    WriteBytes(dir / "A/x.WPS", Fixture(kTextDocument));
    fs::create_directory_symlink("A", dir / "L");
    for (const char* force : {"--force", "--mode=format"}) {
        fs::remove(dir / "A/x.txt");
        const CliRun run = Run({force, "--batch", "A/x.wps", "L/x.WPS"});
        EXPECT_EQ(run.exitCode, 1) << force;
        EXPECT_EQ(run.out,
                  "Extracted:\n  A/x.wps -> A/x.txt: format mode (regions: text), 87 units\n"
                  "Failed:\n  L/x.WPS: same target as A/x.wps: not written twice\n"
                  "1 extracted, 0 skipped, 1 failed\n")
            << force;
    }
}

// A reader that goes away: one line on stderr, exit 1, and no document extracted after
// its line could not be written.
TEST_F(BatchSafety, AClosedPipeIsAReportThatCannotBeWritten) {
    fs::create_directory(dir / "d");
    for (const char* name : {"a.wps", "b.wps", "c.wps"}) WriteBytes(dir / "d" / name, Fixture(kTextDocument));
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);  // no reader
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = SpawnCli({QANDOR_EXTRACT_PATH, "--json", "--batch", "d"}, actions);
    ASSERT_GT(child, 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 1);
    std::ifstream in(dir / "err");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(err, "qandor-extract: cannot write the report to standard output: Broken pipe\n");
    EXPECT_FALSE(fs::exists(dir / "d/b.txt"));
    EXPECT_FALSE(fs::exists(dir / "d/c.txt"));
}

// A name of 239 to 255 bytes: the new file beside it takes a shorter name.
TEST_F(BatchSafety, LongNamesAreWrittenAsInTheOneFileForm) {
    const std::string stem(251, 'n');
    WriteBytes(dir / (stem + ".wps"), Fixture(kTextDocument));
    const CliRun run = Run({"--json", "--batch", stem + ".wps"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(Names(), (std::vector<std::string>{stem + ".txt", stem + ".wps"}));
}

// A folder under --out that cannot be made fails with the reason of that mkdir.
TEST_F(BatchSafety, AnOutFolderThatCannotBeMadeGivesItsOwnReason) {
    const fs::path refused = "/sys/qandor-test/o";
    if (::mkdir(refused.parent_path().c_str(), 0755) == 0 || errno == EEXIST) {
        ::rmdir(refused.parent_path().c_str());
        GTEST_SKIP() << "a folder can be made in /sys here";
    }
    const std::string reason = std::strerror(errno);
    WriteBytes(dir / "a.wps", Fixture(kTextDocument));
    const CliRun run = Run({"--out", refused.string(), "--batch", "a.wps"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Failed:\n  a.wps: 无法打开目标文件/sys/qandor-test/o/a.txt: " + reason +
                           "\n0 extracted, 0 skipped, 1 failed\n");
}

// Two batches into one --out: the other removes an empty folder it made just as this
// one is about to write there, or writes into a folder this one made for a document
// that then fails. Neither loses the other's work.
TEST_F(BatchSafety, AnotherBatchInTheSameOutFolder) {
    fs::create_directories(dir / "d/sub");
    WriteBytes(dir / "d/sub/a.wps", Fixture(kTextDocument));
    int removed = 0;
    BatchSettings settings;
    settings.makeFolders = true;
    settings.meanwhile = [&](BatchSettings::Moment moment) {
        if (moment == BatchSettings::Moment::FoldersMade && removed++ == 0) fs::remove(dir / "o/sub");
    };
    std::vector<PlannedFile> plan = PlanBatch({JobPath(dir / "d")}, JobPath(dir / "o"));
    ASSERT_EQ(plan.size(), 1u);
    FileResult result = ExtractPlannedFile(plan[0], settings);
    EXPECT_EQ(result.status, FileStatus::Extracted) << LosslessUtf8FromUtf16(result.message);
    EXPECT_EQ(removed, 2);
    EXPECT_TRUE(fs::exists(dir / "o/sub/a.txt"));

    fs::create_directory(dir / "d/bad");
    HugeSource("d/bad/b.wps");
    settings.meanwhile = [&](BatchSettings::Moment moment) {
        if (moment == BatchSettings::Moment::FoldersMade) WriteBytes(dir / "o/bad/other.txt", {1});
    };
    plan = PlanBatch({JobPath(dir / "d/bad")}, JobPath(dir / "o/bad"));
    fs::remove_all(dir / "o");
    ASSERT_EQ(plan.size(), 1u);
    result = ExtractPlannedFile(plan[0], settings);
    EXPECT_EQ(result.status, FileStatus::Failed);
    EXPECT_EQ(result.message, u"the source is too large: a document may be at most 1 GiB less one byte");
    EXPECT_TRUE(fs::exists(dir / "o/bad/other.txt"));
}

// A writable target in a folder that refuses new files: the one-file form writes it in
// place, the batch says why it does not.
TEST_F(BatchSafety, AReadOnlyFolderIsNamedAsTheReason) {
    fs::create_directory(dir / "ro");
    WriteBytes(dir / "ro/a.wps", Fixture(kTextDocument));
    WriteBytes(dir / "ro/a.txt", {1, 2, 3});
    fs::permissions(dir / "ro/a.txt", fs::perms(0666));
    fs::permissions(dir / "ro", fs::perms(0555));
    // root writes in any folder: the program then runs as nobody.
    const bool root = ::geteuid() == 0;
    if (root && !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "root, and no setpriv to run as another user";
    const auto RunAsUser = [&](std::vector<std::string> arguments) {
        if (!root) return Run(std::move(arguments));
        arguments.insert(arguments.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", QANDOR_EXTRACT_PATH});
        return RunCli("/usr/bin/setpriv", dir.path(), std::move(arguments));
    };
    const CliRun run = RunAsUser({"--force", "--batch", "ro/a.wps"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "Failed:\n  ro/a.wps: the target's folder is not writable: a whole-file replace needs it\n"
              "0 extracted, 0 skipped, 1 failed\n");
    EXPECT_EQ(ReadBytes(dir / "ro/a.txt"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(RunAsUser({"ro/a.wps", "ro/a.txt"}).exitCode, 0);
    EXPECT_NE(ReadBytes(dir / "ro/a.txt"), (std::vector<std::uint8_t>{1, 2, 3}));
    fs::permissions(dir / "ro", fs::perms(0755));
}

// A stop in the middle of a large document: the batch removes the new file, reports
// what it did, and exits with 128 + the signal's number.
TEST_F(BatchSafety, SigintAndSigtermStopWithoutATarget) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/a.wps", Fixture(kTextDocument));
    WriteBytes(dir / "d/b.wps", qandor::samples::MakeSampleDocument(3, 48u << 20).bytes);
    WriteBytes(dir / "d/c.wps", Fixture(kTextDocument));
    for (const auto& [signal, status, name] :
         {std::tuple{SIGINT, 130, "SIGINT"}, std::tuple{SIGTERM, 143, "SIGTERM"}, std::tuple{SIGHUP, 129, "SIGHUP"}}) {
        fs::remove(dir / "d/a.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t child = SpawnCli({QANDOR_EXTRACT_PATH, "--mode=auto", "--batch", "d"}, actions);
        ASSERT_GT(child, 0);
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

// A second stop signal ends the batch at once, and the new file it was writing goes
// with it. SIGINT then SIGTERM: two different signals, so that neither is lost.
TEST_F(BatchSafety, ASecondStopLeavesNoNewFile) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/b.wps", qandor::samples::MakeSampleDocument(3, 48u << 20).bytes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, (dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const pid_t child = SpawnCli({QANDOR_EXTRACT_PATH, "--batch", "d"}, actions);
    ASSERT_GT(child, 0);
    posix_spawn_file_actions_destroy(&actions);
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
        for (const fs::directory_entry& entry : fs::directory_iterator(dir / "d")) {
            seen = seen || entry.path().filename().string().starts_with(".b.txt.qandor-");
        }
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(seen);
    ::kill(child, SIGINT);
    ::kill(child, SIGTERM);
    int wait = 0;
    ASSERT_EQ(::waitpid(child, &wait, 0), child);
    // Ended by SIGTERM, or, where the batch had stopped before it came, as stopped.
    EXPECT_TRUE((WIFSIGNALED(wait) && WTERMSIG(wait) == SIGTERM) || (WIFEXITED(wait) && WEXITSTATUS(wait) == 130));
    EXPECT_EQ(FileNames(dir / "d"), (std::vector<std::string>{"b.wps"}));
}

// A second stop that comes while a new file is made, before its name is known, waits
// for the hold to end and then ends the process by its signal; without a hold it ends
// the process at once. What the process does after the signal tells which.
TEST(StopSignalsHeldBack, ASecondStopWaitsForTheNewFilesName) {
    // Forked where it stands, so that the child writes its mark in this test's folder.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    const TempDir dir;
    for (const bool hold : {true, false}) {
        const fs::path marker = dir / (hold ? "held" : "unheld");
        EXPECT_EXIT(
            {
                InstallStopHandlers();
                std::raise(SIGINT);  // the first asks for a stop
                {
                    const StopSignalsHeld held(hold);
                    std::raise(SIGTERM);  // the second
                    std::ofstream(marker) << "after";
                }
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGTERM), "")
            << hold;
        EXPECT_EQ(fs::exists(marker), hold) << hold;
        EXPECT_FALSE(StopSignalsHeldBack());
    }
    GTEST_FLAG_SET(death_test_style, style);
}

// A stop asked for while the batch is planned ends the planning: nothing is extracted.
TEST_F(BatchSafety, AStopWhilePlanningPlansNothing) {
    fs::create_directories(dir / "d/sub");
    for (const char* name : {"d/a.wps", "d/sub/b.wps"}) WriteBytes(dir / name, Fixture(kTextDocument));
    std::atomic<int> flag{0};
    EXPECT_EQ(PlanBatch({JobPath(dir / "d")}, std::nullopt, TargetKind::Text, StopToken(flag)).size(), 2u);
    flag = SIGINT;
    EXPECT_TRUE(
        PlanBatch({JobPath(dir / "d"), JobPath(dir / "d/a.wps")}, std::nullopt, TargetKind::Text, StopToken(flag))
            .empty());
}

}  // namespace
