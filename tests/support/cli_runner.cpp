/*
 * Runs a program through posix_spawn, waits for it to end and returns its exit code and captured
 * text. RunCli builds the list of file actions that sets the child's folder and redirects its
 * streams, and SpawnCli launches the child with it. Output sent to files is read back after the
 * child has ended, while a terminal has to be drained as the child runs, since its buffer is small
 * and a full one would block the writer.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <utility>

extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads what the terminal's program side wrote until the child has ended.
std::string DrainTerminal(int terminal, pid_t child, int& status) {
    std::string text;
    char buffer[4096];
    bool ended = false;
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        // The wait of up to 50 ms lets the loop look for the child's exit between reads. Once it
        // has ended the wait is 0, and the first poll without input returns the text, so output
        // written just before the exit is still collected.
        if (::poll(&ready, 1, ended ? 0 : 50) > 0 && (ready.revents & POLLIN) != 0) {
            const ssize_t got = ::read(terminal, buffer, sizeof buffer);
            if (got > 0) {
                text.append(buffer, static_cast<std::size_t>(got));
                continue;
            }
        }
        if (ended) return text;
        ended = ::waitpid(child, &status, WNOHANG) == child;
    }
}

}  // namespace

pid_t SpawnCli(std::vector<std::string> arguments, const posix_spawn_file_actions_t& actions) {
    // These pointers refer into `arguments`, a copy that lives until posix_spawn has returned.
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    return posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0 ? child : -1;
}

CliRun RunCli(const fs::path& program, const fs::path& folder, std::vector<std::string> arguments,
              const CliStreams& streams) {
    arguments.insert(arguments.begin(), program.string());

    std::random_device seed;
    const std::string tag = std::to_string(seed());
    const fs::path out =
        streams.stdoutFile.empty() ? fs::temp_directory_path() / ("qandor-out-" + tag) : streams.stdoutFile;
    const fs::path err = fs::temp_directory_path() / ("qandor-err-" + tag);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Relative paths resolve inside the given folder.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // A caller's file is opened without O_CREAT, so it must already exist. Actions run in the
    // order added, so a relative path is looked up in `folder`.
    const int outFlags = streams.stdoutFile.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_APPEND;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), outFlags, 0600);

    int terminal = -1;
    if (streams.stderrTerminal) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
        ::grantpt(terminal);
        ::unlockpt(terminal);
        posix_spawn_file_actions_addopen(&actions, 2, ::ptsname(terminal), O_RDWR | O_NOCTTY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }

    CliRun run;
    int status = 0;
    if (const pid_t child = SpawnCli(std::move(arguments), actions); child > 0) {
        if (terminal >= 0) {
            run.err = DrainTerminal(terminal, child, status);
        } else {
            ::waitpid(child, &status, 0);
        }
        // A child ended by a signal gives -1, the same as one that never started.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (terminal >= 0) {
        ::close(terminal);
    } else {
        run.err = ReadFile(err);
    }
    if (streams.stdoutFile.empty()) {
        run.out = ReadFile(out);
        fs::remove(out);
    }
    fs::remove(err);
    return run;
}
