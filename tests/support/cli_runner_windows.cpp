// The Windows form of the runner: CreateProcessW with a command line quoted as
// CommandLineToArgvW reads it, the child's stdout and stderr in files as on POSIX (a file
// is what the program's identity checks of standard output look at), and its exit code.
#include "cli_runner.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// One argument as CommandLineToArgvW and the C runtime split it again: in quotes, with
// the backslashes before a quote, or before the closing quote, doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(unit == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += unit;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// The build hands over the Unix path of the program; under Wine it is turned into the
// Windows path that names the same file.
std::wstring ProgramPath(const fs::path& program) {
    using DosFileName = WCHAR*(CDECL*)(const char*);
    const auto toDos = reinterpret_cast<DosFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    const std::string path = program.string();
    if (toDos != nullptr && !path.empty() && path[0] == '/') {
        if (WCHAR* dosPath = toDos(path.c_str())) {
            std::wstring result(dosPath);
            HeapFree(GetProcessHeap(), 0, dosPath);
            return result;
        }
    }
    return program.wstring();
}

HANDLE InheritableFile(const fs::path& file, DWORD disposition, bool append) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE handle = CreateFileW(file.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    return handle;
}

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

CliRun RunCli(const fs::path& program, const fs::path& folder, std::vector<std::string> arguments,
              const CliStreams& streams) {
    CliRun run;
    if (streams.stderrTerminal) return run;  // no pseudo-terminal here: the caller skips

    const std::wstring programPath = ProgramPath(program);
    std::wstring line;
    AppendQuoted(line, programPath);
    for (const std::string& argument : arguments) {
        line += L' ';
        AppendQuoted(line, Wide(argument));
    }

    std::random_device seed;
    const std::string tag = std::to_string(seed());
    const fs::path out =
        streams.stdoutFile.empty() ? fs::temp_directory_path() / ("qandor-out-" + tag) : streams.stdoutFile;
    const fs::path err = fs::temp_directory_path() / ("qandor-err-" + tag);
    HANDLE outHandle =
        InheritableFile(out, streams.stdoutFile.empty() ? CREATE_ALWAYS : OPEN_EXISTING, !streams.stdoutFile.empty());
    HANDLE errHandle = InheritableFile(err, CREATE_ALWAYS, false);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = outHandle;
    startup.hStdError = errHandle;
    PROCESS_INFORMATION process{};
    // Relative paths resolve inside the given folder.
    if (CreateProcessW(programPath.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                       folder.c_str(), &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) run.exitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(outHandle);
    CloseHandle(errHandle);
    run.err = ReadFile(err);
    if (streams.stdoutFile.empty()) {
        run.out = ReadFile(out);
        fs::remove(out);
    }
    fs::remove(err);
    return run;
}
