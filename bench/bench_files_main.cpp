// qandor-bench-files [--size BYTES] FOLDER: writes the benchmark's sources into FOLDER,
// and beside the structured document the target that format mode must write for it.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench_files.h"

namespace {

// Parses a size and a folder, has MakeBenchFiles build the sources in memory, then writes each one
// out through WriteFile, stopping with exit code 1 at the first write that fails.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush pushes out what the stream still buffers before its state is read, so a failed
    // open, write or flush gives false.
    return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t size = std::size_t{64} << 20;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--size" && i + 1 < argc) {
            size = std::strtoull(argv[++i], nullptr, 10);
        } else if (folder.empty() && argument.rfind("--", 0) != 0) {
            folder = argument;
        } else {
            // An unknown flag, a second folder or a --size without a value empties folder, which
            // leads to the usage message.
            folder.clear();
            break;
        }
    }
    if (folder.empty() || size == 0) {
        std::fputs("usage: qandor-bench-files [--size BYTES] FOLDER\n", stderr);
        return 2;
    }
    for (const bench::BenchFile& file : bench::MakeBenchFiles(size)) {
        if (!WriteFile(folder + "/" + file.name, file.bytes)) return 1;
        if (!file.expected.empty() && !WriteFile(folder + "/" + file.name + ".expected", file.expected)) return 1;
        std::printf("%s/%s: %zu bytes\n", folder.c_str(), file.name.c_str(), file.bytes.size());
    }
    return 0;
}
