// qandor-process-bench: whole-process wall time and peak memory of qandor-extract in
// both modes, against the floor program, cp and `strings -a -el`, on the files that
// qandor-bench-files wrote. All commands run in the same session, in turns (round after
// round, each round in a shifted order), so that other load on the machine falls on all
// of them alike. The tables give the medians, and as ratios the medians of the ratios
// within each round: a run is compared with runs made moments before or after it, which
// keeps load that comes and goes out of the ratios better than a ratio of medians
// would. Each target is removed before a run, outside the measured time.
//
//   qandor-process-bench --folder DIR --extract PATH --floor PATH [--runs N]
//                        [--rescue-before PATH] [--rescue-only yes] [--unicode-only yes]
// --rescue-before: another build's qandor-extract, whose rescue mode runs beside this
// one's in the rescue table's turns; --rescue-only yes: that table alone;
// --unicode-only yes: the table of the conversion to Unicode alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

const char* const kFiles[] = {"structured.wps", "random.bin", "menksoft-utf16.txt"};
const char* const kModes[] = {"format", "charset"};
// Rescue mode against format mode: the sample document and the shapes that cost its
// search of character cells most.
const char* const kRescueFiles[] = {
    "structured.wps",        "random.bin", "cells-spaces.bin", "cells-ascii-junk.bin", "cells-menksoft-junk.bin",
    "cells-run-lengths.bin", "zeros.bin",  "cells-cr-lf.bin"};

struct Sample {
    double milliseconds = 0;
    double peakMiB = 0;
};

struct Command {
    std::string label;  // "format", "charset", "floor", "cp", "strings"
    std::vector<std::string> arguments;
    std::string target;               // removed before each run; empty for none
    bool nothingFoundPasses = false;  // exit 4 (no text found, no target) is a finished run
};

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "qandor-process-bench: %s\n", message.c_str());
    std::exit(1);
}

// Runs the command with stdout on /dev/null; wall time from spawn to exit, and the
// child's peak resident set.
Sample Run(const Command& command) {
    if (!command.target.empty()) ::unlink(command.target.c_str());
    std::vector<char*> argv;
    for (const std::string& argument : command.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        Fail("cannot start " + command.arguments[0]);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) Fail("lost " + command.arguments[0]);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    const bool finished =
        WIFEXITED(status) && (WEXITSTATUS(status) == 0 || (command.nothingFoundPasses && WEXITSTATUS(status) == 4));
    if (!finished) Fail(command.label + " failed: " + command.arguments[0]);
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss / 1024.0};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Compared a piece at a time: a child's peak memory as the kernel reports it is at
// least this process's at the time of the spawn, so this one stays small.
bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
    std::vector<char> x(1 << 16), y(1 << 16);
    while (first && second) {
        first.read(x.data(), static_cast<std::streamsize>(x.size()));
        second.read(y.data(), static_cast<std::streamsize>(y.size()));
        if (first.gcount() != second.gcount() || !std::equal(x.begin(), x.begin() + first.gcount(), y.begin())) {
            return false;
        }
    }
    return !first && !second;
}

}  // namespace

// Rescue mode against format mode, whole process, in turns: time ratio (median of the
// ratios within each round) and peak memory. Goals: rescue <= 1.5 x format on the
// sample document and <= 3 x on every other shape; peak <= format's peak + the source.
// With `before` (another build's qandor-extract), its rescue mode runs in the same turns
// and its ratio and peak stand beside them.
void CompareRescueWithFormat(const std::string& folder, const std::string& extract, const std::string& textTarget,
                             int runs, const std::string& before) {
    std::printf("\nRescue mode against format mode, whole process, medians of %d runs in turns (ms, MiB)\n\n", runs);
    std::printf("%-24s %9s %9s %8s %6s | %8s %8s %9s %5s", "file", "format", "rescue", "ratio", "goal", "format",
                "rescue", "limit", "met");
    if (!before.empty()) std::printf(" | %8s %8s", "before", "peak");
    std::printf("\n");
    int met = 0, cases = 0;
    for (const char* file : kRescueFiles) {
        const std::string source = folder + "/" + file;
        struct stat status {};
        if (::stat(source.c_str(), &status) != 0) Fail("no " + source + " (run qandor-bench-files)");
        // Rescue mode writes no target for a file without a region or a text cell (random
        // bytes, zeros) and says so with exit 4.
        std::vector<Command> commands = {{"format", {extract, "--mode=format", source, textTarget}, textTarget, false},
                                         {"rescue", {extract, "--mode=rescue", source, textTarget}, textTarget, true}};
        if (!before.empty()) {
            commands.push_back({"before", {before, "--mode=rescue", source, textTarget}, textTarget, true});
        }
        const int count = static_cast<int>(commands.size());
        for (const Command& command : commands) Run(command);  // warm-up
        std::vector<double> formatMs, rescueMs, formatMiB, rescueMiB, beforeMiB, ratios, beforeRatios;
        for (int round = 0; round < runs; ++round) {
            Sample taken[3];
            for (int k = 0; k < count; ++k) {
                const int which = (k + round) % count;
                taken[which] = Run(commands[static_cast<std::size_t>(which)]);
            }
            formatMs.push_back(taken[0].milliseconds);
            rescueMs.push_back(taken[1].milliseconds);
            formatMiB.push_back(taken[0].peakMiB);
            rescueMiB.push_back(taken[1].peakMiB);
            ratios.push_back(taken[1].milliseconds / taken[0].milliseconds);
            if (count == 3) {
                beforeMiB.push_back(taken[2].peakMiB);
                beforeRatios.push_back(taken[2].milliseconds / taken[0].milliseconds);
            }
        }
        const double goal = std::string(file) == "structured.wps" ? 1.5 : 3.0;
        const double ratio = Median(ratios);
        const double limit = Median(formatMiB) + static_cast<double>(status.st_size) / (1 << 20);
        const bool ok = ratio <= goal && Median(rescueMiB) <= limit;
        met += ok;
        ++cases;
        std::printf("%-24s %9.1f %9.1f %7.2fx %5.1fx | %8.1f %8.1f %9.1f %5s", file, Median(formatMs), Median(rescueMs),
                    ratio, goal, Median(formatMiB), Median(rescueMiB), limit, ok ? "yes" : "no");
        if (count == 3) std::printf(" | %7.2fx %8.1f", Median(beforeRatios), Median(beforeMiB));
        std::printf("\n");
    }
    std::printf("\n  rescue within its time and memory goals  %d of %d met\n", met, cases);
}

// The conversion to Unicode Mongolian against the same run without it, whole process, in
// turns: format mode on the sample document and character-range mode on the dense
// Menksoft text, plain, with --unicode and with --unicode=legacy. Goal: --unicode <= 2 x
// the plain run.
void CompareUnicodeWithPlain(const std::string& folder, const std::string& extract, const std::string& textTarget,
                             int runs) {
    std::printf("\n--unicode against the same run without it, whole process, medians of %d runs in turns (ms, MiB)\n\n",
                runs);
    std::printf("%-19s %-8s %9s %9s %9s | %8s %8s %5s | %8s %8s %8s\n", "file", "mode", "plain", "unicode", "legacy",
                "unicode", "legacy", "met", "plain", "unicode", "legacy");
    const struct {
        const char* file;
        const char* mode;
    } cases[] = {{"structured.wps", "format"}, {"menksoft-utf16.txt", "charset"}};
    int met = 0;
    for (const auto& c : cases) {
        const std::string source = folder + "/" + c.file;
        const std::string mode = std::string("--mode=") + c.mode;
        const std::vector<Command> commands = {
            {"plain", {extract, mode, source, textTarget}, textTarget},
            {"unicode", {extract, mode, "--unicode", source, textTarget}, textTarget},
            {"legacy", {extract, mode, "--unicode=legacy", source, textTarget}, textTarget}};
        for (const Command& command : commands) Run(command);  // warm-up
        std::vector<double> ms[3], mib[3], ratios[2];
        for (int round = 0; round < runs; ++round) {
            Sample taken[3];
            for (int k = 0; k < 3; ++k) {
                const int which = (k + round) % 3;
                taken[which] = Run(commands[static_cast<std::size_t>(which)]);
            }
            for (int k = 0; k < 3; ++k) {
                ms[k].push_back(taken[k].milliseconds);
                mib[k].push_back(taken[k].peakMiB);
            }
            for (int k = 0; k < 2; ++k) ratios[k].push_back(taken[k + 1].milliseconds / taken[0].milliseconds);
        }
        const bool ok = Median(ratios[0]) <= 2.0;
        met += ok;
        std::printf("%-19s %-8s %9.1f %9.1f %9.1f | %7.2fx %7.2fx %5s | %8.1f %8.1f %8.1f\n", c.file, c.mode,
                    Median(ms[0]), Median(ms[1]), Median(ms[2]), Median(ratios[0]), Median(ratios[1]),
                    ok ? "yes" : "no", Median(mib[0]), Median(mib[1]), Median(mib[2]));
    }
    std::printf("\n  --unicode <= 2 x the run without it  %d of 2 met\n", met);
}

int main(int argc, char** argv) {
    std::string folder, extract, floorProgram, rescueBefore;
    bool rescueOnly = false, unicodeOnly = false;
    int runs = 15;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--folder")
            folder = value;
        else if (option == "--extract")
            extract = value;
        else if (option == "--floor")
            floorProgram = value;
        else if (option == "--rescue-before")
            rescueBefore = value;
        else if (option == "--rescue-only")
            rescueOnly = value == "yes";
        else if (option == "--unicode-only")
            unicodeOnly = value == "yes";
        else if (option == "--runs")
            runs = std::max(1, std::atoi(value.c_str()));
        else
            Fail("unknown option " + option);
    }
    if (folder.empty() || extract.empty() || floorProgram.empty()) {
        Fail(
            "usage: qandor-process-bench --folder DIR --extract PATH --floor PATH [--runs N] "
            "[--rescue-before PATH] [--rescue-only yes] [--unicode-only yes]");
    }

    const std::string textTarget = folder + "/target.txt", copyTarget = folder + "/target.bin";
    if (rescueOnly) {
        CompareRescueWithFormat(folder, extract, textTarget, runs, rescueBefore);
        return 0;
    }
    if (unicodeOnly) {
        CompareUnicodeWithPlain(folder, extract, textTarget, runs);
        return 0;
    }
    // samples[file][label]
    std::map<std::string, std::map<std::string, std::vector<Sample>>> samples;
    std::map<std::string, std::vector<Command>> commands;
    std::map<std::string, double> sourceMiB;
    for (const char* file : kFiles) {
        const std::string source = folder + "/" + file;
        struct stat status {};
        if (::stat(source.c_str(), &status) != 0) Fail("no " + source + " (run qandor-bench-files)");
        sourceMiB[file] = static_cast<double>(status.st_size) / (1 << 20);
        std::vector<Command>& list = commands[file];
        for (const char* mode : kModes) {
            list.push_back({mode, {extract, std::string("--mode=") + mode, source, textTarget}, textTarget});
        }
        list.push_back({"floor", {floorProgram, source, copyTarget}, copyTarget});
        list.push_back({"cp", {"cp", source, copyTarget}, copyTarget});
        list.push_back({"strings", {"strings", "-a", "-el", source}, ""});
        for (const Command& command : list) Run(command);  // warm-up: page cache, and a check
    }

    // The rescue must be right, not just fast.
    const std::string structured = folder + "/structured.wps";
    if (std::ifstream(structured + ".expected")) {
        Run(commands["structured.wps"][0]);
        if (!SameBytes(textTarget, structured + ".expected")) {
            Fail("format mode's target differs from " + structured + ".expected");
        }
    }

    for (int round = 0; round < runs; ++round) {
        for (const char* file : kFiles) {
            const std::vector<Command>& list = commands[file];
            for (std::size_t k = 0; k < list.size(); ++k) {
                const Command& command = list[(k + static_cast<std::size_t>(round)) % list.size()];
                samples[file][command.label].push_back(Run(command));
            }
        }
    }

    const auto median = [&](const std::string& file, const std::string& label, bool memory) {
        std::vector<double> values;
        for (const Sample& s : samples[file][label]) values.push_back(memory ? s.peakMiB : s.milliseconds);
        return Median(values);
    };
    // The median of a / b over the rounds.
    const auto ratio = [&](const std::string& file, const std::string& a, const std::string& b) {
        std::vector<double> values;
        for (int r = 0; r < runs; ++r) {
            values.push_back(samples[file][a][static_cast<std::size_t>(r)].milliseconds /
                             samples[file][b][static_cast<std::size_t>(r)].milliseconds);
        }
        return Median(values);
    };

    std::printf(
        "\nWhole-process wall time, medians of %d runs in turns (ms); ratios: medians of the\n"
        "ratios within each round\n\n",
        runs);
    std::printf("%-19s %-8s %9s %8s %8s %9s | %8s %7s %14s\n", "file", "mode", "extract", "floor", "cp", "strings",
                "/floor", "/cp", "strings/extr.");
    int timeGoals = 0, speedGoals = 0, memoryGoals = 0, cases = 0;
    for (const char* file : kFiles) {
        for (const char* mode : kModes) {
            const double extractMs = median(file, mode, false), floorMs = median(file, "floor", false);
            const double cpMs = median(file, "cp", false), stringsMs = median(file, "strings", false);
            const double vsFloor = ratio(file, mode, "floor"), faster = ratio(file, "strings", mode);
            timeGoals += vsFloor <= 1.5;
            speedGoals += faster >= 10;
            ++cases;
            std::printf("%-19s %-8s %9.1f %8.1f %8.1f %9.1f | %7.2fx %6.2fx %13.1fx\n", file, mode, extractMs, floorMs,
                        cpMs, stringsMs, vsFloor, ratio(file, mode, "cp"), faster);
        }
    }

    std::printf(
        "\nPeak resident memory, medians (MiB); the limit is 5 x source + 16 MiB. The kernel counts\n"
        "a child's peak from its spawn, when it still shares this process's few MiB.\n\n");
    std::printf("%-19s %-8s %9s %8s %8s %9s | %8s %7s %9s | %7s\n", "file", "mode", "extract", "floor", "cp", "strings",
                "/floor", "/cp", "/strings", "limit");
    for (const char* file : kFiles) {
        for (const char* mode : kModes) {
            const double extractMiB = median(file, mode, true), floorMiB = median(file, "floor", true);
            const double cpMiB = median(file, "cp", true), stringsMiB = median(file, "strings", true);
            const double limit = 5 * sourceMiB[file] + 16;
            memoryGoals += extractMiB <= limit;
            std::printf("%-19s %-8s %9.1f %8.1f %8.1f %9.1f | %7.2fx %6.2fx %8.2fx | %7.1f\n", file, mode, extractMiB,
                        floorMiB, cpMiB, stringsMiB, extractMiB / floorMiB, extractMiB / cpMiB, extractMiB / stringsMiB,
                        limit);
        }
    }

    std::printf("\nGoals, of %d file and mode pairs:\n", cases);
    std::printf("  time <= 1.5 x floor program     %d met\n", timeGoals);
    std::printf("  >= 10 x faster than strings     %d met\n", speedGoals);
    std::printf("  peak <= 5 x source + 16 MiB     %d met\n", memoryGoals);
    CompareRescueWithFormat(folder, extract, textTarget, runs, rescueBefore);
    CompareUnicodeWithPlain(folder, extract, textTarget, runs);
    return 0;
}
