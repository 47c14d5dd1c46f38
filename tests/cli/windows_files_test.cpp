// qandor-extract on what only the Windows file system has: a source another process
// holds without sharing it for reading, a read-only target, names outside the Basic
// Multilingual Plane, and the batch's replacement of targets and its identity checks.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>

#include "cli_runner.h"
#include "temp_dir.h"
#include "windows_probes.h"
#include "wps_fixture.h"

namespace fs = std::filesystem;

namespace {

const char* const kTextDocument = "zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'H' 'i' 0 \"PageInfo\" zeros:64";

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

class WindowsCli : public testing::Test {
protected:
    CliRun Run(std::vector<std::string> arguments) {
        return RunCli(QANDOR_EXTRACT_PATH, dir.path(), std::move(arguments));
    }
    // Every name below the folder, "/"-separated, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.path())) {
            const std::u8string name = entry.path().lexically_relative(dir.path()).generic_u8string();
            names.emplace_back(name.begin(), name.end());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
};

// The test process holds the source; the program is another process.
TEST_F(WindowsCli, SourceHeldWithoutShareRead) {
    const fs::path source = dir / "doc.wps";
    WriteBytes(source, Fixture("<41 00>"));
    HANDLE held = CreateFileW(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const CliRun run = Run({Utf8(source), "doc.txt"});
    CloseHandle(held);
    EXPECT_EQ(run.exitCode, 1);
    // The dialog's message, then the path and the system's reason.
    const std::string alert = "无法打开源文件 " + Utf8(source) + "\nqandor-extract: " + Utf8(source) + ": ";
    EXPECT_EQ(run.err.substr(0, alert.size()), alert);
    EXPECT_GT(run.err.size(), alert.size() + 1);
    EXPECT_EQ(run.err.find('\n', alert.size()), run.err.size() - 1);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(dir / "doc.txt"));
}

TEST_F(WindowsCli, ReadOnlyTarget) {
    const fs::path target = dir / "doc.txt";
    WriteBytes(dir / "doc.wps", Fixture("<41 00>"));
    WriteBytes(target, {1, 2, 3});
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    if (!WritingIsRefused(target)) {
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this file system lets the user write read-only files (Wine run as root)";
    }
    const CliRun run = Run({"--mode=format", "doc.wps", "doc.txt"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("无法打开目标文件doc.txt\nqandor-extract: doc.txt: ", 0), 0u) << run.err;
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));

    // The batch's way: the new file cannot be renamed over it, and goes.
    if (!RenamingOverIsRefused(dir.path())) {
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this file system renames over read-only files (Wine)";
    }
    const CliRun batch = Run({"--mode=format", "--force", "--batch", "doc.wps"});
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_NE(batch.out.find("Failed:\n  doc.wps: "), std::string::npos) << batch.out;
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"}));
}

// U+1820 MONGOLIAN LETTER A and U+1F600, a pair of surrogates, on the command line, in
// the file system and in the result text.
TEST_F(WindowsCli, NamesOutsideTheBasicPlane) {
    const std::string name = "\xE1\xA0\xA0\xF0\x9F\x98\x80";
    WriteBytes(dir.path() / fs::path(u8"\u1820\U0001F600.wps"), Fixture("<41 00>"));
    const CliRun run = Run({"--mode=charset", name + ".wps", name + ".txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "提取成功!\r\n\r\n文本文件存放路径：\r\n" + name + ".txt\n");
    EXPECT_EQ(ReadBytes(dir.path() / fs::path(u8"\u1820\U0001F600.txt")), Fixture("<FF FE 41 00>"));

    fs::create_directory(dir / "d");
    fs::rename(dir.path() / fs::path(u8"\u1820\U0001F600.wps"), dir / "d" / fs::path(u8"\u1820\U0001F600.wps"));
    const CliRun batch = Run({"--batch", "--mode=charset", "d"});
    EXPECT_EQ(batch.exitCode, 0) << batch.out;
    EXPECT_NE(batch.out.find("Extracted:\n  d\\" + name + ".wps -> d\\" + name + ".txt: "), std::string::npos)
        << batch.out;
    EXPECT_EQ(ReadBytes(dir / "d" / fs::path(u8"\u1820\U0001F600.txt")), Fixture("<FF FE 41 00>"));
}

// --force replaces a target by renaming a new file over it, and never writes over a
// source reached through a hard link or over a folder. The batch names files in the
// system's own spelling, with backslashes.
TEST_F(WindowsCli, BatchReplacesTargetsWholeAndChecksTheirIdentity) {
    fs::create_directory(dir / "d");
    const std::vector<std::uint8_t> document = Fixture(kTextDocument);
    for (const char* name : {"d/a.wps", "d/b.wps", "d/c.wps", "d/e.wps"}) WriteBytes(dir / name, document);
    ASSERT_EQ(Run({"--mode=format", "d/a.wps", "one.txt"}).exitCode, 0);
    const std::vector<std::uint8_t> extracted = ReadBytes(dir / "one.txt");
    fs::remove(dir / "one.txt");

    WriteBytes(dir / "d/a.txt", {1, 2, 3});                                                       // replaced
    ASSERT_TRUE(CreateHardLinkW((dir / "d/c.txt").c_str(), (dir / "d/b.wps").c_str(), nullptr));  // another source
    fs::create_directory(dir / "d/e.txt");                                                        // a folder

    const CliRun run = Run({"--force", "--batch", "--mode=format", "d"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Failed:\n"
                           "  d\\c.wps: the target is another source of this batch: not overwritten\n"
                           "  d\\e.wps: the target exists and is not a regular file: not written\n"
                           "2 extracted, 0 skipped, 2 failed\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(ReadBytes(dir / "d/a.txt"), extracted);
    EXPECT_EQ(ReadBytes(dir / "d/b.txt"), extracted);
    EXPECT_EQ(ReadBytes(dir / "d/b.wps"), document);
    EXPECT_EQ(Names(), (std::vector<std::string>{"d", "d/a.txt", "d/a.wps", "d/b.txt", "d/b.wps", "d/c.txt", "d/c.wps",
                                                 "d/e.txt", "d/e.wps"}));
}

// Two sources that write one target through another name of its folder (its 8.3 short
// name): the second fails as one whose target the batch writes already.
TEST_F(WindowsCli, OneTargetReachedThroughAnotherNameOfItsFolderIsWrittenOnce) {
    fs::create_directory(dir / "Long folder name");
    WriteBytes(dir / "Long folder name/x.wps", Fixture(kTextDocument));
    WriteBytes(dir / "Long folder name/x.doc", Fixture(kTextDocument));
    wchar_t shortPath[MAX_PATH] = {};
    const DWORD length = GetShortPathNameW((dir / "Long folder name").c_str(), shortPath, MAX_PATH);
    const fs::path shortFolder = length > 0 && length < MAX_PATH ? fs::path(shortPath).filename() : fs::path();
    if (shortFolder.empty() || shortFolder == "Long folder name") {
        GTEST_SKIP() << "the file system gives the folder no short name";
    }
    const CliRun run = Run({"--batch", "Long folder name/x.wps", Utf8(shortFolder / "x.doc")});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find(": same target as Long folder name/x.wps: not written twice\n"), std::string::npos)
        << run.out;
}

}  // namespace

namespace {

// Two targets that differ only in the case of letters beyond A-Z are one file on
// Windows: the second document fails as one whose target the batch wrote already, with
// --force as without, and the first target stays.
TEST(WindowsBatch, TargetsThatDifferInLetterCaseAreOne) {
    TempDir dir;
    fs::create_directories(dir / "d1");
    fs::create_directories(dir / "d2");
    WriteBytes(dir.path() / L"d1/\u041E\u0442\u0447\u0451\u0442.wps", Fixture(kTextDocument));  // Отчёт
    WriteBytes(dir.path() / L"d2/\u043E\u0442\u0447\u0451\u0442.wps",
               Fixture("zeros:16 \"[WPSText]\" 1 zeros:8 1 F 2 'Y' 'o' 0 \"PageInfo\" zeros:64"));  // отчёт
    for (const char* force : {"--mode=format", "--force"}) {
        fs::remove_all(dir / "o");
        const CliRun run = RunCli(QANDOR_EXTRACT_PATH, dir.path(),
                                  {force, "--out", "o", "--batch", "d1/\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.wps",
                                   "d2/\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.wps"});
        EXPECT_EQ(run.exitCode, 1) << force << run.out;
        EXPECT_NE(run.out.find(": same target as d1/\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.wps: not written twice\n"),
                  std::string::npos)
            << force << run.out;
        EXPECT_NE(run.out.find("1 extracted, 0 skipped, 1 failed\n"), std::string::npos) << force << run.out;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "o"), fs::directory_iterator()), 1) << force;
    }
}

// A folder whose path reaches MAX_PATH is walked too: its document is named in the
// summary (extracted, or failed with the system's reason), never passed over.
TEST(WindowsBatch, AFolderPastMaxPathIsWalked) {
    TempDir dir;
    const std::wstring part(60, L'f');
    fs::path deep = L"top";
    for (int i = 0; i < 4; ++i) deep /= part;
    const fs::path absolute = fs::absolute(dir.path() / deep);
    ASSERT_GE(absolute.native().size(), 260u);
    std::error_code error;
    fs::create_directories(fs::path(L"\\\\?\\" + absolute.native()), error);
    if (error) GTEST_SKIP() << "the long folder cannot be made here: " << error.message();
    WriteBytes(fs::path(L"\\\\?\\" + (absolute / L"deep.wps").native()), Fixture(kTextDocument));
    WriteBytes(dir / "top/near.wps", Fixture(kTextDocument));
    const CliRun run = RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--mode=format", "--batch", "top"});
    EXPECT_NE(run.out.find("deep.wps"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("near.wps -> "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("cannot read the folder"), std::string::npos) << run.out;
}

// One document named with other letter case and other separators is one document.
TEST(WindowsBatch, OtherSpellingsOfOneDocumentAreOne) {
    TempDir dir;
    fs::create_directory(dir / "e");
    WriteBytes(dir / "e/x.wps", Fixture(kTextDocument));
    const CliRun run = RunCli(QANDOR_EXTRACT_PATH, dir.path(), {"--batch", "e/x.wps", "E/X.WPS", "e\\x.wps", "E"});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(run.out.ends_with("\n1 extracted, 0 skipped, 0 failed\n")) << run.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "e"), fs::directory_iterator()), 2);
    EXPECT_EQ(ReadBytes(dir / "e/x.wps"), Fixture(kTextDocument));
}

}  // namespace
