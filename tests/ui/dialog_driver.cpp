/*
 * Starts the program under test as a separate process and works its windows from outside through
 * window messages, with helpers for the files the tests need. Windows are found by enumerating the
 * top-level ones and keeping those of the wanted process and class, and WaitFor repeats such a
 * lookup until it succeeds. SendTo waits for the other process's answer, whereas posted messages
 * return before they are handled, so a caller has to wait for their effect. Fail throws, so
 * WriteFileBytes, CreateSparseFile and RunCommandLineTool close their handles before calling it.
 */
#include "dialog_driver.h"

#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace {

// Messages to another process must not hang a test when that process is stuck.
constexpr UINT kSendTimeout = 5000;

std::string Narrow(const std::wstring& text) {
    std::string result;
    for (const wchar_t unit : text) result += unit < 0x80 ? static_cast<char>(unit) : '?';
    return result;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

// The build hands us Unix paths of the programs under test; under Wine they are
// turned into the Windows paths that name the same files.
std::wstring WindowsPathOfBuildFile(const char* path) {
    using DosFileName = WCHAR*(CDECL*)(const char*);
    // Looked up at run time because only Wine's kernel32 exports this function; on Windows the
    // pointer is null and the loop below does the conversion.
    const auto toDos = reinterpret_cast<DosFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (toDos != nullptr && path[0] == '/') {
        if (WCHAR* dosPath = toDos(path)) {
            std::wstring result(dosPath);
            // The returned string belongs to the caller and comes from the process heap, so it is
            // copied and then freed here.
            HeapFree(GetProcessHeap(), 0, dosPath);
            return result;
        }
    }
    // Only the separators change: "C:/build/a.exe" becomes "C:\build\a.exe".
    std::wstring result;
    for (const char* p = path; *p != '\0'; ++p) result += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return result;
}

// Adds the outer quotes and escapes nothing, so an argument must not contain a quote or end in a
// backslash, which would swallow the closing quote.
std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// The caller owns both handles in the result, the process and its first thread, and must close
// them.
PROCESS_INFORMATION StartProcess(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring commandLine = Quoted(program);
    for (const std::wstring& argument : arguments) commandLine += L" " + Quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the non-const buffer from data()
    // instead of c_str().
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        Fail("cannot start " + Narrow(program) + ": error " + std::to_string(GetLastError()));
    }
    return process;
}

// What EnumWindows carries to CollectWindow through its one LPARAM: the first three fields are the
// filter, `found` collects the matches. A null `exclude` leaves no window out.
struct WindowSearch {
    DWORD processId;
    HWND exclude;
    std::wstring className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search.processId && window != search.exclude && IsWindowVisible(window) &&
        ClassOf(window) == search.className) {
        search.found.push_back(window);
    }
    // TRUE keeps the enumeration going, so that several matching windows are collected and not
    // just the first.
    return TRUE;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, HWND exclude, const std::wstring& className) {
    WindowSearch search{processId, exclude, className, {}};
    EnumWindows(&CollectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// "#32770" is the system's dialog class, which message boxes share. The main dialog and its
// message boxes may also share a caption, so `exclude` is what tells them apart.
HWND FindDialogWindow(DWORD processId, HWND exclude, const std::wstring& caption) {
    for (const HWND window : TopLevelWindowsOf(processId, exclude, L"#32770")) {
        if (WindowText(window) == caption) return window;
    }
    return nullptr;
}

// The caller closes the handle. CREATE_ALWAYS, as the callers here pass it, empties a file that
// already exists.
HANDLE OpenOrFail(const std::wstring& path, DWORD access, DWORD disposition) {
    const HANDLE file =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot open " + Narrow(path));
    return file;
}

}  // namespace

LRESULT SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // The return value tells only whether the message was answered; the answer itself arrives in
    // `result`. A window may therefore answer 0, as an empty text box does to WM_GETTEXTLENGTH,
    // without that counting as a failure.
    if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeout, &result) == 0) {
        Fail("message " + std::to_string(message) + " was not answered");
    }
    return static_cast<LRESULT>(result);
}

bool WaitFor(const std::function<bool()>& condition, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        // Tested before the deadline, so the condition is tried at least once even with a timeout
        // of 0, and once more after the last sleep.
        if (condition()) return true;
        if (GetTickCount64() > deadline) return false;
        Sleep(20);
    }
}

std::wstring WindowText(HWND window) {
    // GetDlgItem gives null for a control that does not exist; stopping here names that cause
    // instead of reporting an unanswered message.
    if (window == nullptr) Fail("no such window");
    const auto length = static_cast<std::size_t>(SendTo(window, WM_GETTEXTLENGTH, 0, 0));
    // One unit more than the length, as WM_GETTEXT counts the terminating null in the buffer size
    // but not in its result: for "a.txt" the buffer is 6 units and 5 are copied.
    std::wstring text(length + 1, L'\0');
    const auto copied =
        static_cast<std::size_t>(SendTo(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    // Cut to what was really copied, since the reported length may exceed the text and the text
    // may change between the two messages.
    text.resize(copied);
    return text;
}

void SetWindowTextOf(HWND window, const std::wstring& text) {
    if (window == nullptr) Fail("no such window");
    SendTo(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, 64);
    return std::wstring(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::wstring MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }

void PostKey(HWND window, WPARAM virtualKey) {
    const LPARAM repeatOnce = 1;
    const auto scanCode = static_cast<LPARAM>(MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_VSC));
    // The low 16 bits of lParam hold the repeat count and bits 16 to 23 the scan code: Enter, with
    // scan code 0x1C, gives 0x001C0001.
    if (window == nullptr || !PostMessageW(window, WM_KEYDOWN, virtualKey, repeatOnce | scanCode << 16)) {
        Fail("cannot post a key");
    }
}

void PostClick(HWND dialog, int buttonId) {
    const HWND button = GetDlgItem(dialog, buttonId);
    if (button == nullptr || !PostMessageW(button, BM_CLICK, 0, 0)) {
        Fail("cannot click button " + std::to_string(buttonId));
    }
}

QandorProcess::QandorProcess() {
    static const std::wstring program = WindowsPathOfBuildFile(QANDOR_EXE);
    process_ = StartProcess(program, {});
    WaitForInputIdle(process_.hProcess, kPatience);
    // An idle process need not show its dialog yet, so the window is polled for as well. The
    // condition also stores it in dialog_, which the other methods rely on.
    if (!WaitFor([&] { return (dialog_ = FindDialogWindow(process_.dwProcessId, nullptr, L"Qandor")) != nullptr; })) {
        Fail("the main dialog did not appear");
    }
}

QandorProcess::~QandorProcess() {
    if (IsRunning()) {
        TerminateProcess(process_.hProcess, 99);
        // TerminateProcess returns before the process is gone. Waiting lets it release its open
        // files before a test's folder is removed.
        WaitForSingleObject(process_.hProcess, kPatience);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool QandorProcess::IsChecked(int id) const { return SendTo(Control(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Sent, not posted: a handler that opened a modal window would not return, and SendTo would throw
// after kSendTimeout. PostClick is for those buttons.
void QandorProcess::Click(int id) const { SendTo(Control(id), BM_CLICK, 0, 0); }

void QandorProcess::DropFiles(const std::vector<std::wstring>& paths) const {
    // The names follow the block, each ending in a null, the list in a second one.
    std::wstring names;
    for (const std::wstring& path : paths) names += path + L'\0';
    names += L'\0';
    DROPFILES header{};
    header.pFiles = sizeof header;
    header.fWide = TRUE;
    // The header's 20 bytes, then the names: for the single path "a" these are 'a' and two nulls,
    // 6 bytes, so 26 in all.
    std::vector<std::uint8_t> drop(sizeof header + names.size() * sizeof(wchar_t));
    std::memcpy(drop.data(), &header, sizeof header);
    std::memcpy(drop.data() + sizeof header, names.data(), names.size() * sizeof(wchar_t));

    // The program reads it with GlobalLock, which takes fixed memory as it is; the memory
    // stays with the program until it ends.
    void* remote = VirtualAllocEx(process_.hProcess, nullptr, drop.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    SIZE_T written = 0;
    if (remote == nullptr || !WriteProcessMemory(process_.hProcess, remote, drop.data(), drop.size(), &written) ||
        written != drop.size()) {
        Fail("cannot place the drop in Qandor.exe");
    }
    if (!PostMessageW(dialog_, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0)) Fail("cannot post the drop");
}

HWND QandorProcess::WaitForPopup(const std::wstring& caption) const {
    HWND popup = nullptr;
    // dialog_ is excluded, so asking for the caption "Qandor" finds a message box and never the
    // main dialog.
    if (!WaitFor([&] { return (popup = FindDialogWindow(process_.dwProcessId, dialog_, caption)) != nullptr; })) {
        Fail("no window with the caption " + Narrow(caption) + " appeared");
    }
    return popup;
}

std::vector<HWND> QandorProcess::TopLevelWindows(const std::wstring& className) const {
    return TopLevelWindowsOf(process_.dwProcessId, dialog_, className);
}

// A process handle is signalled once the process has ended, so a wait of 0 that times out means it
// still runs.
bool QandorProcess::IsRunning() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }

DWORD QandorProcess::WaitForExit() const {
    if (WaitForSingleObject(process_.hProcess, kPatience) != WAIT_OBJECT_0) Fail("Qandor.exe did not end");
    DWORD exitCode = 0;
    GetExitCodeProcess(process_.hProcess, &exitCode);
    return exitCode;
}

TestFolder::TestFolder() {
    static std::atomic<int> serial{0};
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    // The process id separates test programs running at the same time, the serial number the
    // folders within one of them.
    folder_ = std::filesystem::path(temp) /
              (L"qandor-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++)) /
              L"蒙古文资料";
    std::filesystem::create_directories(folder_);
}

TestFolder::~TestFolder() {
    std::error_code ignored;
    // The parent goes too, as the constructor made two levels. Errors are dropped because an
    // exception leaving a destructor would end the test program.
    std::filesystem::remove_all(folder_.parent_path(), ignored);
}

std::wstring TestFolder::PathOf(const std::wstring& name) const { return (folder_ / name).wstring(); }

void WriteFileBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    const HANDLE file = OpenOrFail(path, GENERIC_WRITE, CREATE_ALWAYS);
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!ok || written != bytes.size()) Fail("cannot write " + Narrow(path));
}

bool ReadFileBytes(const std::wstring& path, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    // Files of 16 MiB (1 << 24 bytes) or more are reported as unreadable, which bounds the buffer
    // and keeps the size within ReadFile's DWORD.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart < (1 << 24);
    if (ok) {
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
        DWORD got = 0;
        // An empty file counts as read without a call to ReadFile.
        ok = bytes.empty() ||
             (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size());
    }
    CloseHandle(file);
    return ok;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void CreateSparseFile(const std::wstring& path, std::int64_t length) {
    const HANDLE file = OpenOrFail(path, GENERIC_WRITE, CREATE_ALWAYS);
    LARGE_INTEGER end{};
    end.QuadPart = length;
    // Moves the file pointer to `length` and ends the file there, so no data has to be written
    // even for very long files.
    const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    if (!ok) Fail("cannot make " + Narrow(path) + " that long");
}

DWORD RunCommandLineTool(const std::vector<std::wstring>& arguments) {
    static const std::wstring program = WindowsPathOfBuildFile(QANDOR_EXTRACT_EXE);
    const PROCESS_INFORMATION process = StartProcess(program, arguments);
    const DWORD waited = WaitForSingleObject(process.hProcess, kPatience);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    // A tool that hangs is stopped before the handles are closed, so that it does not outlive the
    // test. The exit code read above is returned only if the tool ended by itself.
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0) Fail("qandor-extract.exe did not end");
    return exitCode;
}
