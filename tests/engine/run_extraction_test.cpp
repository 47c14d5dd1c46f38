/*
 * Runs whole extraction jobs on real files and checks the outcome's kind, its exact message and
 * the bytes left in the target. Most tests go through the Job fixture in the same steps: write a
 * source in a temporary folder, call RunDialogJob with two mode flags, then read the target back.
 * Alerts extends that fixture with a table of path pairs that must be refused. The working
 * directory is shared by the whole process, so the fixture changes it for each test and puts it
 * back. Cases that depend on the system, such as FIFOs, /proc or fork, are skipped where it lacks
 * them.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "dialog_job.h"
#include "qandor/document_package.h"
#include "qandor/job.h"
#include "qandor/lossless_utf8.h"
#include "temp_dir.h"
#include "wps_fixture.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

const std::u16string kSuccess = u"提取成功!\r\n\r\n文本文件存放路径：\r\n";
// UTF-16 little-endian mark. A target holding just these two bytes means that the job opened it
// and wrote no text.
const std::vector<std::uint8_t> kByteOrderMark = {0xFF, 0xFE};

// Requests and expected messages both take their paths from here, so a path compares equal to the
// one the job reports.
std::u16string Path(const fs::path& path) { return JobPath(path); }

ExtractionRequest Request(const fs::path& source, const fs::path& target) { return {Path(source), Path(target)}; }

class Job : public testing::Test {
protected:
    // Relative paths, blank ones included, resolve inside the test folder.
    void SetUp() override { fs::current_path(dir.path()); }
    // Leaves the test folder before the members are destroyed, so the process is no longer inside
    // it when dir goes away.
    void TearDown() override { fs::current_path(startFolder); }

    // Initialised while the fixture is constructed, which is before SetUp changes the working
    // directory.
    fs::path startFolder = fs::current_path();
    TempDir dir;
    // Built from dir, so this member and target must stay declared after it.
    fs::path source = dir / "doc.wps";
    fs::path target = dir / "doc.txt";
};

// The last two arguments of RunDialogJob switch format mode and character-range mode, in that
// order.
TEST_F(Job, CharRangeWritesByteOrderMarkAndUnits) {
    WriteBytes(source, {0x41, 0x00, 0x42, 0x00});
    const ExtractionOutcome outcome = RunDialogJob(Request(source, target), false, true);
    EXPECT_EQ(outcome.kind, OutcomeKind::Result);
    EXPECT_EQ(outcome.text, kSuccess + Path(target));
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00 42 00>"));
}

// A build without the ZIP packing (the Windows programs) refuses a document target and
// leaves no file behind, not even the new one beside the target.
TEST_F(Job, ADocumentTargetWithoutPackingIsRefused) {
    if (CanPackDocuments()) GTEST_SKIP() << "this build packs documents";
    WriteBytes(source, {0x41, 0x00, 0x42, 0x00});
    JobOptions options;
    options.target = TargetKind::Odt;
    options.replaceTargetWhole = true;
    JobReport report;
    const fs::path document = dir / "doc.odt";
    const ExtractionOutcome outcome = RunExtraction(Request(source, document), options, report);
    EXPECT_EQ(outcome.kind, OutcomeKind::Alert);
    EXPECT_EQ(report.failureReason, u"the documents (.docx, .odt) are not in this build");
    EXPECT_FALSE(fs::exists(document));
    // The one entry left is the source, doc.wps; a leftover output file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(Job, FormatModeWritesRawBytesWhenNoRegionIsFound) {
    WriteBytes(source, {1, 2, 3, 4, 5});
    RunDialogJob(Request(source, target), true, false);
    // Five bytes make two and a half units, so the last unit is filled up with a zero byte: 05
    // becomes 05 00.
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 01 02 03 04 05 00>"));
}

TEST_F(Job, BothModesGiveTheCharRangeResult) {
    const std::vector<std::uint8_t> document =
        Fixture("zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64 <41 00>");
    WriteBytes(source, document);
    RunDialogJob(Request(source, target), false, true);
    const std::vector<std::uint8_t> charRangeOnly = ReadBytes(target);
    RunDialogJob(Request(source, target), true, true);
    EXPECT_EQ(ReadBytes(target), charRangeOnly);
    RunDialogJob(Request(source, target), true, false);
    // Shows that the two modes differ on this document; without that, the equality above would
    // prove nothing about which mode wins.
    EXPECT_NE(ReadBytes(target), charRangeOnly);
}

TEST_F(Job, NothingExtractedStillTruncatesAndSucceeds) {
    WriteBytes(source, {0x41, 0x00});
    // An older, longer target: if the job did not truncate it, 98 bytes of 55 would remain behind
    // the mark.
    WriteBytes(target, std::vector<std::uint8_t>(100, 0x55));
    const ExtractionOutcome outcome = RunDialogJob(Request(source, target), false, false);
    EXPECT_EQ(outcome.kind, OutcomeKind::Result);
    EXPECT_EQ(ReadBytes(target), kByteOrderMark);
}

TEST_F(Job, EmptySourceGivesByteOrderMarkOnly) {
    WriteBytes(source, {});
    // One mode per round, format mode second; that round also overwrites the target left by the
    // first.
    for (bool format : {false, true}) {
        const ExtractionOutcome outcome = RunDialogJob(Request(source, target), format, !format);
        EXPECT_EQ(outcome.kind, OutcomeKind::Result);
        EXPECT_EQ(ReadBytes(target), kByteOrderMark);
    }
}

struct AlertCase {
    const char* name;
    std::u16string sourcePath;  // "@" stands for the test folder
    std::u16string targetPath;
    std::u16string alert;  // "@" likewise
    // Refers to the fixture's doc.txt, whatever targetPath names.
    bool targetCreated;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const AlertCase& c, std::ostream* out) { *out << c.name; }

class Alerts : public Job, public testing::WithParamInterface<AlertCase> {
protected:
    // Works on its own copy, by length and not up to a terminator, so a NUL inside a path
    // survives.
    std::u16string Expand(std::u16string text) {
        for (std::size_t at; (at = text.find(u'@')) != std::u16string::npos;) {
            text.replace(at, 1, Path(dir.path()));
        }
        return text;
    }
};

TEST_P(Alerts, RefuseWithExactTextAndLeaveFilesAlone) {
    const AlertCase& c = GetParam();
    WriteBytes(source, {0x41, 0x00});
    // Needed by the rows that use the folder as source or target, and by the spelling that passes
    // through folder/.. to reach doc.wps.
    fs::create_directory(dir / "folder");
    const ExtractionOutcome outcome = RunDialogJob({Expand(c.sourcePath), Expand(c.targetPath)}, true, false);
    EXPECT_EQ(outcome.kind, OutcomeKind::Alert);
    EXPECT_EQ(outcome.text, Expand(c.alert));
    EXPECT_EQ(fs::exists(target), c.targetCreated);
    EXPECT_EQ(ReadBytes(source), Fixture("<41 00>"));
}

// The NUL row passes its lengths because a plain literal would end at the NUL: 9 units of path,
// the NUL and x make 11, and the 8 units of message before them make 19. With both paths empty,
// the source alert is the one expected. The lambda turns each name into part of a test name, so
// names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Paths, Alerts,
    testing::Values(AlertCase{"NoSource", u"", u"@/doc.txt", u"请选择一个源文件!", false},
                    AlertCase{"NoSourceNoTarget", u"", u"", u"请选择一个源文件!", false},
                    AlertCase{"BlankSource", u"  ", u"@/doc.txt", u"无法打开源文件   ", false},
                    AlertCase{"MissingSource", u"@/none.wps", u"@/doc.txt", u"无法打开源文件 @/none.wps", false},
                    AlertCase{"FolderAsSource", u"@/folder", u"@/doc.txt", u"无法打开源文件 @/folder", false},
                    AlertCase{"SourceWithNul", std::u16string(u"@/doc.wps\0x", 11), u"@/doc.txt",
                              std::u16string(u"无法打开源文件 @/doc.wps\0x", 19), false},
                    AlertCase{"NoTarget", u"@/doc.wps", u"", u"请选择一个目标文件名!", false},
                    AlertCase{"TargetInMissingFolder", u"@/doc.wps", u"@/none/doc.txt",
                              u"无法打开目标文件@/none/doc.txt", false},
                    AlertCase{"FolderAsTarget", u"@/doc.wps", u"@/folder", u"无法打开目标文件@/folder", false},
                    AlertCase{"TargetIsSource", u"@/doc.wps", u"@/doc.wps", u"源文件和目标文件不能相同!", false},
                    AlertCase{"TargetIsSourceOtherSpelling", u"@/doc.wps", u"@/./folder/../doc.wps",
                              u"源文件和目标文件不能相同!", false}),
    [](const testing::TestParamInfo<AlertCase>& info) { return info.param.name; });

// The link names differ from the source's, so comparing path text cannot catch them. Opening such
// a target for writing would truncate the source itself, hence the check of its bytes.
TEST_F(Job, TargetLinkedToSourceIsRefused) {
    WriteBytes(source, {0x41, 0x00});
    fs::create_hard_link(source, dir / "hard.txt");
    std::vector<const char*> names = {"hard.txt"};
    // With an error code the call does not throw, so a system that refuses symbolic links still
    // tests the hard link.
    std::error_code linkError;
    fs::create_symlink(source, dir / "soft.txt", linkError);
#ifndef _WIN32
    ASSERT_FALSE(linkError) << linkError.message();
#endif
    if (!linkError) names.push_back("soft.txt");  // where the system makes one
    for (const char* name : names) {
        const ExtractionOutcome outcome = RunDialogJob(Request(source, dir / name), false, true);
        EXPECT_EQ(outcome.kind, OutcomeKind::Alert) << name;
        EXPECT_EQ(outcome.text, u"源文件和目标文件不能相同!") << name;
        EXPECT_EQ(ReadBytes(source), Fixture("<41 00>")) << name;
    }
}

TEST_F(Job, FifoAsSourceCannotBeOpened) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFOs in the Windows file system";
#else
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const ExtractionOutcome outcome = RunDialogJob(Request(dir / "pipe", target), false, true);
    EXPECT_EQ(outcome.text, u"无法打开源文件 " + Path(dir / "pipe"));
#endif
}

TEST_F(Job, FailedWriteIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    WriteBytes(source, {0x41, 0x00});
    // /dev/full opens normally and fails on writing, which reaches the write alert and not the one
    // for opening.
    const ExtractionOutcome outcome = RunDialogJob(Request(source, "/dev/full"), false, true);
    EXPECT_EQ(outcome.kind, OutcomeKind::Alert);
    EXPECT_EQ(outcome.text, u"无法写入目标文件/dev/full");
}

// Files of /proc cannot seek to their end: they are read to it instead, as character
// -range mode shows byte for byte.
TEST_F(Job, ASourceThatCannotSeekIsReadToItsEnd) {
    const fs::path unseekable = "/proc/version";
    if (!fs::exists(unseekable)) GTEST_SKIP() << "no /proc/version";
    std::ifstream in(unseekable, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    WriteBytes(source, bytes);
    const ExtractionOutcome copied = RunDialogJob(Request(source, target), false, true);
    ASSERT_EQ(copied.kind, OutcomeKind::Result);
    // Read now, since the next job overwrites the same target. The regular copy of the bytes gives
    // the result to expect from the unseekable file.
    const std::vector<std::uint8_t> expected = ReadBytes(target);
    const ExtractionOutcome outcome = RunDialogJob(Request(unseekable, target), false, true);
    EXPECT_EQ(outcome.kind, OutcomeKind::Result) << LosslessUtf8FromUtf16(outcome.text);
    EXPECT_EQ(ReadBytes(target), expected);
}

TEST_F(Job, PathBytesThatAreNotUtf8AreKept) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows paths are UTF-16: there are no bytes outside UTF-8 to keep";
#else
    // FF and FE occur nowhere in valid UTF-8, so the job opens this file only if the path's UTF-16
    // form turns back into the same bytes.
    const fs::path odd = dir / std::string("\xFF\xFE name.wps");
    WriteBytes(odd, {0x41, 0x00});
    const ExtractionOutcome outcome = RunDialogJob(Request(odd, target), false, true);
    EXPECT_EQ(outcome.kind, OutcomeKind::Result);
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00>"));
#endif
}

// Sources of 1 GiB and more would need an output buffer past 32-bit sizes: the job
// gives up before it sizes or fills a buffer. Runs in a child so that its peak memory
// can be read afterwards.
TEST_F(Job, HugeSourceIsOutOfMemoryWithoutReadingIt) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork and getrusage to measure the child's peak memory";
#else
    // The second size, 3221225472, is also past the largest signed 32-bit number, 2147483647, and
    // would turn negative if narrowed.
    for (std::int64_t size : {std::int64_t{1} << 30, std::int64_t{3} << 30}) {
        { std::ofstream sparse(source, std::ios::binary | std::ios::trunc); }
        // Extends the file without writing data, so where the file system supports holes it takes
        // almost no disk space.
        fs::resize_file(source, static_cast<std::uintmax_t>(size));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Stays 1 when the job returns without throwing.
            int code = 1;
            try {
                RunDialogJob(Request(source, target), true, false);
            } catch (const std::bad_alloc&) {
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                // The limit is 256 MiB, a quarter of the smaller source, so reading either source
                // into memory would exceed it.
                code = usage.ru_maxrss < 256 * 1024 ? 0 : 2;  // kilobytes
            }
            // Ends the child without destructors or exit handlers, so it neither runs the
            // fixture's cleanup on the parent's folder nor flushes output inherited from the
            // parent.
            _exit(code);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The exit code below has a meaning only if the child ended normally and not by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "size " << size << " (1: no bad_alloc, 2: memory used)";
        // The mark is already in the target when the job gives up, so running out of memory leaves
        // a file of two bytes.
        EXPECT_EQ(ReadBytes(target), kByteOrderMark);
    }
#endif
}

}  // namespace
