// The two "..." buttons: the source dialog proposes the target or refuses the
// file, the target dialog writes the chosen name as it is. A file dropped onto the
// dialog is taken as the source dialog takes a chosen one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialog_driver.h"

namespace {

// Controls of the system's open dialog (explorer style).
constexpr int kFileTypeList = 0x470;
constexpr int kFileNameField = 0x47C;

const std::wstring kWrongSourceMessage = L"错误：您选择的文件不正确，\n请选择蒙科立WPS2002的文件!";

// The entries of the file type list in their order, so that a test can compare them with the whole
// expected filter. The system carries these combo box messages' text across processes; an entry
// must fit the 256 units of the buffer with its null.
std::vector<std::wstring> FileTypes(HWND fileDialog) {
    const HWND list = GetDlgItem(fileDialog, kFileTypeList);
    std::vector<std::wstring> types;
    const auto count = static_cast<WPARAM>(SendTo(list, CB_GETCOUNT, 0, 0));
    for (WPARAM i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        SendTo(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        types.emplace_back(text);
    }
    return types;
}

// The name is sent and therefore in place before IDOK is posted. Success means only that the
// dialog closed; what the program does with the name comes later and has to be waited for. A
// failed ASSERT leaves this function, not the calling test.
void Choose(HWND fileDialog, const std::wstring& path) {
    SetWindowTextOf(GetDlgItem(fileDialog, kFileNameField), path);
    PostMessageW(fileDialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(fileDialog); })) << "the file dialog did not take the name";
}

void Cancel(HWND fileDialog) {
    PostMessageW(fileDialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(fileDialog); }));
}

TEST(SourceDialog, AChosenWpsFileProposesTheTxtTarget) {
    const TestFolder folder;
    const std::wstring source = folder.PathOf(L"报告.wps");
    // An empty file will do, since the proposal follows from the path alone.
    WriteFileBytes(source, {});
    // Declared after the folder and so destroyed before it: the program has ended when its files
    // are removed. The other tests with a folder keep this order.
    const QandorProcess qandor;
    // A target different from the expected one, so that the wait below can only be met by the
    // program's own change.
    qandor.SetText(kTargetPath, L"C:\\earlier.txt");

    qandor.PostClick(kBrowseSource);
    const HWND fileDialog = qandor.WaitForPopup(L"选择待转换文件");
    EXPECT_EQ(FileTypes(fileDialog), (std::vector<std::wstring>{L"WPS Files (*.WPS)", L"All Files (*.*)"}));
    Choose(fileDialog, source);

    EXPECT_TRUE(WaitFor([&] { return qandor.Text(kTargetPath) == folder.PathOf(L"报告.txt"); }))
        << testing::PrintToString(qandor.Text(kTargetPath));
    EXPECT_EQ(qandor.Text(kSourcePath), source);
}

TEST(SourceDialog, AnUpperCaseWpsIsRefusedAndTheSourceBoxCleared) {
    const TestFolder folder;
    const std::wstring source = folder.PathOf(L"REPORT.WPS");
    WriteFileBytes(source, {});
    const QandorProcess qandor;
    qandor.SetText(kTargetPath, L"C:\\earlier.txt");

    qandor.PostClick(kBrowseSource);
    Choose(qandor.WaitForPopup(L"选择待转换文件"), source);
    // The refusal is a message box with the main dialog's caption; WaitForPopup leaves the main
    // dialog out.
    const HWND box = qandor.WaitForPopup(L"Qandor");
    EXPECT_EQ(MessageBoxText(box), kWrongSourceMessage);
    EXPECT_EQ(GetWindow(box, GW_OWNER), qandor.Dialog());
    PostClick(box, IDOK);

    // The box may be gone before the program has cleared the source, so both are awaited together.
    // Only then does the unchanged target below mean anything.
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) && qandor.Text(kSourcePath).empty(); }));
    EXPECT_EQ(qandor.Text(kTargetPath), L"C:\\earlier.txt");
}

struct CancelCase {
    const char* name;
    std::wstring sourceBox;
    std::wstring targetBoxAfter;
};

// Found by googletest through the argument's type; failures then show the case's name instead of
// its raw bytes.
void PrintTo(const CancelCase& cancel, std::ostream* out) { *out << cancel.name; }

class SourceDialogCancelled : public testing::TestWithParam<CancelCase> {};

// Cancelling does not leave the target alone: the program goes on with the text already in the
// source box, as if it had been chosen.
TEST_P(SourceDialogCancelled, ProposesTheTargetFromWhatTheSourceBoxHolds) {
    const QandorProcess qandor;
    qandor.SetText(kSourcePath, GetParam().sourceBox);
    qandor.SetText(kTargetPath, L"C:\\earlier.txt");

    qandor.PostClick(kBrowseSource);
    Cancel(qandor.WaitForPopup(L"选择待转换文件"));
    // In EmptyBox the expected text is the one set above, so this holds at the first poll.
    EXPECT_TRUE(WaitFor([&] { return qandor.Text(kTargetPath) == GetParam().targetBoxAfter; }))
        << testing::PrintToString(qandor.Text(kTargetPath));
    EXPECT_EQ(qandor.Text(kSourcePath), GetParam().sourceBox);
    EXPECT_TRUE(qandor.Popups().empty());
}

// An empty source box keeps the target, although ProposeTargetPath itself gives ".txt" for an
// empty path. The last argument names each test after its case, so names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SourceDialogCancelled,
                         testing::Values(CancelCase{"WpsInTheBox", L"C:\\x\\a.wps", L"C:\\x\\a.txt"},
                                         CancelCase{"NoDotInTheBox", L"C:\\x\\a", L"C:\\x\\a.txt"},
                                         CancelCase{"EmptyBox", L"", L"C:\\earlier.txt"}),
                         [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// One drop and what both boxes hold afterwards. The boxes start as "C:\earlier.wps" and
// "C:\earlier.txt", so a refused drop shows as an emptied source and the old target.
struct DropCase {
    const char* name;
    std::vector<std::wstring> dropped;
    std::wstring sourceBoxAfter;  // empty: refused, the message box shown
    std::wstring targetBoxAfter;
};

void PrintTo(const DropCase& drop, std::ostream* out) { *out << drop.name; }

class DroppedFile : public testing::TestWithParam<DropCase> {};

TEST_P(DroppedFile, IsTakenAsIfChosenInTheSourceDialog) {
    const QandorProcess qandor;
    // DropFiles posts WM_DROPFILES straight to the dialog, which works without this style; the
    // shell offers drops only to windows that have it, so it is checked separately.
    EXPECT_NE(GetWindowLongW(qandor.Dialog(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    qandor.SetText(kSourcePath, L"C:\\earlier.wps");
    qandor.SetText(kTargetPath, L"C:\\earlier.txt");

    qandor.DropFiles(GetParam().dropped);
    if (GetParam().sourceBoxAfter.empty()) {
        const HWND box = qandor.WaitForPopup(L"Qandor");
        EXPECT_EQ(MessageBoxText(box), kWrongSourceMessage);
        EXPECT_EQ(GetWindow(box, GW_OWNER), qandor.Dialog());
        PostClick(box, IDOK);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) && qandor.Text(kSourcePath).empty(); }));
    } else {
        EXPECT_TRUE(WaitFor([&] { return qandor.Text(kTargetPath) == GetParam().targetBoxAfter; }))
            << testing::PrintToString(qandor.Text(kTargetPath));
        EXPECT_EQ(qandor.Text(kSourcePath), GetParam().sourceBoxAfter);
    }
    EXPECT_EQ(qandor.Text(kTargetPath), GetParam().targetBoxAfter);
    EXPECT_TRUE(qandor.Popups().empty());
}

// These paths need not exist, as a drop is judged by its name. In SeveralTheFirstTaken the second
// file would be refused on its own, as OtherExtension shows, so the absence of a message box
// proves that it was not looked at.
INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedFile,
    testing::Values(DropCase{"Wps", {L"C:\\资料\\报告.wps"}, L"C:\\资料\\报告.wps", L"C:\\资料\\报告.txt"},
                    DropCase{"UpperCaseWps", {L"C:\\x\\REPORT.WPS"}, L"", L"C:\\earlier.txt"},
                    DropCase{"OtherExtension", {L"C:\\x\\a.doc"}, L"", L"C:\\earlier.txt"},
                    DropCase{"NoDot", {L"C:\\x\\a"}, L"C:\\x\\a", L"C:\\x\\a.txt"},
                    DropCase{
                        "SeveralTheFirstTaken", {L"C:\\x\\b.wps", L"C:\\x\\a.doc"}, L"C:\\x\\b.wps", L"C:\\x\\b.txt"}),
    [](const testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST(TargetDialog, WritesTheChosenNameUnchanged) {
    const TestFolder folder;
    // The upper-case extension would be refused for a source; here it must come back as typed,
    // with no ".txt" added or substituted.
    const std::wstring target = folder.PathOf(L"新结果.WPS");  // does not exist yet, and is not tested
    const QandorProcess qandor;
    qandor.SetText(kSourcePath, L"C:\\x\\a.wps");

    qandor.PostClick(kBrowseTarget);
    const HWND fileDialog = qandor.WaitForPopup(L"选择目标文件");
    EXPECT_EQ(FileTypes(fileDialog), (std::vector<std::wstring>{L"Text Files (*.txt)", L"All Files (*.*)"}));
    Choose(fileDialog, target);

    EXPECT_TRUE(WaitFor([&] { return qandor.Text(kTargetPath) == target; }))
        << testing::PrintToString(qandor.Text(kTargetPath));
    EXPECT_EQ(qandor.Text(kSourcePath), L"C:\\x\\a.wps");
    EXPECT_TRUE(qandor.Popups().empty());
    // Choosing a target only fills the box; the file must not be created by it.
    EXPECT_FALSE(FileExists(target));
}

}  // namespace
