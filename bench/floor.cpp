// qandor-floor SOURCE TARGET: the least that any tool holding a whole file in memory
// does. It reads the source into freshly mapped memory, advised for transparent huge
// pages as qandor-extract's buffers are, and writes all of it to the target. The
// benchmark measures qandor-extract against it.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: qandor-floor SOURCE TARGET\n", stderr);
        return 2;
    }
    const int source = ::open(argv[1], O_RDONLY);
    if (source < 0) return 1;
    const off_t length = ::lseek(source, 0, SEEK_END);
    ::lseek(source, 0, SEEK_SET);
    const std::size_t size = static_cast<std::size_t>(length);
    // Room to start on a 2 MiB boundary, where huge pages can begin.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t mapped = size + kHugePage;
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return 1;
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    auto* bytes = reinterpret_cast<unsigned char*>((start + kHugePage - 1) / kHugePage * kHugePage);
    ::madvise(bytes, size, MADV_HUGEPAGE);
    for (std::size_t done = 0; done < size;) {
        const ssize_t got = ::read(source, bytes + done, size - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    const int target = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (target < 0) return 1;
    for (std::size_t done = 0; done < size;) {
        const ssize_t put = ::write(target, bytes + done, size - done);
        if (put <= 0) return 1;
        done += static_cast<std::size_t>(put);
    }
    ::close(target);
    ::close(source);
    ::munmap(memory, mapped);
    return 0;
}
