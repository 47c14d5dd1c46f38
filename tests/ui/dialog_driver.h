// Drives the real Qandor.exe from another process, as a user would: starts it,
// finds its windows, reads and sets control texts, clicks buttons and answers
// message boxes and file dialogs. Failures to find a window in time throw, which
// fails the running test with the reason.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The control ids of the main dialog, as the program's users (and this test) know them.
enum ControlId : int {
    kCancel = IDCANCEL,
    kSourcePath = 1000,
    kTargetPath = 1001,
    kBrowseSource = 1002,
    kBrowseTarget = 1003,
    kExtract = 1004,
    kModeFormat = 1005,
    kModeCharset = 1006,
    kResult = 1015,
};
inline constexpr UINT kAboutCommand = 0x0010;

// How long a window may take to appear, or a condition to come true.
inline constexpr DWORD kPatience = 10000;

// Polls `condition` until it holds or `milliseconds` have passed.
bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds = kPatience);

// Sends a message to a window of another process; throws when it gets no answer.
LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
std::wstring WindowText(HWND window);
void SetWindowTextOf(HWND window, const std::wstring& text);
std::wstring ClassOf(HWND window);

// The text of a message box (its static control 0xFFFF).
std::wstring MessageBoxText(HWND box);
// Posts a key press to a window of another process: it passes through that
// program's own message loop like a typed key.
void PostKey(HWND window, WPARAM virtualKey);
// Presses a button of a dialog in another process without waiting for what follows.
void PostClick(HWND dialog, int buttonId);

class QandorProcess {
public:
    // Starts Qandor.exe and waits for its main dialog.
    QandorProcess();
    ~QandorProcess();
    QandorProcess(const QandorProcess&) = delete;
    QandorProcess& operator=(const QandorProcess&) = delete;

    HWND Dialog() const { return dialog_; }
    HWND Control(int id) const { return GetDlgItem(dialog_, id); }
    std::wstring Text(int id) const { return WindowText(Control(id)); }
    void SetText(int id, const std::wstring& text) const { SetWindowTextOf(Control(id), text); }
    bool IsChecked(int id) const;

    // A click whose handler opens no window: returns when the handler has finished.
    void Click(int id) const;
    // A click that opens a message box or a file dialog: returns at once.
    void PostClick(int id) const { ::PostClick(dialog_, id); }
    void PostKey(int id, WPARAM virtualKey) const { ::PostKey(Control(id), virtualKey); }
    // Drops files onto the main dialog as the shell does: a drop (a DROPFILES block, the
    // names after it) in the program's own memory, handed over by WM_DROPFILES.
    // Returns at once, like PostClick.
    void DropFiles(const std::vector<std::wstring>& paths) const;

    // The visible dialog-class window of this process with that caption, other
    // than the main dialog; throws when none appears in time.
    HWND WaitForPopup(const std::wstring& caption) const;
    // All such windows now, whatever their caption.
    std::vector<HWND> Popups() const { return TopLevelWindows(L"#32770"); }
    // The visible top-level windows of this process of a class ("#32768": menus),
    // other than the main dialog.
    std::vector<HWND> TopLevelWindows(const std::wstring& className) const;

    bool IsRunning() const;
    // Waits for the process to end and returns its exit code; throws on timeout.
    DWORD WaitForExit() const;
    DWORD ProcessId() const { return process_.dwProcessId; }

private:
    PROCESS_INFORMATION process_{};
    HWND dialog_ = nullptr;
};

// A fresh folder for one test's files; removed with everything in it afterwards.
// Its name holds Chinese so that paths pass through the program as UTF-16.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The full Windows path of a file in the folder.
    std::wstring PathOf(const std::wstring& name) const;

private:
    std::filesystem::path folder_;
};

void WriteFileBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes);
// Nothing and false when the file cannot be read.
bool ReadFileBytes(const std::wstring& path, std::vector<std::uint8_t>& bytes);
bool FileExists(const std::wstring& path);
// A file of `length` bytes that occupies no disk space (Wine's files are sparse).
void CreateSparseFile(const std::wstring& path, std::int64_t length);

// Runs qandor-extract.exe with these arguments and returns its exit code.
DWORD RunCommandLineTool(const std::vector<std::wstring>& arguments);
