// calloc for the engine module: memory that the heap has never handed out is zero
// already, so only the part of a block below the heap's old end is cleared.
//
// WebAssembly memory comes zeroed from the browser, and the heap's end (sbrk) only ever
// grows: the allocator here never gives memory back to it. Memory at or past the end
// before a request has therefore never been written. The allocator's own calloc clears
// every block whole, and for the job's buffers (about 5 x the source, most of the output
// buffer never written) that clearing is the first touch of hundreds of MiB of freshly
// grown memory, which costs the browser far more than the job itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

extern "C" void* calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    const std::size_t bytes = count * size;
    auto* const end = static_cast<std::uint8_t*>(sbrk(0));
    auto* const block = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (block == nullptr) return nullptr;
    // Below the old end the memory may have been used (and freed) before.
    if (block < end) std::memset(block, 0, std::min<std::size_t>(bytes, static_cast<std::size_t>(end - block)));
    return block;
}
