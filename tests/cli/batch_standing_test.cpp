// What a batch's targets are given and what it opens: a target's standing only from a
// regular file reached without a link (never a set-user-ID bit), no more open than
// its source, an access ACL kept, links met in a walk not followed, FIFOs and devices
// never opened, a short read told, a file-size limit a failed document.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "batch_file.h"
#include "batch_plan.h"
#include "cli_runner.h"
#include "files.h"
#include "qandor/lossless_utf8.h"
#include "sample_document.h"
#include "temp_dir.h"
#include "wps_fixture.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

fs::path NativePathOf(const std::u16string& path) { return fs::path(LosslessUtf8FromUtf16(path)); }

const char* const kTextDocument = "zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64";
constexpr uid_t kOtherUser = 4242;  // no one's: the owner of what a link leads to
constexpr uid_t kNobody = 65534;

struct stat Status(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status;
}

// The hidden new file of `target`'s name, while it stands (empty when none does).
fs::path NewFileOf(const fs::path& target) {
    std::string prefix = target.filename().string();
    prefix.insert(0, 1, '.');
    prefix += ".qandor-";
    for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) return entry.path();
    }
    return {};
}

class BatchStanding : public testing::Test {
protected:
    CliRun Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--mode=format", "--batch"});
        return RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments));
    }
    // A set-user-ID, set-group-ID program of another user, outside the walked folder.
    fs::path Program() {
        const fs::path program = dir / "program";
        WriteBytes(program, {'#', '!'});
        if (root) {
            EXPECT_EQ(::chown(program.c_str(), kOtherUser, kOtherUser), 0);
        }
        EXPECT_EQ(::chmod(program.c_str(), 06755), 0);
        return program;
    }
    // A folder of another user (nobody, where the tests run as root) with one document.
    fs::path OthersFolder() {
        const fs::path folder = dir / "u";
        fs::create_directory(folder);
        WriteBytes(folder / "doc.wps", Fixture(kTextDocument));
        if (root) {
            EXPECT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
            EXPECT_EQ(::chown((folder / "doc.wps").c_str(), kNobody, kNobody), 0);
        }
        return folder;
    }

    TempDir dir;
    const bool root = ::geteuid() == 0;
};

// The attacker's link at the target's name, there before the batch or planted while it
// runs: the new file takes nothing of what the link leads to, and that stays as it was.
TEST_F(BatchStanding, ALinkAtTheTargetGivesNothingOfWhatItLeadsTo) {
    const fs::path program = Program();
    const fs::path folder = OthersFolder();
    fs::create_symlink(program, folder / "doc.txt");
    CliRun run = Run({"--force", "u"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const struct stat target = Status(folder / "doc.txt");
    EXPECT_TRUE(S_ISREG(target.st_mode));
    EXPECT_EQ(target.st_mode & 07000, 0u);
    EXPECT_EQ(target.st_uid, ::geteuid());
    const struct stat kept = Status(program);
    EXPECT_EQ(kept.st_mode & 07777, 06755u);
    EXPECT_EQ(ReadBytes(program), (std::vector<std::uint8_t>{'#', '!'}));

    // Without --force: the target is free when looked at, the link appears before the
    // new file is made; that file, seen just before its rename, has nothing of it.
    fs::remove(folder / "doc.txt");
    for (const bool force : {false, true}) {
        fs::remove(folder / "doc.txt");
        struct stat seen {};
        BatchSettings settings;
        settings.force = force;
        settings.meanwhile = [&](BatchSettings::Moment moment) {
            if (moment == BatchSettings::Moment::FoldersMade) fs::create_symlink(program, folder / "doc.txt");
            if (moment == BatchSettings::Moment::BeforeReplace) seen = Status(NewFileOf(folder / "doc.txt"));
        };
        const std::vector<PlannedFile> plan = PlanBatch({JobPath(folder / "doc.wps")}, std::nullopt);
        ASSERT_EQ(plan.size(), 1u);
        const FileResult result = ExtractPlannedFile(plan[0], settings);
        EXPECT_EQ(result.status, force ? FileStatus::Extracted : FileStatus::Skipped) << force;
        EXPECT_TRUE(S_ISREG(seen.st_mode)) << force;
        EXPECT_EQ(seen.st_mode & 07000, 0u) << force;
        EXPECT_EQ(seen.st_uid, ::geteuid()) << force;
        EXPECT_EQ(fs::is_symlink(folder / "doc.txt"), !force) << force;
        EXPECT_EQ(NewFileOf(folder / "doc.txt"), fs::path()) << force;
    }
    EXPECT_EQ(Status(program).st_mode & 07777, 06755u);
}

// A target is no more open than its source, nor than the target it replaces; an old
// target's set-user-ID bit is never given on, its owner only where it owns the source.
TEST_F(BatchStanding, ATargetIsNoMoreOpenThanItsSourceOrTheOldTarget) {
    fs::create_directory(dir / "d");
    const fs::path source = dir / "d/doc.wps", target = dir / "d/doc.txt";
    WriteBytes(source, Fixture(kTextDocument));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct Case {
        mode_t source;
        int target;  // -1: none
        mode_t expected;
    };
    for (const Case& c : {Case{0600, -1, 0600 & ~mask}, Case{0644, -1, 0644 & ~mask}, Case{0640, 0644, 0640},
                          Case{0644, 0600, 0600}, Case{0755, 04755, 0755}, Case{0666, 02664, 0664}}) {
        fs::remove(target);
        ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
        if (c.target >= 0) {
            WriteBytes(target, {1});
            ASSERT_EQ(::chmod(target.c_str(), static_cast<mode_t>(c.target)), 0);
        }
        const CliRun run = Run({"--force", "d"});
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(Status(target).st_mode & 07777, c.expected) << std::oct << c.source << " " << c.target;
    }
    if (!root) GTEST_SKIP() << "giving a file to another user needs root: run as root for the owner cases";
    // The old target's owner is kept where the source is that user's too, else not.
    for (const uid_t sourceOwner : {kNobody, kOtherUser}) {
        WriteBytes(target, {1});
        ASSERT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(source.c_str(), sourceOwner, sourceOwner), 0);
        const CliRun run = Run({"--force", "d"});
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(Status(target).st_uid, sourceOwner == kNobody ? kNobody : 0u) << sourceOwner;
        EXPECT_EQ(Status(target).st_gid, sourceOwner == kNobody ? kNobody : ::getegid()) << sourceOwner;
    }
}

// The access ACL of a replaced target comes with it: a group with no access gets none
// (the mask is not taken for the group's own bits), a named user keeps theirs; also an
// ACL of 200 named users, longer than the first read takes.
TEST_F(BatchStanding, AReplacedTargetKeepsItsAcl) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/doc.wps", Fixture(kTextDocument));
    const auto Entry = [](std::vector<std::uint8_t>& acl, int tag, int perm, std::uint32_t id) {
        for (const int byte : {tag & 0xFF, tag >> 8, perm, 0}) acl.push_back(static_cast<std::uint8_t>(byte));
        for (int shift = 0; shift < 32; shift += 8) acl.push_back(static_cast<std::uint8_t>(id >> shift));
    };
    for (const std::uint32_t namedUsers : {1u, 200u}) {
        WriteBytes(dir / "d/doc.txt", {1});
        ASSERT_EQ(::chmod((dir / "d/doc.txt").c_str(), 0640), 0);
        // user::rw- user:nobody:r-- group::--- mask::r-- other::--- (version 2, little-endian)
        std::vector<std::uint8_t> acl = {2, 0, 0, 0};
        Entry(acl, 0x01, 6, 0xFFFFFFFF);
        for (std::uint32_t i = 0; i < namedUsers; ++i) Entry(acl, 0x02, 4, namedUsers == 1 ? kNobody : 10000 + i);
        Entry(acl, 0x04, 0, 0xFFFFFFFF);
        Entry(acl, 0x10, 4, 0xFFFFFFFF);
        Entry(acl, 0x20, 0, 0xFFFFFFFF);
        if (::setxattr((dir / "d/doc.txt").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no POSIX ACL of " << acl.size()
                         << " bytes: " << std::strerror(errno);
        }
        const CliRun run = Run({"--force", "d"});
        EXPECT_EQ(run.exitCode, 0) << run.out;
        std::vector<std::uint8_t> kept(8192);
        const ssize_t length =
            ::getxattr((dir / "d/doc.txt").c_str(), "system.posix_acl_access", kept.data(), kept.size());
        ASSERT_GT(length, 0) << std::strerror(errno);
        kept.resize(static_cast<std::size_t>(length));
        EXPECT_EQ(kept, acl) << namedUsers;
        EXPECT_EQ(Status(dir / "d/doc.txt").st_mode & 0777, 0640u);  // the group bits are the mask's
    }
}

// A folder of another user may give its new files its own group (set-group-ID) or an
// access ACL of its default one: neither that group nor a named user is given more of
// a new target than the source gives others. A source open to others stays so.
TEST_F(BatchStanding, AFolderGivesNoGroupOrUserMoreThanTheSourceGivesOthers) {
    if (!root) GTEST_SKIP() << "a folder of another user needs root";
    fs::create_directory(dir / "d");
    const fs::path source = dir / "d/doc.wps";
    WriteBytes(source, Fixture(kTextDocument));
    // user::rwx user:nobody:rwx group::rwx mask::rwx other::--- as the folder's default ACL
    std::vector<std::uint8_t> acl = {2, 0, 0, 0};
    for (const auto& [tag, id] : {std::pair{0x01, 0xFFFFFFFFu},
                                  {0x02, kNobody},
                                  {0x04, 0xFFFFFFFFu},
                                  {0x10, 0xFFFFFFFFu},
                                  {0x20, 0xFFFFFFFFu}}) {
        for (const int byte : {tag, 0, tag == 0x20 ? 0 : 7, 0}) acl.push_back(static_cast<std::uint8_t>(byte));
        for (int shift = 0; shift < 32; shift += 8) acl.push_back(static_cast<std::uint8_t>(id >> shift));
    }
    struct Case {
        const char* folder;
        bool defaultAcl;
        mode_t source, expected;
    };
    for (const Case& c : {Case{"g", false, 0640, 0600}, Case{"a", true, 0640, 0600}, Case{"g2", false, 0644, 0644},
                          Case{"a2", true, 0664, 0640}}) {
        const fs::path folder = dir / c.folder;
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.defaultAcl ? 0777 : 02777), 0);
        if (c.defaultAcl && ::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
            GTEST_SKIP() << "this file system keeps no POSIX ACL: " << std::strerror(errno);
        }
        ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
        const CliRun run = Run({"--out", c.folder, "d"});
        EXPECT_EQ(run.exitCode, 0) << run.out;
        const struct stat target = Status(folder / "doc.txt");
        EXPECT_EQ(target.st_gid, c.defaultAcl ? ::getegid() : kNobody) << c.folder;
        // With an ACL the group bits are its mask, the most a named user or group gets.
        EXPECT_EQ(target.st_mode & 0777, c.expected) << c.folder;
    }
}

// Links met in a walk are skipped and said so: the file a link leads to is not read into
// a target that others can read. Named on the command line, a link is taken.
TEST_F(BatchStanding, LinksInAWalkAreNotFollowed) {
    const fs::path folder = OthersFolder();
    WriteBytes(dir / "secret.wps", Fixture(kTextDocument));
    ASSERT_EQ(::chmod((dir / "secret.wps").c_str(), 0600), 0);
    fs::create_symlink(dir / "secret.wps", folder / "letter.wps");
    CliRun run = Run({"u"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              "Extracted:\n  u/doc.wps -> u/doc.txt: format mode (regions: text), 87 units\n"
              "Skipped:\n  u/letter.wps -> u/letter.txt: a link to a file: not followed (name its file to extract it)\n"
              "1 extracted, 1 skipped, 0 failed\n");
    EXPECT_FALSE(fs::exists(folder / "letter.txt"));
    run = Run({"u/letter.wps"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(Status(folder / "letter.txt").st_mode & 0077, 0u);  // as private as the secret

    // A name that became a link after the walk is refused when it is opened.
    BatchSettings settings;
    std::vector<PlannedFile> plan = PlanBatch({JobPath(folder)}, std::nullopt);
    ASSERT_EQ(plan.size(), 2u);
    fs::remove(folder / "doc.wps");
    fs::remove(folder / "doc.txt");
    fs::create_symlink(dir / "secret.wps", folder / "doc.wps");
    const FileResult result = ExtractPlannedFile(plan[0], settings);
    EXPECT_EQ(result.status, FileStatus::Failed);
    EXPECT_EQ(result.message,
              u"无法打开源文件 " + JobPath(folder / "doc.wps") + u": Too many levels of symbolic links");
    EXPECT_FALSE(fs::exists(folder / "doc.txt"));
}

// A FIFO (as a device would be) is refused before it is opened: no open reaches it,
// named or met in a walk, through a link or not.
// Also where --each-document reads each file to count its documents: a FIFO opened
// there would wait for a writer for ever (a writer stands by here, so that it cannot).
TEST_F(BatchStanding, AFifoIsRefusedUnopened) {
    fs::create_directory(dir / "d");
    ASSERT_EQ(::mkfifo((dir / "d/pipe.wps").c_str(), 0600), 0);
    fs::create_symlink("d/pipe.wps", dir / "named.wps");
    for (const bool each : {false, true}) {
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, (dir / "d/pipe.wps").c_str(), IN_OPEN), 0);
        std::atomic<bool> done{false}, written{false};
        std::thread writer([&] {
            while (!done) {
                // Opens only while a reader waits: then it lets it go on, and says so.
                const int fd = ::open((dir / "d/pipe.wps").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    written = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // --each-document counts documents in rescue mode only.
        const CliRun run = each ? Run({"--mode=rescue", "--each-document", "d", "named.wps"}) : Run({"d", "named.wps"});
        done = true;
        writer.join();
        EXPECT_FALSE(written) << each << ": a reader waited at the FIFO";
        EXPECT_EQ(run.exitCode, 1) << each;
        EXPECT_EQ(run.out,
                  "Failed:\n  d/pipe.wps: 无法打开源文件 d/pipe.wps: Not a regular file\n"
                  "0 extracted, 0 skipped, 1 failed\n")
            << each;  // named.wps is the same file, planned once
        char events[4096];
        EXPECT_EQ(::read(watch, events, sizeof events), -1) << each << ": the FIFO was opened";
        ::close(watch);
    }
}

// A source that holds less than its length says (a file of /sys): the document fails
// with why, no target is written.
TEST_F(BatchStanding, ASourceShorterThanItsLengthFails) {
    const fs::path file = "/sys/devices/system/cpu/online";
    std::error_code error;
    if (fs::file_size(file, error) <= 16 || error) GTEST_SKIP() << file << " does not report more than it holds here";
    const CliRun run = Run({"--out", "o", file.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Failed:\n  " + file.string() + ": 无法打开源文件 " + file.string() +
                           ": The file ended before its measured length (it shrank while read)\n"
                           "0 extracted, 0 skipped, 1 failed\n");
    EXPECT_FALSE(fs::exists(dir / "o/online.txt"));
}

// ulimit -f: the target too large for it fails with the system's reason and leaves no
// new file; the batch goes on, and reports.
TEST_F(BatchStanding, AFileSizeLimitFailsOneDocument) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/a.wps", qandor::samples::MakeSampleDocument(1, 64u << 10).bytes);
    WriteBytes(dir / "d/b.wps", Fixture(kTextDocument));
    const CliRun run =
        RunCli("/bin/sh", dir.path(),
               {"-c", std::string("ulimit -f 8 && exec ") + QANDOR_EXTRACT_PATH + " --mode=format --batch d"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "Extracted:\n  d/b.wps -> d/b.txt: format mode (regions: text), 87 units\n"
              "Failed:\n  d/a.wps: 无法写入目标文件d/a.txt: File too large\n"
              "1 extracted, 0 skipped, 1 failed\n");
    EXPECT_EQ(FileNames(dir / "d"), (std::vector<std::string>{"a.wps", "b.txt", "b.wps"}));
}

// Two names that the file system takes for one file (letter case on exFAT or Windows;
// here a second name made between the documents): the second document fails as one
// whose target the batch wrote already, with --force as without, and the first
// target stays.
TEST_F(BatchStanding, ATargetWrittenAlreadyUnderAnotherNameIsNotWrittenTwice) {
    for (const bool force : {false, true}) {
        fs::remove_all(dir / "o");
        fs::create_directories(dir / "d1");
        fs::create_directories(dir / "d2");
        WriteBytes(dir / "d1/Отчёт.wps", Fixture(kTextDocument));
        WriteBytes(dir / "d2/отчёт.wps",
                   Fixture("zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'Y' 'o' 0 \"PageInfo\" zeros:64"));
        BatchSettings settings;
        settings.force = force;
        settings.makeFolders = true;
        const std::vector<PlannedFile> plan =
            PlanBatch({JobPath(dir / "d1/Отчёт.wps"), JobPath(dir / "d2/отчёт.wps")}, JobPath(dir / "o"));
        ASSERT_EQ(plan.size(), 2u);
        WrittenTargets written;
        EXPECT_EQ(ExtractPlannedFile(plan[0], settings, {}, &written).status, FileStatus::Extracted) << force;
        const std::vector<std::uint8_t> first = ReadBytes(dir / "o/Отчёт.txt");
        fs::create_hard_link(dir / "o/Отчёт.txt", dir / "o/отчёт.txt");
        const FileResult second = ExtractPlannedFile(plan[1], settings, {}, &written);
        EXPECT_EQ(second.status, FileStatus::Failed) << force;
        EXPECT_EQ(second.message, u"same target as " + JobPath(dir / "d1/Отчёт.wps") + u": not written twice") << force;
        EXPECT_EQ(ReadBytes(dir / "o/Отчёт.txt"), first) << force;
    }
}

// "L/../x" behind a link L to a folder is the x beside the folder L leads to, as the
// system resolves it: a target there is not the same as the x beside L, and is the same
// as the x of that other folder.
TEST_F(BatchStanding, AParentStepAfterAFolderLinkLeadsWhereTheSystemGoes) {
    fs::create_directories(dir / "A/sub");
    fs::create_directory_symlink("A/sub", dir / "L");
    WriteBytes(dir / "x.wps", Fixture(kTextDocument));
    WriteBytes(dir / "A/x.wps", Fixture(kTextDocument));
    WriteBytes(dir / "A/x.WPS", Fixture(kTextDocument));
    const CliRun run = Run({"x.wps", "L/../x.wps", "A/x.WPS"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out,
              "Extracted:\n  x.wps -> x.txt: format mode (regions: text), 87 units\n"
              "  L/../x.wps -> L/../x.txt: format mode (regions: text), 87 units\n"
              "Failed:\n  A/x.WPS: same target as L/../x.wps: not written twice\n"
              "2 extracted, 0 skipped, 1 failed\n");
    EXPECT_TRUE(fs::exists(dir / "A/x.txt"));
}

// A group of documents finished at once: each renamed after the one flush and told
// just after its rename, in order; a file that appears at one's name meanwhile is kept
// (that one skipped), a name that became another of a written target fails, and no
// new file stays.
TEST_F(BatchStanding, AGroupIsRenamedAfterOneFlushAndToldInOrder) {
    fs::create_directory(dir / "d");
    for (const char* name : {"a.wps", "b.wps", "c.wps", "d.wps"}) WriteBytes(dir / "d" / name, Fixture(kTextDocument));
    const std::vector<PlannedFile> plan = PlanBatch({JobPath(dir / "d")}, std::nullopt);
    ASSERT_EQ(plan.size(), 4u);
    BatchSettings settings;
    int renames = 0;
    settings.meanwhile = [&](BatchSettings::Moment moment) {
        if (moment != BatchSettings::Moment::BeforeReplace) return;
        ++renames;
        if (renames == 2) WriteBytes(dir / "d/b.txt", {'n'});                      // b: someone else's
        if (renames == 3) fs::create_hard_link(dir / "d/a.txt", dir / "d/c.txt");  // c: a's, by another name
    };
    WrittenTargets written;
    std::vector<FileResult> results;
    std::vector<PendingTarget> pending(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        results.push_back(ExtractPlannedFile(plan[i], settings, {}, &written, &pending[i]));
        EXPECT_FALSE(pending[i].newTarget.empty()) << i;
    }
    EXPECT_EQ(renames, 0);  // nothing renamed before the group is finished
    EXPECT_FALSE(fs::exists(dir / "d/a.txt"));
    std::vector<std::string> told;
    FinishGroup(results, pending, settings, &written, [&](FileResult& result) {
        told.push_back(LosslessUtf8FromUtf16(result.source.substr(result.source.size() - 5)) + " " +
                       (result.status == FileStatus::Extracted ? "extracted"
                        : result.status == FileStatus::Skipped ? "skipped"
                                                               : "failed: " + LosslessUtf8FromUtf16(result.message)));
        if (result.status == FileStatus::Extracted) {
            EXPECT_TRUE(fs::exists(NativePathOf(result.target)));
        }
        return true;
    });
    EXPECT_EQ(told,
              (std::vector<std::string>{"a.wps extracted", "b.wps skipped",
                                        "c.wps failed: same target as " +
                                            LosslessUtf8FromUtf16(JobPath(dir / "d/a.wps")) + ": not written twice",
                                        "d.wps extracted"}));
    EXPECT_EQ(ReadBytes(dir / "d/b.txt"), (std::vector<std::uint8_t>{'n'}));
    EXPECT_EQ(FileNames(dir / "d"),
              (std::vector<std::string>{"a.txt", "a.wps", "b.txt", "b.wps", "c.txt", "c.wps", "d.txt", "d.wps"}));
}

// Targets that their folder did not list when it was planned are not looked at again:
// a file or a folder that appears at one's name after the planning is still never
// replaced; that document is skipped, and no new file stays.
TEST_F(BatchStanding, ATargetThatAppearsAfterThePlanningIsKept) {
    fs::create_directory(dir / "d");
    for (const char* name : {"a.wps", "b.wps", "c.wps"}) WriteBytes(dir / "d" / name, Fixture(kTextDocument));
    const std::vector<PlannedFile> plan = PlanBatch({JobPath(dir / "d")}, std::nullopt);
    ASSERT_EQ(plan.size(), 3u);
    for (const PlannedFile& file : plan) EXPECT_TRUE(file.targetUnlisted);
    WriteBytes(dir / "d/a.txt", {'n'});
    fs::create_directory(dir / "d/b.txt");
    BatchSettings settings;
    WrittenTargets written;
    std::vector<FileResult> results;
    std::vector<PendingTarget> pending(plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        results.push_back(ExtractPlannedFile(plan[i], settings, {}, &written, &pending[i]));
    }
    std::vector<std::string> told;
    FinishGroup(results, pending, settings, &written, [&](FileResult& result) {
        told.push_back(LosslessUtf8FromUtf16(result.source.substr(result.source.size() - 5)) + " " +
                       (result.status == FileStatus::Extracted ? "extracted"
                        : result.status == FileStatus::Skipped ? "skipped: " + LosslessUtf8FromUtf16(result.message)
                                                               : "failed: " + LosslessUtf8FromUtf16(result.message)));
        return true;
    });
    const std::string exists = "skipped: the target exists (--force overwrites it)";
    EXPECT_EQ(told, (std::vector<std::string>{"a.wps " + exists, "b.wps " + exists, "c.wps extracted"}));
    EXPECT_EQ(ReadBytes(dir / "d/a.txt"), (std::vector<std::uint8_t>{'n'}));
    EXPECT_TRUE(fs::is_directory(dir / "d/b.txt"));
    EXPECT_TRUE(fs::is_empty(dir / "d/b.txt"));
    EXPECT_EQ(FileNames(dir / "d"), (std::vector<std::string>{"a.txt", "a.wps", "b.txt", "b.wps", "c.txt", "c.wps"}));
}

// A file system with neither no-replace renames nor hard links (exFAT through FUSE):
// without --force the target is made exclusively and filled, the same bytes as
// elsewhere; a file that appears at its name meanwhile is still kept.
TEST_F(BatchStanding, WithoutNoReplaceRenamesOrHardLinks) {
    fs::create_directory(dir / "d");
    WriteBytes(dir / "d/a.wps", Fixture(kTextDocument));
    const std::vector<PlannedFile> plan = PlanBatch({JobPath(dir / "d/a.wps")}, std::nullopt);
    ASSERT_EQ(plan.size(), 1u);
    BatchSettings settings;
    ASSERT_EQ(ExtractPlannedFile(plan[0], settings).status, FileStatus::Extracted);
    const std::vector<std::uint8_t> expected = ReadBytes(dir / "d/a.txt");
    ASSERT_EQ(::chmod((dir / "d/a.wps").c_str(), 0640), 0);
    fs::remove(dir / "d/a.txt");

    PretendNoReplaceRenamesAreMissing(true);
    const FileResult result = ExtractPlannedFile(plan[0], settings);
    EXPECT_EQ(result.status, FileStatus::Extracted) << LosslessUtf8FromUtf16(result.message);
    EXPECT_EQ(ReadBytes(dir / "d/a.txt"), expected);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(Status(dir / "d/a.txt").st_mode & 0777, 0640u & ~mask);  // the new file's, no wider than the source
    EXPECT_EQ(FileNames(dir / "d"), (std::vector<std::string>{"a.txt", "a.wps"}));

    fs::remove(dir / "d/a.txt");
    settings.meanwhile = [&](BatchSettings::Moment moment) {
        if (moment == BatchSettings::Moment::BeforeReplace) WriteBytes(dir / "d/a.txt", {'n'});
    };
    const FileResult appeared = ExtractPlannedFile(plan[0], settings);
    PretendNoReplaceRenamesAreMissing(false);
    EXPECT_EQ(appeared.status, FileStatus::Skipped);
    EXPECT_EQ(ReadBytes(dir / "d/a.txt"), (std::vector<std::uint8_t>{'n'}));
    EXPECT_EQ(FileNames(dir / "d"), (std::vector<std::string>{"a.txt", "a.wps"}));
}

}  // namespace

// A walked folder swapped for a link to another folder after the walk listed it, as
// the source is opened or just before its target's rename, alone or in a group: the
// batch reads nothing there and replaces nothing there; the document fails. A link an
// --out folder holds where the walk's folder goes is not followed either.
TEST_F(BatchStanding, AWalkedFolderSwappedForALinkLeadsNowhere) {
    fs::create_directory(dir / "private");
    WriteBytes(dir / "private/doc.wps",
               Fixture("zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'N' 'o' 0 \"PageInfo\" zeros:64"));
    using Moment = BatchSettings::Moment;
    for (const Moment moment : {Moment::FoldersMade, Moment::BeforeReplace}) {
        for (const bool force : {false, true}) {
            for (const bool grouped : {false, true}) {
                const std::string at = std::to_string(static_cast<int>(moment)) + " " + std::to_string(force) + " " +
                                       std::to_string(grouped);
                WriteBytes(dir / "private/doc.txt", {'k'});
                fs::remove_all(dir / "u");
                fs::create_directories(dir / "u/sub");
                WriteBytes(dir / "u/sub/doc.wps", Fixture(kTextDocument));
                const std::vector<PlannedFile> plan = PlanBatch({JobPath(dir / "u")}, std::nullopt);
                ASSERT_EQ(plan.size(), 1u);
                BatchSettings settings;
                settings.force = force;
                settings.meanwhile = [&](Moment now) {
                    if (now != moment || fs::is_symlink(dir / "u/sub")) return;
                    fs::rename(dir / "u/sub", dir / "u/old");
                    fs::create_directory_symlink(dir / "private", dir / "u/sub");
                };
                WrittenTargets written;
                PendingTarget pending;
                FileResult result = ExtractPlannedFile(plan[0], settings, {}, &written, grouped ? &pending : nullptr);
                if (grouped) {
                    FinishGroup(std::span(&result, 1), std::span(&pending, 1), settings, &written,
                                [](FileResult&) { return true; });
                }
                EXPECT_TRUE(fs::is_symlink(dir / "u/sub")) << at;
                EXPECT_NE(result.status, FileStatus::Extracted) << at;
                EXPECT_EQ(ReadBytes(dir / "private/doc.txt"), std::vector<std::uint8_t>{'k'}) << at;
                EXPECT_EQ(FileNames(dir / "private"), (std::vector<std::string>{"doc.txt", "doc.wps"})) << at;
                EXPECT_FALSE(fs::exists(dir / "u/old/doc.txt")) << at;
            }
        }
    }
    fs::remove_all(dir / "u");
    fs::create_directories(dir / "u/sub");
    WriteBytes(dir / "u/sub/doc.wps", Fixture(kTextDocument));
    fs::create_directory(dir / "o");
    fs::create_directory_symlink(dir / "private", dir / "o/sub");
    const CliRun run = Run({"--force", "--out", "o", "u"});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("Too many levels of symbolic links"), std::string::npos) << run.out;
    EXPECT_EQ(ReadBytes(dir / "private/doc.txt"), std::vector<std::uint8_t>{'k'});
}

// The file layer's calls on a walk's paths, each reaching the folders below the walked
// folder without a link: a folder of the walk that is a link (at the first step below it
// or deeper) fails each of them with ELOOP, and nothing is read, made or renamed where
// the link leads; through real folders each of them works.
TEST_F(BatchStanding, TheFileCallsReachAWalksFoldersWithoutALink) {
    fs::create_directories(dir / "private/b");
    WriteBytes(dir / "private/b/doc.wps", {'p'});
    for (const std::string below : {"a/b", "a/b/c", "a//b"}) {
        fs::remove_all(dir / "w");
        fs::create_directories(dir / "w" / below);
        const std::u16string root = JobPath(dir / "w");
        const std::size_t from = root.size();
        const std::u16string folder = JobPath(dir / "w" / below) + u"/";
        WriteBytes(NativePathOf(folder + u"doc.wps"), {'s'});
        for (const bool linked : {false, true}) {
            const std::string at = below + (linked ? " linked" : "");
            if (linked) {
                // The first folder below the walked one, or a deeper one, is a link.
                const fs::path swapped = below == "a/b/c" ? dir / "w/a/b/c" : dir / "w/a";
                fs::rename(swapped, dir / "old");
                fs::create_directory_symlink(below == "a/b/c" ? dir / "private/b" : dir / "private", swapped);
            }
            Opened<SourceFile> source = SourceFile::Open(folder + u"doc.wps", SourceLink::Refuse, from);
            std::u16string made;
            Opened<TargetFile> created = TargetFile::CreateBeside(folder + u"doc.txt", made, {}, {}, false, from);
            if (created) created->Close();
            const FileError renamed = ReplaceWith(made.empty() ? folder + u".new" : made, folder + u"doc.txt",
                                                  Replace::Never, FolderFlush::Later, from);
            if (!linked) {
                EXPECT_TRUE(source) << at;
                EXPECT_TRUE(created) << at;
                EXPECT_FALSE(renamed.failed()) << at;
                EXPECT_TRUE(fs::exists(NativePathOf(folder + u"doc.txt"))) << at;
                fs::remove(NativePathOf(folder + u"doc.txt"));
                continue;
            }
            EXPECT_FALSE(source) << at;
            EXPECT_EQ(source.error().code(), ELOOP) << at;
            EXPECT_FALSE(created) << at;
            EXPECT_EQ(created.error().code(), ELOOP) << at;
            EXPECT_EQ(renamed.code(), ELOOP) << at;
            EXPECT_EQ(FileNames(dir / "private/b"), std::vector<std::string>{"doc.wps"}) << at;
            fs::remove_all(dir / "old");
        }
    }
}

// The folder PATH itself, and each folder of the walk below it, once its first document
// is written, is the folder the batch goes on in: swapped for a link to another folder
// between two documents, the second is still read and written in the folder walked,
// never where the link leads. Removed and made again, it is found again by its path.
TEST_F(BatchStanding, TheWalkedFolderStaysTheOneWalked) {
    const WalkRootsHeld held;  // as a batch holds them
    fs::create_directories(dir / "private/sub");
    WriteBytes(dir / "private/sub/b.wps", Fixture(kTextDocument));
    fs::create_directories(dir / "u/sub");
    WriteBytes(dir / "u/sub/a.wps", Fixture(kTextDocument));
    WriteBytes(dir / "u/sub/b.wps", Fixture(kTextDocument));
    const std::vector<PlannedFile> plan = PlanBatch({JobPath(dir / "u")}, std::nullopt);
    ASSERT_EQ(plan.size(), 2u);
    for (const bool grouped : {false, true}) {
        for (const char* name : {"a.txt", "b.txt"}) fs::remove(dir / "u/sub" / name);
        BatchSettings settings;
        WrittenTargets written;
        std::vector<FileResult> results;
        std::vector<PendingTarget> pending(2);
        for (std::size_t i = 0; i < plan.size(); ++i) {
            if (i == 1) {
                settings.meanwhile = [&](BatchSettings::Moment now) {
                    if (now != BatchSettings::Moment::FoldersMade || fs::is_symlink(dir / "u")) return;
                    fs::rename(dir / "u", dir / "walked");
                    fs::create_directory_symlink(dir / "private", dir / "u");
                };
            }
            results.push_back(ExtractPlannedFile(plan[i], settings, {}, &written, grouped ? &pending[i] : nullptr));
        }
        if (grouped) FinishGroup(results, pending, settings, &written, [](FileResult&) { return true; });
        ASSERT_TRUE(fs::is_symlink(dir / "u")) << grouped;
        EXPECT_EQ(results[1].status, FileStatus::Extracted) << grouped << LosslessUtf8FromUtf16(results[1].message);
        EXPECT_TRUE(fs::exists(dir / "walked/sub/b.txt")) << grouped;
        EXPECT_EQ(FileNames(dir / "private/sub"), std::vector<std::string>{"b.wps"}) << grouped;
        fs::remove(dir / "u");
        fs::rename(dir / "walked", dir / "u");
    }
    // Removed and made again between two documents: the second is written in the new one.
    fs::remove_all(dir / "u/sub");
    fs::create_directories(dir / "u/sub");
    WriteBytes(dir / "u/sub/a.wps", Fixture(kTextDocument));
    BatchSettings settings;
    EXPECT_EQ(ExtractPlannedFile(plan[0], settings).status, FileStatus::Extracted);
    fs::remove_all(dir / "u");
    fs::create_directories(dir / "u/sub");
    WriteBytes(dir / "u/sub/b.wps", Fixture(kTextDocument));
    EXPECT_EQ(ExtractPlannedFile(plan[1], settings).status, FileStatus::Extracted);
    EXPECT_EQ(FileNames(dir / "u/sub"), (std::vector<std::string>{"b.txt", "b.wps"}));

    // The folder below it alone, between two documents: swapped for a link, the second
    // goes on in the folder walked; removed and made again, in the new one.
    for (const bool swapped : {true, false}) {
        fs::remove_all(dir / "u");
        fs::remove_all(dir / "moved");
        fs::create_directories(dir / "u/sub");
        WriteBytes(dir / "u/sub/a.wps", Fixture(kTextDocument));
        WriteBytes(dir / "u/sub/b.wps", Fixture(kTextDocument));
        ASSERT_EQ(ExtractPlannedFile(plan[0], settings).status, FileStatus::Extracted) << swapped;
        if (swapped) {
            fs::rename(dir / "u/sub", dir / "moved");
            fs::create_directory_symlink(dir / "private/sub", dir / "u/sub");
        } else {
            fs::remove_all(dir / "u/sub");
            fs::create_directories(dir / "u/sub");
            WriteBytes(dir / "u/sub/b.wps", Fixture(kTextDocument));
        }
        const FileResult second = ExtractPlannedFile(plan[1], settings);
        EXPECT_EQ(second.status, FileStatus::Extracted) << swapped << LosslessUtf8FromUtf16(second.message);
        EXPECT_EQ(FileNames(dir / "private/sub"), std::vector<std::string>{"b.wps"}) << swapped;
        EXPECT_EQ(FileNames(swapped ? dir / "moved" : dir / "u/sub"),
                  swapped ? (std::vector<std::string>{"a.txt", "a.wps", "b.txt", "b.wps"})
                          : (std::vector<std::string>{"b.txt", "b.wps"}))
            << swapped;
        if (swapped) fs::remove(dir / "u/sub");
    }
}
