// The per-file durable program that tools/bench-batch.sh measures the batch against:
// for each path named in the list file, its bytes are read and written to a new file
// beside it, which is flushed (fsync), closed, renamed to PATH.durable, and then its
// folder flushed: what a careful program does to write one file whole, file by file.
//   qandor-durable-writes LIST
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool WriteAll(int fd, const std::vector<char>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool WriteDurably(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string temporary = path + ".durable-new", target = path + ".durable";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), target.c_str()) != 0) return false;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    const bool flushed = ::fsync(folderFd) == 0;
    ::close(folderFd);
    return flushed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qandor-durable-writes LIST\n");
        return 2;
    }
    std::ifstream list(argv[1]);
    for (std::string path; std::getline(list, path);) {
        if (!WriteDurably(path)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
