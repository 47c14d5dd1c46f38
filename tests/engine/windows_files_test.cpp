// The job against what only the Windows file system has: other spellings of one file
// (letter case, forward slashes, 8.3 short names, hard links), paths longer than
// MAX_PATH, names outside the Basic Multilingual Plane, share modes and read-only files.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <iostream>

#include "dialog_job.h"
#include "qandor/job.h"
#include "qandor/target_standing.h"
#include "temp_dir.h"
#include "windows_probes.h"
#include "wps_fixture.h"

using namespace qandor;

namespace fs = std::filesystem;

namespace {

// Ends with a line break: the tests append the target's path, which stands on a line of its own.
const std::u16string kSuccess = u"提取成功!\r\n\r\n文本文件存放路径：\r\n";
const std::u16string kSameFile = u"源文件和目标文件不能相同!";

// On Windows wchar_t is one UTF-16 unit wide, so copying unit by unit keeps surrogate pairs whole.
std::u16string Utf16(const std::wstring& wide) { return {wide.begin(), wide.end()}; }

class WindowsFiles : public testing::Test {
protected:
    // The names in the test's folder, to show that a job left no additional file behind.
    std::vector<std::string> Names() const { return FileNames(dir.path()); }

    // Must stay the first member: source and target are initialised from it, in order of
    // declaration. Both are only paths; each test creates the files it needs.
    TempDir dir;
    fs::path source = dir / "doc.wps";
    fs::path target = dir / "doc.txt";
};

// Another spelling of the source's path; empty when the system gives none.
struct SpellingCase {
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing. A spelling may also act on the disk: the hard link is created here.
    std::wstring (*spell)(const fs::path& source);
};

void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.name; }

// WindowsFiles already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SourceSpelledOtherwise : public WindowsFiles, public testing::WithParamInterface<SpellingCase> {};

TEST_P(SourceSpelledOtherwise, IsTheSameFileAndIsLeftAlone) {
    // A long name, so that the file has a short name apart from it.
    source = dir / "Long document name.wps";
    const std::vector<std::uint8_t> document = Fixture("<41 00 42 00>");
    WriteBytes(source, document);
    const std::wstring spelled = GetParam().spell(source);
    if (spelled.empty()) GTEST_SKIP() << "the file system gives this file no such name";
    // The two strings must differ, or a mere comparison of paths would be enough to pass.
    ASSERT_NE(spelled, source.wstring());

    const ExtractionOutcome plain = RunDialogJob({JobPath(source), Utf16(spelled)}, false, true);
    EXPECT_EQ(plain.kind, OutcomeKind::Alert);
    EXPECT_EQ(plain.text, kSameFile);

    // The batch's way: a new file renamed over the target, after the same check.
    JobOptions options;
    options.replaceTargetWhole = true;
    JobReport report;
    const ExtractionOutcome whole = RunExtraction({JobPath(source), Utf16(spelled)}, options, report);
    EXPECT_EQ(whole.kind, OutcomeKind::Alert);
    EXPECT_EQ(whole.text, kSameFile);
    // Asks the check itself as well, without a job around it. The source exists by now, which the
    // dereference relies on.
    const FileIdentity self = *IdentityOfExistingFile(JobPath(source));
    EXPECT_EQ(InspectTarget(self, Utf16(spelled)), TargetStanding::SourceItself);

    // Read under both names: neither way of writing may have emptied the document or put another
    // file in the place of either name.
    EXPECT_EQ(ReadBytes(source), document);
    EXPECT_EQ(ReadBytes(spelled), document);
}

INSTANTIATE_TEST_SUITE_P(Spellings, SourceSpelledOtherwise,
                         testing::Values(SpellingCase{"OtherLetterCase",
                                                      [](const fs::path& source) {
                                                          std::wstring path = source.wstring();
                                                          // Changes the folders' names too, not just the
                                                          // file's; a lookup that ignores letter case still
                                                          // finds the file.
                                                          for (wchar_t& unit : path)
                                                              unit = static_cast<wchar_t>(std::towupper(unit));
                                                          return path;
                                                      }},
                                         SpellingCase{"ForwardSlashes",
                                                      [](const fs::path& source) {
                                                          std::wstring path = source.wstring();
                                                          std::replace(path.begin(), path.end(), L'\\', L'/');
                                                          return path;
                                                      }},
                                         SpellingCase{"ShortName",
                                                      [](const fs::path& source) {
                                                          wchar_t shortPath[MAX_PATH];
                                                          const DWORD length =
                                                              GetShortPathNameW(source.c_str(), shortPath, MAX_PATH);
                                                          // Zero means failure. When the buffer is too small,
                                                          // the call returns the size it needs, terminator
                                                          // included, so a result of MAX_PATH or more means
                                                          // that shortPath holds no usable path.
                                                          if (length == 0 || length >= MAX_PATH) return std::wstring();
                                                          const std::wstring path(shortPath, length);
                                                          // Where a volume keeps no short names, the call
                                                          // succeeds and gives the long path back. That is no
                                                          // other spelling, so it counts as none and the test
                                                          // is skipped.
                                                          return path == source.wstring() ? std::wstring() : path;
                                                      }},
                                         SpellingCase{"HardLink",
                                                      [](const fs::path& source) {
                                                          // Beside the source, because a hard link cannot
                                                          // cross volumes. Source and link are then two equal
                                                          // names of one file, and no rewriting of the path
                                                          // turns one into the other.
                                                          const fs::path link = source.parent_path() / "hard.txt";
                                                          if (!CreateHardLinkW(link.c_str(), source.c_str(), nullptr))
                                                              return std::wstring();
                                                          return link.wstring();
                                                      }}),
                         [](const testing::TestParamInfo<SpellingCase>& info) { return info.param.name; });

// Folders deep enough that the paths pass MAX_PATH. The job hands the path to the system
// as it stands: where the system opens it, the job extracts; where not, it refuses with
// the source's message, and nothing is written either way.
TEST_F(WindowsFiles, PathLongerThanMaxPath) {
    std::wstring folder = dir.path().wstring();
    // Each pass adds 40 units, the backslash and 39 letters and hyphens. From a folder of 50
    // units, six passes reach 290, past the 260 of MAX_PATH, and the file names add eight more.
    while (folder.size() < MAX_PATH) {
        folder += L"\\a-folder-whose-name-is-forty-units-long";
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr)) << GetLastError();
    }
    const std::wstring longSource = folder + L"\\doc.wps", longTarget = folder + L"\\doc.txt";
    HANDLE file = CreateFileW((L"\\\\?\\" + longSource).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // Four bytes, the units A and B in little-endian order; the length is given because the zero
    // bytes would end a string.
    ASSERT_TRUE(WriteFile(file, "A\0B\0", 4, &written, nullptr));
    // The file was created with share mode 0, so while this handle is open neither the probe nor
    // the job could open it.
    CloseHandle(file);

    // Whether a plain long path opens depends on the system and the process, so the test asks
    // first, with the same unprefixed path the job gets, and picks the expected outcome by the
    // answer.
    HANDLE probe = CreateFileW(longSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool systemOpensIt = probe != INVALID_HANDLE_VALUE;
    if (systemOpensIt) CloseHandle(probe);

    const ExtractionOutcome outcome = RunDialogJob({Utf16(longSource), Utf16(longTarget)}, false, true);
    // Results are looked up under the prefixed path. Without the prefix the lookup could fail for
    // the path's length alone, and a target written by mistake would pass as absent.
    const std::wstring prefixedTarget = L"\\\\?\\" + longTarget;
    if (systemOpensIt) {
        EXPECT_EQ(outcome.kind, OutcomeKind::Result);
        EXPECT_EQ(outcome.text, kSuccess + Utf16(longTarget));
        EXPECT_EQ(ReadBytes(prefixedTarget), Fixture("<FF FE 41 00 42 00>"));
    } else {
        EXPECT_EQ(outcome.kind, OutcomeKind::Alert);
        EXPECT_EQ(outcome.text, u"无法打开源文件 " + Utf16(longSource));
        EXPECT_EQ(GetFileAttributesW(prefixedTarget.c_str()), INVALID_FILE_ATTRIBUTES);
    }
    EXPECT_EQ(ReadBytes(L"\\\\?\\" + longSource), Fixture("<41 00 42 00>"));
    std::cout << "[          ] the system " << (systemOpensIt ? "opens" : "does not open") << " paths past MAX_PATH\n";
}

// U+1820 MONGOLIAN LETTER A and U+1F600, a pair of surrogates, in both names.
TEST_F(WindowsFiles, NamesOutsideTheBasicPlane) {
    // The second character takes two units, D83D DE00, so a conversion that handled units singly
    // or dropped surrogates would change the name.
    const fs::path wideSource = dir.path() / L"\u1820\U0001F600.wps";
    const fs::path wideTarget = dir.path() / L"\u1820\U0001F600.txt";
    WriteBytes(wideSource, Fixture("<41 00>"));
    const ExtractionOutcome outcome = RunDialogJob({JobPath(wideSource), JobPath(wideTarget)}, false, true);
    EXPECT_EQ(outcome.kind, OutcomeKind::Result);
    EXPECT_EQ(outcome.text, kSuccess + JobPath(wideTarget));
    // Compares only what follows the folder, whose own path is not known beforehand. This pins
    // down JobPath itself, which the checks above use on both sides.
    EXPECT_EQ(JobPath(wideTarget).substr(JobPath(dir.path()).size()), u"\\\u1820\U0001F600.txt");
    EXPECT_EQ(ReadBytes(wideTarget), Fixture("<FF FE 41 00>"));
}

TEST_F(WindowsFiles, SourceHeldWithoutShareReadCannotBeOpened) {
    WriteBytes(source, Fixture("<41 00>"));
    // Share mode 0 refuses every further open while the handle lives, even one that only reads.
    HANDLE held = CreateFileW(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const ExtractionOutcome outcome = RunDialogJob({JobPath(source), JobPath(target)}, false, true);
    // Released as soon as the job is done, because an open handle without delete sharing would
    // also keep the file from being removed with its folder.
    CloseHandle(held);
    EXPECT_EQ(outcome.kind, OutcomeKind::Alert);
    EXPECT_EQ(outcome.text, u"无法打开源文件 " + JobPath(source));
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(WindowsFiles, ReadOnlyTargetIsLeftAsItWas) {
    WriteBytes(source, Fixture("<41 00>"));
    WriteBytes(target, {1, 2, 3});
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    // Some systems ignore the attribute, so the refusal is tried out first; without it the job
    // would rightly succeed.
    if (!WritingIsRefused(target)) {
        // Made writable before each return, since Windows does not delete a read-only file and the
        // folder could not be cleared away.
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this file system lets the user write read-only files (Wine run as root)";
    }

    const ExtractionOutcome plain = RunDialogJob({JobPath(source), JobPath(target)}, false, true);
    EXPECT_EQ(plain.kind, OutcomeKind::Alert);
    EXPECT_EQ(plain.text, u"无法打开目标文件" + JobPath(target));
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));

    // The batch's way: the new file cannot be renamed over it, and goes.
    if (!RenamingOverIsRefused(dir.path())) {
        SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "this file system renames over read-only files (Wine)";
    }
    JobOptions options;
    options.replaceTargetWhole = true;
    JobReport report;
    const ExtractionOutcome whole = RunExtraction({JobPath(source), JobPath(target)}, options, report);
    EXPECT_EQ(whole.kind, OutcomeKind::Alert);
    EXPECT_FALSE(report.failureReason.empty());
    EXPECT_EQ(ReadBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
    // Exactly the two files: the new file made for the replacement must be gone after the failure.
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"}));

    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Whether ReplaceFileW keeps the replaced file's attributes, as on Windows.
bool ReplacingKeepsAttributes(const fs::path& folder) {
    // Only the old file gets the hidden attribute. If the file found under its name afterwards is
    // hidden, the attribute was carried over by the replacement.
    const fs::path replaced = folder / "probe-replaced", replacement = folder / "probe-replacement";
    WriteBytes(replaced, {1});
    WriteBytes(replacement, {2});
    SetFileAttributesW(replaced.c_str(), FILE_ATTRIBUTE_HIDDEN);
    // With this flag the call can succeed although merging the attributes failed, so success alone
    // proves nothing and the attribute is read as well.
    const bool kept = ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                   nullptr, nullptr) &&
                      (GetFileAttributesW(replaced.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
    // Clears up after either result. When the replacement worked, the second name no longer exists
    // and its deletion just fails. Nothing may remain, because the caller compares the folder's
    // names afterwards.
    SetFileAttributesW(replaced.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(replaced.c_str());
    DeleteFileW(replacement.c_str());
    return kept;
}

// The batch's way of writing replaces a target as ReplaceFileW does: it keeps the
// target's attributes (and its security). Without leave to replace, MoveFileExW keeps
// a target that appeared meanwhile (tested with the POSIX build's cases).
TEST_F(WindowsFiles, AReplacedTargetKeepsItsAttributes) {
    WriteBytes(source, Fixture("<41 00>"));
    WriteBytes(target, {1, 2, 3});
    ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
    JobOptions options;
    options.replaceTargetWhole = true;
    options.mode = ExtractionMode::CharRange;
    JobReport report;
    const ExtractionOutcome whole = RunExtraction({JobPath(source), JobPath(target)}, options, report);
    EXPECT_EQ(whole.kind, OutcomeKind::Result);
    EXPECT_EQ(ReadBytes(target), Fixture("<FF FE 41 00>"));
    // Read before the next line resets the attributes, which would wipe out the evidence.
    const bool hidden = (GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The probe runs only when the attribute is lost. If ReplaceFileW loses it here too, the
    // system is the cause and the test is skipped; if ReplaceFileW keeps it, the job lost it and
    // the check below fails.
    if (!hidden && !ReplacingKeepsAttributes(dir.path())) {
        GTEST_SKIP() << "this system's ReplaceFileW does not keep the replaced file's attributes (Wine)";
    }
    EXPECT_TRUE(hidden);
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.txt", "doc.wps"}));
}

}  // namespace
