// A block of zeroed elements that is freed when the object goes. Allocation failure
// throws std::bad_alloc: the allocator never hands back an empty block. Large blocks
// are mappings of their own (see zeroed_buffer.cpp).
//
// A block asked for as `BlockContents::Unset` may hold anything: room that is read only
// where it was written first (a mode's output) need not be cleared, which where memory
// is reused (the web page's module, a document after another) saves a pass over all of
// it.
#pragma once

#include <cstddef>
#include <new>
#include <span>

namespace qandor {

enum class BlockContents { Zeroed, Unset };

class ZeroedBlock {
public:
    ZeroedBlock() = default;
    explicit ZeroedBlock(std::size_t bytes, BlockContents contents = BlockContents::Zeroed);
    ZeroedBlock(ZeroedBlock&& other) noexcept : data_(other.data_), bytes_(other.bytes_), mapped_(other.mapped_) {
        other.data_ = nullptr;
        other.bytes_ = 0;
        other.mapped_ = 0;
    }
    ZeroedBlock& operator=(ZeroedBlock&& other) noexcept;
    ~ZeroedBlock() { Free(); }

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }
    void Free();

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t mapped_ = 0;  // length of the mapping; 0 for a block from calloc
};

template <typename Element>
class ZeroedBuffer {
public:
    ZeroedBuffer() = default;
    explicit ZeroedBuffer(std::size_t count, BlockContents contents = BlockContents::Zeroed)
        : block_(count * sizeof(Element), contents), count_(count) {}

    std::span<Element> span() const { return {static_cast<Element*>(block_.data()), count_}; }
    void Free() {
        block_.Free();
        count_ = 0;
    }

private:
    ZeroedBlock block_;
    std::size_t count_ = 0;
};

}  // namespace qandor
