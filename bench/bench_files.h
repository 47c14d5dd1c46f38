// The three sources that the benchmarks run on, made from a seed so that every run
// and every machine measures the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct BenchFile {
    std::string name;  // file name, also the label in the tables
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> expected;  // format mode's target, where it is known
    bool rescueShape = false;            // measured for rescue mode against format mode alone
};

// A Menk WPS2002 document with text boxes, a table and long body text in Menksoft and
// ASCII units (the sample generator's), random bytes, UTF-16LE text dense in Menksoft
// units, and the shapes of character cells that cost rescue mode most (cells-*.bin,
// zeros.bin); each about `size` bytes.
std::vector<BenchFile> MakeBenchFiles(std::size_t size);

}  // namespace bench
