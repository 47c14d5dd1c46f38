// The main dialog as a user meets it: what it shows at start, its layout, the keys
// that do nothing, the radio buttons, the system menu with the About box, and "取消".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dialog_driver.h"

namespace {

// A second copy of the text that HelpText() joins in ui/texts.cpp. A change of wording there has
// to be repeated here, or the comparisons of the result box below fail. The breaks are CR LF, as a
// multi-line edit needs, with none after the last line.
const std::wstring kHelpText =
    L"说明：\r\n"
    L"    本工具适用于蒙古文WPS Office2002格式已损文件的内容提取。\r\n"
    L"    使用本工具前，请先尝试使用金山WPS "
    L"Office2002修复工具(WpsFix.exe)"
    L"来修复已损文件，如果修复失败请使用该工具来修复已损文件。如果两者均失败，请按照金山WPS "
    L"Office2002修复工具的说明来寻求技术支持。\r\n"
    L"    "
    L"默认情况将会在已损文件所在的目录下生成新的文本文件：XXX.txt。(XXX表示已损文件名称)"
    L"，否则会在您指定的目标路径中生成新的文本文件。\r\n"
    L"\r\n"
    L"提取格式：\r\n"
    L"    1、按照蒙古文WPS Office2002格式提取文本内容:\r\n"
    L"          正常的或有些损坏的蒙古文WPS "
    L"Office2002有文本开始和结束信息，此工作方式就是依据这些信息来提取文本内容。\r\n"
    L"    2、字符集编码范围提取(蒙科立编码和ASCII码):\r\n"
    L"          不管它的格式如何，直接由蒙科立编码范围和ASCII码范围来提取文本内容。\r\n"
    L"\r\n"
    L"注意：\r\n"
    L"    本程序只提供提取已损蒙古文WPS Office2002文件文本内容的功能，不包括对编排格式的提取。\r\n"
    L"    若您使用“蒙科立WPS Office "
    L"2002通用格式”工作方式提取文件内容失败或工具出错现象，请选用“字符集范围”工作方式来提取。";

TEST(MainDialog, StartsWithFormatModeEmptyPathsAndTheHelpText) {
    const QandorProcess qandor;
    EXPECT_TRUE(qandor.IsChecked(kModeFormat));
    EXPECT_FALSE(qandor.IsChecked(kModeCharset));
    EXPECT_EQ(qandor.Text(kSourcePath), L"");
    EXPECT_EQ(qandor.Text(kTargetPath), L"");
    EXPECT_EQ(qandor.Text(kResult), kHelpText);

    // GetFocus would report only the focus of the calling thread, so the thread that owns the
    // dialog is asked. GetGUIThreadInfo fails unless cbSize is set first.
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    ASSERT_TRUE(GetGUIThreadInfo(GetWindowThreadProcessId(qandor.Dialog(), nullptr), &thread));
    EXPECT_EQ(thread.hwndFocus, qandor.Control(kCancel)) << "the first tab stop, 取消, has the focus";
}

// One row of kMainControls, compared with the live child window at the same position in the
// sibling order.
struct ExpectedControl {
    // The labels and the group box share -1, so rows are matched by order and not looked up by id.
    int id;
    const wchar_t* className;
    const wchar_t* text;      // null: not compared (the edits)
    int x, y, width, height;  // dialog units
    DWORD style;              // these bits are set...
    DWORD absentStyle;        // ...and these are not (a radio button gets WS_TABSTOP
                              // from the system while it is checked)
};

// In window order, which is the tab order.
const ExpectedControl kMainControls[] = {
    {IDCANCEL, L"Button", L"取消", 217, 157, 34, 14, WS_TABSTOP, BS_DEFPUSHBUTTON},
    {-1, L"Static", L"蒙科立 WPS Office 2002 文件[&S]:", 12, 31, 111, 8, 0, WS_TABSTOP},
    {-1, L"Static", L"文本文件 [&T]:", 12, 56, 47, 8, 0, WS_TABSTOP},
    {kSourcePath, L"Edit", nullptr, 11, 40, 236, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, ES_MULTILINE},
    {kTargetPath, L"Edit", nullptr, 11, 65, 235, 12, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, ES_MULTILINE},
    {kBrowseSource, L"Button", L"...", 251, 40, 26, 12, WS_TABSTOP, BS_DEFPUSHBUTTON},
    {kBrowseTarget, L"Button", L"...", 251, 65, 26, 12, WS_TABSTOP, BS_DEFPUSHBUTTON},
    {kModeFormat, L"Button", L"蒙古文 WPS Office 2002 通用格式", 16, 15, 130, 10, BS_AUTORADIOBUTTON, WS_GROUP},
    {kModeCharset, L"Button", L"字符集范围", 206, 15, 56, 10, BS_AUTORADIOBUTTON, WS_GROUP},
    {-1, L"Button", L"输出方式:", 11, 3, 267, 26, BS_GROUPBOX, WS_TABSTOP},
    {-1, L"Static", L"提取结果 [&R]:", 12, 83, 48, 8, 0, WS_TABSTOP},
    {kResult, L"Edit", nullptr, 10, 92, 268, 60,
     ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0},
    {kExtract, L"Button", L"提取", 38, 157, 33, 14, WS_TABSTOP, BS_DEFPUSHBUTTON},
};

// Walks the table and the dialog's child windows in step, so a control that is missing, added or
// moved in the order shows up as a mismatch in the rows after it.
TEST(MainDialog, HasItsControlsInTemplateOrderWithTheirTextsStylesAndPlaces) {
    const QandorProcess qandor;
    EXPECT_EQ(WindowText(qandor.Dialog()), L"Qandor");
    const LONG dialogStyle = GetWindowLongW(qandor.Dialog(), GWL_STYLE);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the masked value is compared whole: a
    // test for non-zero would pass with one of them.
    EXPECT_EQ(dialogStyle & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_POPUP),
              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_POPUP);
    EXPECT_EQ(dialogStyle & WS_MAXIMIZEBOX, 0);

    // Dialog units in pixels, measured on the client area of 289 x 180 units.
    RECT client{};
    GetClientRect(qandor.Dialog(), &client);
    // The scale depends on the dialog font, so it is taken from the running dialog. A client area
    // 578 pixels wide gives 2.0 pixels per unit, which puts 取消 (x = 217) at pixel 434.
    const double pixelsPerUnitX = client.right / 289.0, pixelsPerUnitY = client.bottom / 180.0;

    HWND control = GetWindow(qandor.Dialog(), GW_CHILD);
    for (const ExpectedControl& expected : kMainControls) {
        // An assertion that ends the test, since the checks below need a window.
        ASSERT_NE(control, nullptr) << "too few controls";
        // The position is part of the trace because an id of -1 does not tell which control
        // failed.
        SCOPED_TRACE(testing::Message() << "control " << expected.id << " at " << expected.x << "," << expected.y);
        EXPECT_EQ(GetDlgCtrlID(control), expected.id);
        EXPECT_EQ(ClassOf(control), expected.className);
        if (expected.text != nullptr) {
            EXPECT_EQ(WindowText(control), expected.text);
        }
        const auto style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
        const auto extendedStyle = static_cast<DWORD>(GetWindowLongW(control, GWL_EXSTYLE));
        // The dialog manager gives a bordered edit the sunken edge in place of WS_BORDER.
        if (expected.style & WS_BORDER) {
            EXPECT_TRUE((style & WS_BORDER) || (extendedStyle & WS_EX_CLIENTEDGE));
        }
        // WS_BORDER was settled above and is taken out here, as the edit may carry the extended
        // style instead.
        const DWORD wanted = expected.style & ~static_cast<DWORD>(WS_BORDER);
        EXPECT_EQ(style & wanted, wanted);
        EXPECT_EQ(style & expected.absentStyle, 0u);

        RECT place{};
        GetWindowRect(control, &place);
        // The rectangle arrives in screen coordinates. A RECT has the layout of two POINTs, so
        // both corners are mapped to the dialog's client area in one call.
        MapWindowPoints(nullptr, qandor.Dialog(), reinterpret_cast<POINT*>(&place), 2);
        // The system rounds dialog units to whole pixels, hence the tolerance. At 1.5 pixels per
        // unit, x = 217 expects 325.5 and accepts 324 to 327.
        EXPECT_NEAR(place.left, expected.x * pixelsPerUnitX, 1.5);
        EXPECT_NEAR(place.top, expected.y * pixelsPerUnitY, 1.5);
        EXPECT_NEAR(place.right - place.left, expected.width * pixelsPerUnitX, 1.5);
        EXPECT_NEAR(place.bottom - place.top, expected.height * pixelsPerUnitY, 1.5);
        control = GetWindow(control, GW_HWNDNEXT);
    }
    // After the last row the walk must have run out of siblings.
    EXPECT_EQ(control, nullptr) << "more controls than expected";
    EXPECT_TRUE(GetWindowLongW(qandor.Control(kResult), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

// A posted click on a radio button marks the moment when every message posted
// before it has been handled.
void WaitUntilPostedMessagesAreHandled(const QandorProcess& qandor) {
    // Posted messages leave the queue in the order they came, so once this click shows, the
    // earlier ones are done. The charset button must be unchecked beforehand, or the wait below
    // would end at once; afterwards the mode has changed.
    PostMessageW(qandor.Control(kModeCharset), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return qandor.IsRunning() && qandor.IsChecked(kModeCharset); }))
        << "the dialog stopped handling messages";
}

// Both paths are filled in first, so that a key that altered them, started an extraction or closed
// the dialog would leave a trace.
TEST(MainDialog, ReturnAndEscapeDoNothingAnywhere) {
    const QandorProcess qandor;
    qandor.SetText(kSourcePath, L"C:\\a.wps");
    qandor.SetText(kTargetPath, L"C:\\a.txt");
    for (const int id : {kSourcePath, kTargetPath, kResult, kExtract, kCancel, kModeFormat}) {
        // The keys have to be posted: PreTranslateMessage sees only what the modal loop takes from
        // the queue, and a sent message would go past it.
        for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) qandor.PostKey(id, key);
    }
    // That nothing happened can be judged only after the keys were handled.
    WaitUntilPostedMessagesAreHandled(qandor);

    EXPECT_TRUE(IsWindow(qandor.Dialog()) && IsWindowVisible(qandor.Dialog()));
    EXPECT_TRUE(qandor.Popups().empty());
    EXPECT_EQ(qandor.Text(kSourcePath), L"C:\\a.wps");
    EXPECT_EQ(qandor.Text(kTargetPath), L"C:\\a.txt");
    EXPECT_EQ(qandor.Text(kResult), kHelpText);
}

TEST(MainDialog, RadioButtonsAreExclusiveAndChangeNothingElse) {
    const QandorProcess qandor;
    qandor.SetText(kSourcePath, L"C:\\a.wps");
    // Format mode is checked at start, so each of the three clicks switches the mode.
    for (const int clicked : {kModeCharset, kModeFormat, kModeCharset}) {
        qandor.Click(clicked);
        const int other = clicked == kModeFormat ? kModeCharset : kModeFormat;
        EXPECT_TRUE(qandor.IsChecked(clicked));
        EXPECT_FALSE(qandor.IsChecked(other));
    }
    EXPECT_EQ(qandor.Text(kSourcePath), L"C:\\a.wps");
    // Still empty beside a filled source: only the "..." button of the source proposes a target.
    EXPECT_EQ(qandor.Text(kTargetPath), L"");
    EXPECT_EQ(qandor.Text(kResult), kHelpText);
    EXPECT_TRUE(qandor.Popups().empty());
}

// Wine keeps menus inside their process, so the menu is read the user's way: its
// last item (Up from the first wraps around) is the one that opens the About box.
TEST(MainDialog, LastItemOfTheSystemMenuOpensTheAboutBox) {
    const QandorProcess qandor;
    // The same command that Alt+Space gives: SC_KEYMENU with a space opens the system menu.
    PostMessageW(qandor.Dialog(), WM_SYSCOMMAND, SC_KEYMENU, L' ');
    // Keys that arrive before the menu is up are lost.
    ASSERT_TRUE(WaitFor([&] { return !qandor.TopLevelWindows(L"#32768").empty(); })) << "no menu opened";
    // While the menu is up, its own loop reads the thread's queue, so keys posted to the dialog
    // reach the menu.
    PostKey(qandor.Dialog(), VK_UP);
    PostKey(qandor.Dialog(), VK_RETURN);
    const HWND about = qandor.WaitForPopup(L"关于");
    PostClick(about, IDOK);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); }));
}

TEST(MainDialog, AboutBoxOpensFromTheSystemMenuAndItsOkReturns) {
    const QandorProcess qandor;
    // Goes straight to OnSysCommand without the menu, which the test above covers.
    PostMessageW(qandor.Dialog(), WM_SYSCOMMAND, kAboutCommand, 0);
    const HWND about = qandor.WaitForPopup(L"关于");

    std::vector<std::wstring> texts;
    for (HWND child = GetWindow(about, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        texts.push_back(WindowText(child));
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), L"Qandor 3.0"), texts.end());
    // CAboutDlg names no parent, so this owner is the one DoModal got from ActiveOwnerWindow().
    EXPECT_EQ(GetWindow(about, GW_OWNER), qandor.Dialog());
    // Needs no wait, because DoModal disables the owner before it creates the box.
    EXPECT_FALSE(IsWindowEnabled(qandor.Dialog())) << "the About box is modal";

    PostClick(about, IDOK);
    // The click is only posted, so the box closes some time later.
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); }));
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(qandor.Dialog()) != FALSE; }));
    EXPECT_TRUE(qandor.IsRunning());
    EXPECT_EQ(qandor.Text(kResult), kHelpText);
}

// 取消 falls through to CDialog::OnButtonClicked, whose EndDialog stops the modal loop; InitInstance
// then returns false and the process ends.
TEST(MainDialog, CancelClosesTheDialogAndEndsTheProgram) {
    const QandorProcess qandor;
    qandor.PostClick(kCancel);
    // Waiting for the exit comes first, as the window may still exist right after the posted
    // click.
    EXPECT_EQ(qandor.WaitForExit(), 0u);
    EXPECT_FALSE(IsWindow(qandor.Dialog()));
}

}  // namespace
