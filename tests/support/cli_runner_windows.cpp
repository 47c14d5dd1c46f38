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
#include <thread>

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

HANDLE InheritableConsole() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       OPEN_EXISTING, 0, nullptr);
}

// A pipe whose write end the child inherits; the read end stays with the runner.
struct Pipe {
    HANDLE read = INVALID_HANDLE_VALUE;
    HANDLE write = INVALID_HANDLE_VALUE;
};

Pipe InheritablePipe() {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Pipe pipe;
    if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) return {};
    SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// Everything until the last write end is closed.
std::string ReadAll(HANDLE read) {
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    return bytes;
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

    const bool toFiles = !streams.console && !streams.pipes;
    std::random_device seed;
    const std::string tag = std::to_string(seed());
    const fs::path out =
        streams.stdoutFile.empty() ? fs::temp_directory_path() / ("qandor-out-" + tag) : streams.stdoutFile;
    const fs::path err = fs::temp_directory_path() / ("qandor-err-" + tag);
    Pipe outPipe, errPipe;
    HANDLE outHandle = INVALID_HANDLE_VALUE;
    HANDLE errHandle = INVALID_HANDLE_VALUE;
    if (streams.console) {
        outHandle = InheritableConsole();
        errHandle = InheritableConsole();
    } else if (streams.pipes) {
        outPipe = InheritablePipe();
        errPipe = InheritablePipe();
        outHandle = outPipe.write;
        errHandle = errPipe.write;
    } else {
        outHandle = InheritableFile(out, streams.stdoutFile.empty() ? CREATE_ALWAYS : OPEN_EXISTING,
                                    !streams.stdoutFile.empty());
        errHandle = InheritableFile(err, CREATE_ALWAYS, false);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = outHandle;
    startup.hStdError = errHandle;
    PROCESS_INFORMATION process{};
    // Relative paths resolve inside the given folder. On the console the program shares
    // the runner's; otherwise it gets none.
    const DWORD flags = streams.console ? 0 : CREATE_NO_WINDOW;
    if (CreateProcessW(programPath.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, folder.c_str(),
                       &startup, &process)) {
        // The pipes are drained while the program runs, so that it never waits on a full one.
        CloseHandle(outHandle);
        CloseHandle(errHandle);
        outHandle = errHandle = INVALID_HANDLE_VALUE;
        if (streams.pipes) {
            std::thread outReader([&] { run.out = ReadAll(outPipe.read); });
            run.err = ReadAll(errPipe.read);
            outReader.join();
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) run.exitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (HANDLE handle : {outHandle, errHandle, outPipe.read, errPipe.read}) {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    if (!toFiles) return run;
    run.err = ReadFile(err);
    if (streams.stdoutFile.empty()) {
        run.out = ReadFile(out);
        fs::remove(out);
    }
    fs::remove(err);
    return run;
}
