#include "zeroed_buffer.h"

#include <cstdlib>

// calloc hands out fresh pages that the system has zeroed already, so a large buffer
// costs no pass of its own to clear.
ZeroedBlock::ZeroedBlock(std::size_t bytes) : data_(std::calloc(bytes == 0 ? 1 : bytes, 1)), bytes_(bytes) {
    if (data_ == nullptr) throw std::bad_alloc();
}

ZeroedBlock& ZeroedBlock::operator=(ZeroedBlock&& other) noexcept {
    if (this != &other) {
        Free();
        data_ = other.data_;
        bytes_ = other.bytes_;
        other.data_ = nullptr;
        other.bytes_ = 0;
    }
    return *this;
}

void ZeroedBlock::Free() {
    std::free(data_);
    data_ = nullptr;
    bytes_ = 0;
}
