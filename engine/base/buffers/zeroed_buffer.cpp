#include "buffers/zeroed_buffer.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace qandor {

// Both ways hand out pages that the system has zeroed already, so a buffer costs no
// pass of its own to clear.
//
// On Linux a large block is a private anonymous mapping advised for transparent huge
// pages: the first touch of each 2 MiB costs one fault instead of 512, which for the
// source read and the output is most of the job's time. Pages that are never touched
// (most of the output buffer's 4 x dataLength bytes) are never handed out at all.
// Elsewhere, and for small blocks, calloc does the same job.

namespace {

#if defined(__linux__)
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a mapping of its own is not worth a system call more.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

// A mapping of `bytes` that begins on a huge-page boundary, so that every whole huge
// page in it can be one; the slack around it is given back at once.
void* MapHugePageBlock(std::size_t bytes, std::size_t& mapped) {
    if (bytes > SIZE_MAX - kHugePage) return nullptr;
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    const std::size_t reserved = length + kHugePage;
    void* base = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) ::munmap(base, aligned - start);
    if (const std::uintptr_t end = start + reserved; end > aligned + length) {
        ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    }
    void* block = reinterpret_cast<void*>(aligned);
    // Advice only: where huge pages are off, the mapping works with small ones.
    ::madvise(block, length, MADV_HUGEPAGE);
    mapped = length;
    return block;
}
#endif

}  // namespace

ZeroedBlock::ZeroedBlock(std::size_t bytes, BlockContents contents) : bytes_(bytes) {
#if defined(__linux__)
    if (bytes >= kMappedFrom) {
        data_ = MapHugePageBlock(bytes, mapped_);
        if (data_ == nullptr) throw std::bad_alloc();
        return;
    }
#endif
    const std::size_t asked = bytes == 0 ? 1 : bytes;
    data_ = contents == BlockContents::Zeroed ? std::calloc(asked, 1) : std::malloc(asked);
    if (data_ == nullptr) throw std::bad_alloc();
}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = other.data_;
        bytes_ = other.bytes_;
        mapped_ = other.mapped_;
        other.data_ = nullptr;
        other.bytes_ = 0;
        other.mapped_ = 0;
    }
    return *this;
}

void ZeroedBlock::Free() {
#if defined(__linux__)
    if (mapped_ != 0) {
        ::munmap(data_, mapped_);
    } else {
        std::free(data_);
    }
#else
    std::free(data_);
#endif
    data_ = nullptr;
    bytes_ = 0;
    mapped_ = 0;
}

}  // namespace qandor
