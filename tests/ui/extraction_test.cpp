// "提取" end to end: the request is taken from the dialog, the outcome shown in the
// result box or in a message box, and the target file is the command-line tool's.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "dialog_driver.h"

namespace {

// The program puts the target path straight after this text, so the expected result is this
// constant plus the path.
const std::wstring kSuccessText = L"提取成功!\r\n\r\n文本文件存放路径：\r\n";

// Units of the target file after its byte-order mark.
std::u16string TargetUnits(const std::vector<std::uint8_t>& bytes) {
    std::u16string units;
    // Starts behind the two bytes of the mark and joins each pair low byte first: 34 E2 becomes
    // 0xE234. An odd last byte is ignored.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        units += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    }
    return units;
}

// Leaves out the terminating null, so the markers stand directly against the bytes around them.
void AppendAscii(std::vector<std::uint8_t>& bytes, const char* text) {
    for (const char* c = text; *c != '\0'; ++c) bytes.push_back(static_cast<std::uint8_t>(*c));
}

// A body-text region ("[WPSText" up to "PageInfo") around three Menksoft units, so
// that format mode finds a region and character-range mode keeps the units. The
// zeros behind it make room in the output (two units per source byte) for the
// banner and heading that format mode writes.
std::vector<std::uint8_t> DocumentWithTextRegion() {
    std::vector<std::uint8_t> bytes;
    AppendAscii(bytes, "[WPSText");
    // Read in pairs, low byte first, these are the units E234, E240 and E34F, then a carriage
    // return and a zero unit.
    for (const std::uint8_t b : {0x34, 0xE2, 0x40, 0xE2, 0x4F, 0xE3, 0x0D, 0x00, 0x00, 0x00}) bytes.push_back(b);
    AppendAscii(bytes, "PageInfo");
    bytes.resize(bytes.size() + 64, 0x00);
    return bytes;
}

// Comparing with the target's path keeps a success text left by an earlier extraction from passing
// for this one, provided the targets differ. A failed ASSERT here leaves only this helper, and the
// calling test goes on.
void ExtractAndWaitForResult(const QandorProcess& qandor, const std::wstring& target) {
    qandor.Click(kExtract);
    ASSERT_TRUE(WaitFor([&] { return qandor.Text(kResult) == kSuccessText + target; }))
        << "result box: " << testing::PrintToString(qandor.Text(kResult));
}

// The source bytes are "AB" in UTF-16, which character-range mode writes back behind the mark FF
// FE. The second round uses another target in the same dialog, and since the whole result text is
// compared, text appended to the first message would fail.
TEST(Extraction, TypedPathsWriteTheTargetAndEachSuccessReplacesTheResultText) {
    const TestFolder folder;
    const std::wstring source = folder.PathOf(L"文档.wps");
    WriteFileBytes(source, {0x41, 0x00, 0x42, 0x00});
    const QandorProcess qandor;
    qandor.Click(kModeCharset);
    qandor.SetText(kSourcePath, source);

    for (const std::wstring& target : {folder.PathOf(L"第一.txt"), folder.PathOf(L"第二.txt")}) {
        qandor.SetText(kTargetPath, target);
        ExtractAndWaitForResult(qandor, target);
        std::vector<std::uint8_t> written;
        ASSERT_TRUE(ReadFileBytes(target, written));
        EXPECT_EQ(written, (std::vector<std::uint8_t>{0xFF, 0xFE, 0x41, 0x00, 0x42, 0x00}));
    }
    EXPECT_TRUE(qandor.Popups().empty());
}

TEST(Extraction, EachModeWritesWhatTheCommandLineToolWrites) {
    const TestFolder folder;
    const std::wstring source = folder.PathOf(L"doc.wps");
    WriteFileBytes(source, DocumentWithTextRegion());
    const QandorProcess qandor;
    qandor.SetText(kSourcePath, source);

    struct Mode {
        int radioButton;
        const wchar_t* option;
    };
    // Kept outside the loop because the checks after it look at both outputs: index 0 is format
    // mode and index 1 character-range mode, in the order of the loop's list.
    std::vector<std::uint8_t> written[2];
    int index = 0;
    for (const Mode mode : {Mode{kModeFormat, L"--mode=format"}, Mode{kModeCharset, L"--mode=charset"}}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode.radioButton);
        // The option is part of the name, as in "dialog--mode=format.txt", so the four outputs do
        // not overwrite each other.
        const std::wstring fromDialog = folder.PathOf(std::wstring(L"dialog") + mode.option + L".txt");
        const std::wstring fromTool = folder.PathOf(std::wstring(L"tool") + mode.option + L".txt");
        qandor.Click(mode.radioButton);
        qandor.SetText(kTargetPath, fromDialog);
        ExtractAndWaitForResult(qandor, fromDialog);
        // The tool runs on the same source with the matching option, and its file serves as the
        // expected value. The tool must end with 0 before its output is compared.
        ASSERT_EQ(RunCommandLineTool({mode.option, source, fromTool}), 0u);

        std::vector<std::uint8_t> toolBytes;
        ASSERT_TRUE(ReadFileBytes(fromDialog, written[index]));
        ASSERT_TRUE(ReadFileBytes(fromTool, toolBytes));
        EXPECT_EQ(written[index], toolBytes);
        ++index;
    }
    // Format mode decoded a region; character-range mode kept the Menksoft units.
    EXPECT_NE(TargetUnits(written[0]).find(u"Menk WPS2002 Text:"), std::u16string::npos);
    // The units put into the source must come out unchanged and side by side.
    EXPECT_NE(TargetUnits(written[1]).find(u"\xE234\xE240\xE34F"), std::u16string::npos);
    EXPECT_EQ(TargetUnits(written[1]).find(u"Menk"), std::u16string::npos);
}

struct AlertCase {
    const char* name;
    std::wstring source;  // file names in the test folder; "" stays empty
    std::wstring target;
    // The full paths exist only once the test has made its folder, so the expected text is
    // computed from them then. Lambdas without captures convert to this plain function pointer.
    std::wstring (*expectedText)(const std::wstring& source, const std::wstring& target);
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const AlertCase& alert, std::ostream* out) { *out << alert.name; }

class ExtractionAlert : public testing::TestWithParam<AlertCase> {};

TEST_P(ExtractionAlert, AppearsInAMessageBoxAndTheResultBoxKeepsItsText) {
    const AlertCase& alert = GetParam();
    const TestFolder folder;
    WriteFileBytes(folder.PathOf(L"exists.wps"), {0x41, 0x00});
    // Joining an empty name to the folder would give the folder's own path, so an empty case has
    // to bypass PathOf to leave the box empty.
    const std::wstring source = alert.source.empty() ? L"" : folder.PathOf(alert.source);
    const std::wstring target = alert.target.empty() ? L"" : folder.PathOf(alert.target);
    const QandorProcess qandor;
    qandor.SetText(kSourcePath, source);
    qandor.SetText(kTargetPath, target);
    const std::wstring resultBefore = qandor.Text(kResult);

    // Posted, not sent: the handler stays inside the message box until it is answered, and the
    // test must be free to answer it.
    qandor.PostClick(kExtract);
    const HWND box = qandor.WaitForPopup(L"Qandor");
    EXPECT_EQ(MessageBoxText(box), alert.expectedText(source, target));
    EXPECT_EQ(GetWindow(box, GW_OWNER), qandor.Dialog());
    EXPECT_FALSE(IsWindowEnabled(qandor.Dialog())) << "the message box is modal to the dialog";
    EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr) << "an OK button only";

    PostClick(box, IDOK);
    // The box disappearing and the dialog being enabled again are separate steps, so the wait asks
    // for both before the dialog is examined.
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) && IsWindowEnabled(qandor.Dialog()); }));
    EXPECT_EQ(qandor.Text(kResult), resultBefore);
    EXPECT_TRUE(qandor.IsRunning());
    // With an empty target there is no path to look for. In the other cases a refused request must
    // not leave an output file.
    if (!target.empty()) {
        EXPECT_FALSE(FileExists(target));
    }
}

// In the last case the folder named in the target was never created, so the file cannot be opened
// for writing. The final lambda uses the case names as test name suffixes, which therefore have to
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractionAlert,
    testing::Values(
        AlertCase{"EmptySource", L"", L"out.txt",
                  [](const std::wstring&, const std::wstring&) { return std::wstring(L"请选择一个源文件!"); }},
        AlertCase{"UnopenableSource", L"missing.wps", L"out.txt",
                  [](const std::wstring& source, const std::wstring&) { return L"无法打开源文件 " + source; }},
        AlertCase{"EmptyTarget", L"exists.wps", L"",
                  [](const std::wstring&, const std::wstring&) { return std::wstring(L"请选择一个目标文件名!"); }},
        AlertCase{"UnopenableTarget", L"exists.wps", L"no such folder\\out.txt",
                  [](const std::wstring&, const std::wstring& target) { return L"无法打开目标文件" + target; }}),
    [](const testing::TestParamInfo<AlertCase>& info) { return std::string(info.param.name); });

TEST(Extraction, OutOfMemoryIsReportedAndTheDialogStaysOpenWithItsText) {
    const TestFolder folder;
    const std::wstring source = folder.PathOf(L"huge.wps");
    const std::wstring target = folder.PathOf(L"huge.txt");
    // The source is 1 GiB long. At two units of two bytes for each source byte, its output would
    // need 4 GiB.
    CreateSparseFile(source, std::int64_t{1} << 30);
    const QandorProcess qandor;
    qandor.SetText(kSourcePath, source);
    qandor.SetText(kTargetPath, target);
    const std::wstring resultBefore = qandor.Text(kResult);

    qandor.PostClick(kExtract);
    const HWND box = qandor.WaitForPopup(L"Qandor");
    EXPECT_EQ(MessageBoxText(box), L"Out of memory.");
    EXPECT_TRUE(GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) << "system modal";

    PostClick(box, IDOK);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) && IsWindowEnabled(qandor.Dialog()); }));
    EXPECT_TRUE(qandor.IsRunning());
    EXPECT_TRUE(IsWindowVisible(qandor.Dialog()));
    EXPECT_EQ(qandor.Text(kResult), resultBefore);
    EXPECT_EQ(qandor.Text(kSourcePath), source);
    std::vector<std::uint8_t> written;
    // Unlike the alerts above, this failure leaves a target file behind, and the test fixes its
    // exact contents.
    ASSERT_TRUE(ReadFileBytes(target, written));
    EXPECT_EQ(written, (std::vector<std::uint8_t>{0xFF, 0xFE})) << "the byte-order mark alone";
}

}  // namespace
