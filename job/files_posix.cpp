#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#include <sys/xattr.h>
#endif
#if defined(__linux__) && defined(SYS_openat2) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define QANDOR_HAS_OPENAT2 1
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files.h"
#include "files_platform.h"
#include "qandor/lossless_utf8.h"

namespace qandor {

namespace {

using file_platform::kClosedHandle;

// The errors of an object that opened but is no regular file, and of a source that
// ended early; no errno is negative.
constexpr int kNotRegularFile = -1;
constexpr int kEndedEarly = -2;

int Descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

FileIdentity IdentityOf(const struct stat& status) {
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// A path with a NUL in it names no file: it must not be cut short at the NUL.
bool IsOpenable(const std::u16string& path) { return path.find(u'\0') == std::u16string::npos; }

std::string NativeBytes(std::u16string_view path) { return LosslessUtf8FromUtf16(path); }

struct OpenResult {
    int fd = -1;
    FileError error;
};

std::string FdPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The folders a batch's walks start from (a folder PATH, --out), while a batch holds
// them (HoldWalkRoots): each opened once, as its path then leads, and held, so that every
// later call reaches the walk's folders below that same folder, whatever is put at its
// path meanwhile. One that is gone (nothing below it is found any more: removed, and
// perhaps made again) is opened anew by its path. Unheld, each call opens it by its path.
// The walk's folders below them are held as well, once reached without a link: the
// later documents of a folder are read and written in the folder the first one was,
// without its path walked again; one in which a name is no longer found (removed) is
// reached anew.
class HeldRoots {
public:
    HeldRoots() = default;
    HeldRoots(const HeldRoots&) = delete;
    HeldRoots& operator=(const HeldRoots&) = delete;
    ~HeldRoots() { Forget(); }
    void Hold(bool hold) {
        holders_ += hold ? 1 : -1;
        if (holders_ <= 0) {
            holders_ = 0;
            Forget();
        }
    }
    // The folder's descriptor, or -1 with errno set; `anew` opens it again by its path.
    // `owned`: the caller closes it (none is held).
    int Folder(const std::string& path, bool anew, bool& owned) {
        owned = holders_ == 0;
        if (owned) return ::open(path.empty() ? "." : path.c_str(), kFolderFlags);
        auto held = std::find_if(roots_.begin(), roots_.end(), [&](const Root& root) { return root.path == path; });
        if (held != roots_.end() && !anew) return held->fd;
        const int fd = ::open(path.empty() ? "." : path.c_str(), kFolderFlags);
        if (fd < 0) return -1;
        if (held != roots_.end()) {
            ::close(held->fd);
            held->fd = fd;
            for (Below& below : below_) below.gone = below.gone || below.root == path;
            DropUnused();
            return fd;
        }
        // A batch has a few: its folder PATHs and --out. The oldest goes first.
        if (roots_.size() == kMostHeld) {
            ::close(roots_.front().fd);
            roots_.erase(roots_.begin());
        }
        roots_.push_back({path, fd});
        return fd;
    }
    void Forget() {
        for (const Root& root : roots_) ::close(root.fd);
        roots_.clear();
        for (Below& below : below_) below.gone = true;
        DropUnused();
    }

    // A held folder `below` the root `root` (that root's path), for the caller to use and
    // then give back (GiveBack); -1 where none is held.
    int TakeBelow(const std::string& root, const std::string& below) {
        for (Below& held : below_) {
            if (!held.gone && held.root == root && held.below == below) {
                ++held.users;
                return held.fd;
            }
        }
        return -1;
    }
    // Holds `fd`, the folder `below` the root `root` that the caller just reached and
    // uses (it gives it back, GiveBack). False where none is held (the caller closes it).
    bool KeepBelow(const std::string& root, const std::string& below, int fd) {
        if (holders_ == 0) return false;
        below_.push_back({root, below, fd, 1, false});
        // A walk goes folder by folder: the least recently reached of those not in use goes.
        std::size_t unused = 0;
        for (const Below& held : below_) unused += held.users == 0 ? 1 : 0;
        if (unused > kMostBelow) {
            const auto oldest = std::find_if(below_.begin(), below_.end(), [](const Below& b) { return b.users == 0; });
            ::close(oldest->fd);
            below_.erase(oldest);
        }
        return true;
    }
    void GiveBack(int fd) {
        for (Below& held : below_) {
            if (held.fd == fd && held.users > 0) {
                --held.users;
                break;
            }
        }
        DropUnused();
    }
    // The held folder `fd` no longer holds its names (it was removed): it is not taken again.
    void Forsake(int fd) {
        for (Below& held : below_) held.gone = held.gone || held.fd == fd;
    }

private:
    void DropUnused() {
        std::erase_if(below_, [](const Below& held) {
            if (!held.gone || held.users > 0) return false;
            ::close(held.fd);
            return true;
        });
    }

#ifdef O_PATH
    static constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    static constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    static constexpr std::size_t kMostHeld = 4;
    static constexpr std::size_t kMostBelow = 8;
    struct Root {
        std::string path;
        int fd;
    };
    struct Below {
        std::string root, below;
        int fd;
        int users;  // the LinkFreePath objects using it now
        bool gone;  // not taken again; closed once unused
    };
    std::vector<Root> roots_;
    std::vector<Below> below_;
    int holders_ = 0;
};

HeldRoots& Roots() {
    thread_local HeldRoots roots;
    return roots;
}

// A path whose folders after its first `linkFreeFrom` characters are reached without a
// link (a walk's folders, below the folder the user named, held: HeldRoots): each is
// opened in turn with O_NOFOLLOW, and the name is then used relative to the last one's
// descriptor (the *at calls), which leads to that folder whatever is put at its name
// meanwhile. The folder is held open while the name is used. With nothing to pin, the
// path as it is.
class LinkFreePath {
public:
    LinkFreePath(const std::u16string& path, std::size_t linkFreeFrom) : name_(NativeBytes(path)) {
#ifdef O_PATH
        Parts parts = Split(path, linkFreeFrom, &name_);
        if (!parts.pinned) return;
        root_ = std::move(parts.root);
        below_ = std::move(parts.below);
        if (below_.empty()) {  // no folder below: the root itself, as HeldRoots gives it
            bool owned = false;
            const int rootFolder = Roots().Folder(root_, false, owned);
            if (rootFolder < 0) error_ = errno;
            if (owned && rootFolder >= 0) ::close(rootFolder);
            return;
        }
        ReachFolder(true);
        if (folder_ < 0) return;
        name_ = parts.name.empty() ? "." : std::move(parts.name);  // "folder/" names the folder itself
#else
        (void)linkFreeFrom;
#endif
    }

    // Runs `call` (0, or the errno it failed with) in the folder reached. Where it did not
    // find its name in a folder held from an earlier call (removed, perhaps made again),
    // the folder is reached anew by its path and `call` runs once more; where that reach
    // fails, its error.
    template <class Call>
    int Retried(Call call) {
        const int error = call();
        if (error != ENOENT || !ReachAgain()) return error;
        return error_ != 0 ? error_ : call();
    }

#ifdef QANDOR_HAS_OPENAT2
    // Opens `path` as an object of this class reaches it, in one call where the kernel
    // has openat2: the folders and the name itself are then taken without a link. Only
    // for flags that never follow a link at the name (O_NOFOLLOW, or O_CREAT | O_EXCL).
    // Empty where that cannot be done so: the caller then reaches the folder first.
    static std::optional<OpenResult> OpenInOneCall(const std::u16string& path, std::size_t linkFreeFrom, int flags) {
        const Parts parts = Split(path, linkFreeFrom);
        if (!parts.pinned || parts.below.empty() || parts.name.empty()) return std::nullopt;
        // A folder held from an earlier call: the name in it, which the flags never follow.
        if (const int held = Roots().TakeBelow(parts.root, parts.below); held >= 0) {
            int fd;
            do {
                fd = ::openat(held, parts.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0666);
            } while (fd < 0 && errno == EINTR);
            const int error = errno;
            if (fd < 0 && error == ENOENT) Roots().Forsake(held);  // removed: reached anew below
            Roots().GiveBack(held);
            if (fd >= 0) return OpenResult{fd, {}};
            if (error != ENOENT) return OpenResult{-1, FileError(error)};
        }
        const std::string below = parts.below + "/" + parts.name;
        for (const bool anew : {false, true}) {
            bool owned = false;
            const int rootFolder = Roots().Folder(parts.root, anew, owned);
            if (rootFolder < 0) return OpenResult{-1, FileError(errno)};
            struct open_how how {};
            how.flags = static_cast<std::uint64_t>(flags) | O_CLOEXEC;
            how.mode = (flags & O_CREAT) != 0 ? 0666 : 0;
            how.resolve = RESOLVE_NO_SYMLINKS;
            long fd;
            do {
                fd = ::syscall(SYS_openat2, rootFolder, below.c_str(), &how, sizeof how);
            } while (fd < 0 && errno == EINTR);
            const int error = errno;
            if (owned) ::close(rootFolder);
            if (fd >= 0) return OpenResult{static_cast<int>(fd), {}};
            if (error == ENOSYS || error == EPERM || error == E2BIG) return std::nullopt;
            if (error != ENOENT || anew || owned) return OpenResult{-1, FileError(error)};
        }
        return std::nullopt;
    }
#endif
    LinkFreePath(const LinkFreePath&) = delete;
    LinkFreePath& operator=(const LinkFreePath&) = delete;
    ~LinkFreePath() { LetFolderGo(); }
    // The folder the name is taken in (AT_FDCWD: the path as it is) and the name there.
    int at() const { return at_; }
    const char* name() const { return name_.c_str(); }
    // Another name of the same folder, reached as this one is (`sibling` is the path of
    // a file beside this one).
    std::string Beside(const std::u16string& sibling) const {
        return at_ == AT_FDCWD ? NativeBytes(sibling) : NativeBytes(sibling.substr(sibling.rfind(u'/') + 1));
    }
    int error() const { return error_; }  // of the folder that could not be reached so

private:
    // Where the folder was one held from an earlier call: reaches it anew by its path
    // (error_ says whether that failed) and says so. False otherwise.
    bool ReachAgain() {
#ifdef O_PATH
        if (!fromEarlier_) return false;
        Roots().Forsake(folder_);
        LetFolderGo();
        ReachFolder(false);
        return true;
#else
        return false;
#endif
    }

    // A path cut where the walk's folders begin and where its name begins; `pinned`
    // where there is a folder of the walk to pin (a name right in the folder the user
    // named has none). `below` without leading slashes, empty where only they stand.
    // `converted`, where given, is the path's bytes already (NativeBytes(path)).
    struct Parts {
        bool pinned = false;
        std::string root, below, name;
    };
    static Parts Split(const std::u16string& path, std::size_t linkFreeFrom, const std::string* converted = nullptr) {
        Parts parts;
        const std::size_t slash = path.rfind(u'/');
        if (linkFreeFrom == 0 || slash == std::u16string::npos || slash <= linkFreeFrom) return parts;
        parts.pinned = true;
        parts.root = NativeBytes(std::u16string_view(path).substr(0, linkFreeFrom));
        // The path converted once and cut by bytes: a '/' is its one byte, and the root
        // ends where a folder's name does, so its bytes begin the path's.
        const std::string convertedHere = converted != nullptr ? std::string() : NativeBytes(path);
        const std::string& bytes = converted != nullptr ? *converted : convertedHere;
        const std::size_t slashByte = bytes.rfind('/');
        if (bytes.compare(0, parts.root.size(), parts.root) == 0 && slashByte >= parts.root.size()) {
            parts.below.assign(bytes, parts.root.size(), slashByte - parts.root.size());
            parts.name.assign(bytes, slashByte + 1);
        } else {
            parts.below = NativeBytes(path.substr(linkFreeFrom, slash - linkFreeFrom));
            parts.name = NativeBytes(path.substr(slash + 1));
        }
        parts.below.erase(0, std::min(parts.below.find_first_not_of('/'), parts.below.size()));
        return parts;
    }

#ifdef O_PATH
    // Reaches the folder below the root (root_, below_), or takes it from those held
    // (`mayTakeHeld`); on failure folder_ is -1 and error_ says why.
    void ReachFolder(bool mayTakeHeld) {
        error_ = 0;
        if (mayTakeHeld) {
            folder_ = Roots().TakeBelow(root_, below_);
            if (folder_ >= 0) {
                held_ = fromEarlier_ = true;
                at_ = folder_;
                return;
            }
        }
        for (const bool anew : {false, true}) {
            bool owned = false;
            const int rootFolder = Roots().Folder(root_, anew, owned);
            if (rootFolder < 0) {
                error_ = errno;
                return;
            }
            error_ = 0;
            folder_ = Reach(rootFolder, below_, error_);
            if (owned) ::close(rootFolder);
            if (folder_ >= 0 || error_ != ENOENT || owned) break;
        }
        if (folder_ < 0) return;
        held_ = Roots().KeepBelow(root_, below_, folder_);
        at_ = folder_;
    }
    void LetFolderGo() {
        if (folder_ >= 0) {
            if (held_) {
                Roots().GiveBack(folder_);
            } else {
                ::close(folder_);
            }
        }
        folder_ = -1;
        at_ = AT_FDCWD;
        held_ = fromEarlier_ = false;
    }

    // The folder `below` the folder `from` (not closed here), reached without a link: a
    // link on the way fails with ELOOP. -1 with `error` set where it cannot be reached.
    static int Reach(int from, const std::string& below, int& error) {
#ifdef QANDOR_HAS_OPENAT2
        // One call for all of them where the kernel has it (Linux 5.6); a kernel or filter
        // without it takes the steps one by one.
        struct open_how how {};
        how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_NO_SYMLINKS;
        const long pinned = ::syscall(SYS_openat2, from, below.c_str(), &how, sizeof how);
        if (pinned >= 0) return static_cast<int>(pinned);
        if (errno != ENOSYS && errno != EPERM && errno != E2BIG) {
            error = errno;
            return -1;
        }
#endif
        int folder = from;
        for (std::size_t at = 0; at <= below.size();) {
            const std::size_t end = std::min(below.find('/', at), below.size());
            const std::string step = below.substr(at, end - at);
            at = end + 1;
            if (step.empty() || step == ".") continue;
            const int next = ::openat(folder, step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) {
                struct stat status {};
                error = errno == ENOTDIR && ::fstatat(folder, step.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISLNK(status.st_mode)
                            ? ELOOP
                            : errno;
                if (folder != from) ::close(folder);
                return -1;
            }
            if (folder != from) ::close(folder);
            folder = next;
        }
        // Nothing but "." steps: the folder itself, a descriptor of its own.
        return folder != from ? folder : ::openat(from, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
#endif

    std::string name_;
    std::string root_, below_;  // where the path is pinned: the root's path, the folders below it
    int folder_ = -1;
    bool held_ = false;         // folder_ is one of HeldRoots' (given back, not closed)
    bool fromEarlier_ = false;  // and was held from an earlier call
    int at_ = AT_FDCWD;
    int error_ = 0;
};

OpenResult OpenRetrying(const LinkFreePath& path, int flags) {
    if (path.error() != 0) return {-1, FileError(path.error())};
    int fd;
    do {
        fd = ::openat(path.at(), path.name(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return {-1, FileError(errno)};
    return {fd, {}};
}

OpenResult OpenRetrying(const std::u16string& path, int flags) {
    if (!IsOpenable(path)) return {-1, FileError(ENOENT)};
    return OpenRetrying(LinkFreePath(path, 0), flags);
}

// The folder a path's name stands in, as the system spells it.
std::string FolderOf(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? "." : NativeBytes(path.substr(0, slash + 1));
}

// Hands a change of the folder's names to the disk, so that it lasts through a power cut.
void SyncFolderOf(const std::u16string& path) {
    const std::string folder = FolderOf(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Set by a test that stands for a file system without no-replace renames or hard links.
bool noReplaceRenameMissing = false;

// Where neither a no-replace rename nor a second name can be had (exFAT through FUSE,
// MTP, many network mounts): the target is made exclusively, so that no file that
// stands at its name is touched, and filled from the new file; on any failure it is
// removed again, as this call made it.
int CopyToNewFile(int fromAt, const char* from, int toAt, const char* to) {
    const int in = ::openat(fromAt, from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat status {};
    int error = ::fstat(in, &status) != 0 ? errno : 0;
    int out = -1;
    if (error == 0) {
        do {
            out = ::openat(toAt, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, status.st_mode & 0777);
        } while (out < 0 && errno == EINTR);
        if (out < 0) error = errno;
    }
    if (out >= 0) {
        (void)::fchown(out, status.st_uid, status.st_gid);
        (void)::fchmod(out, status.st_mode & 0777);
        std::vector<std::uint8_t> piece(std::size_t{1} << 20);
        for (;;) {
            const file_platform::Transferred got = file_platform::ReadSome(in, piece.data(), piece.size());
            if (got.error.failed() || got.bytes == 0) {
                error = static_cast<int>(got.error.code());
                break;
            }
            std::size_t done = 0;
            while (done < got.bytes && error == 0) {
                const file_platform::Transferred put =
                    file_platform::WriteSome(out, piece.data() + done, got.bytes - done);
                error = put.error.failed() ? static_cast<int>(put.error.code()) : put.bytes == 0 ? ENOSPC : 0;
                done += put.bytes;
            }
            if (error != 0) break;
        }
        if (error == 0 && ::fsync(out) != 0) error = errno;
        if (::close(out) != 0 && error == 0) error = errno;
        if (error != 0) ::unlinkat(toAt, to, 0);
    }
    ::close(in);
    if (error == 0) ::unlinkat(fromAt, from, 0);
    return error;
}

// rename() that never replaces: renameat2's RENAME_NOREPLACE, or, on a kernel, file
// system or C library without it, a second name for the file and the first one removed
// (link() refuses an existing name as well), or else a copy into a new file.
int RenameNoReplace(int fromAt, const char* from, int toAt, const char* to) {
    if (!noReplaceRenameMissing) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
        if (::renameat2(fromAt, from, toAt, to, RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
#endif
        if (::linkat(fromAt, from, toAt, to, 0) == 0) {
            ::unlinkat(fromAt, from, 0);
            return 0;
        }
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
    }
    return CopyToNewFile(fromAt, from, toAt, to);
}

// An existing target, as the name itself stands (O_PATH|O_NOFOLLOW): only a regular
// file gives a new target its standing. fd is -1 otherwise.
struct StandingFile {
    int fd = -1;
    struct stat status {};
    int aclGroupBits = -1;  // the owning group's own bits where an access ACL has them
};

// The access ACL as Linux stores it (system.posix_acl_access): a 4-byte version, then
// entries of a 2-byte tag, 2-byte permissions and 4-byte id, little-endian.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::uint16_t kAclUserObject = 0x01, kAclGroupObject = 0x04, kAclMask = 0x10, kAclOther = 0x20;
constexpr std::size_t kAclHeader = 4, kAclEntry = 8;

std::vector<std::uint8_t> AccessAcl(int fd) {
#ifdef __linux__
    // Most files have none, and most ACLs fit in 1 KiB: read onto the stack first, so
    // that a file without one costs no block.
    std::uint8_t first[1024];
    std::vector<std::uint8_t> acl;
    std::uint8_t* room = first;
    std::size_t size = sizeof first;
    for (;;) {
        // An O_PATH descriptor (EBADF) is read through its /proc name, which reaches that file.
        ssize_t got = ::fgetxattr(fd, kAccessAcl, room, size);
        if (got < 0 && errno == EBADF) got = ::getxattr(FdPath(fd).c_str(), kAccessAcl, room, size);
        if (got >= 0) {
            if (room == first) {
                acl.assign(first, first + got);
            } else {
                acl.resize(static_cast<std::size_t>(got));
            }
            if (acl.size() < kAclHeader || (acl.size() - kAclHeader) % kAclEntry != 0) acl.clear();
            return acl;
        }
        if (errno != ERANGE || size > (1u << 20)) return {};
        size *= 4;
        acl.resize(size);
        room = acl.data();
    }
#else
    (void)fd;
    return {};
#endif
}

StandingFile OpenStanding(const std::u16string& target, std::size_t linkFreeFrom) {
    StandingFile file;
#ifdef O_PATH
    if (target.empty() || !IsOpenable(target)) return file;
    LinkFreePath reached(target, linkFreeFrom);
    if (reached.error() != 0) return file;
    int fd = -1;
    reached.Retried([&] {
        fd = ::openat(reached.at(), reached.name(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        return fd >= 0 ? 0 : errno;
    });
    if (fd < 0) return file;
    if (::fstat(fd, &file.status) != 0 || !S_ISREG(file.status.st_mode)) {
        ::close(fd);
        return file;
    }
    file.fd = fd;
    const std::vector<std::uint8_t> acl = AccessAcl(fd);
    for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
        if ((acl[at] | acl[at + 1] << 8) == kAclGroupObject) file.aclGroupBits = (acl[at + 2] | acl[at + 3] << 8) & 7;
    }
#else
    (void)target, (void)linkFreeFrom;
#endif
    return file;
}

// Gives the new file `to` the access ACL of `from`, each of its classes no more open
// than `mode` (the owner's, the mask's or the group's without one, the others'). True
// when there was none to copy or it was copied.
bool CopyAccessAcl(int from, int to, mode_t mode) {
#ifdef __linux__
    std::vector<std::uint8_t> acl = AccessAcl(from);
    if (acl.empty()) return true;
    bool hasMask = false;
    for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
        hasMask = hasMask || (acl[at] | acl[at + 1] << 8) == kAclMask;
    }
    for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
        const int tag = acl[at] | acl[at + 1] << 8;
        int allowed = 7;
        if (tag == kAclUserObject) allowed = (mode >> 6) & 7;
        if (tag == kAclMask || (tag == kAclGroupObject && !hasMask)) allowed = (mode >> 3) & 7;
        if (tag == kAclOther) allowed = mode & 7;
        acl[at + 2] &= static_cast<std::uint8_t>(allowed);
        acl[at + 3] = 0;
    }
    return ::fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) == 0;
#else
    (void)from, (void)to, (void)mode;
    return true;
#endif
}

// A folder may give a new file more than this process asked: its own group (a
// set-group-ID folder) or an access ACL made from its default one, whose named users
// and groups get the group class. Neither was chosen for the source, so the group
// class is given no more than the source gives others. A group that is the source's or
// this process's own, and an ACL copied from the replaced target, are as chosen.
// `unchanged` is the file's status where nothing changed it since it was taken.
void LimitFolderGivenAccess(int fd, const SourceStanding& source, bool aclCopied, const struct stat* unchanged) {
    struct stat status {};
    if (unchanged != nullptr) {
        status = *unchanged;
    } else if (::fstat(fd, &status) != 0) {
        return;
    }
    const mode_t mode = status.st_mode & 0777;
    const mode_t limited = (mode & ~mode_t{070}) | (mode & (static_cast<mode_t>(source.permissions & 7) << 3));
    // A group class no wider than the source's others (the mask bounds every named
    // entry of an ACL) has nothing to take back: neither is looked at.
    if (limited == mode) return;
    const bool folderGroup =
        source.group >= 0 && static_cast<std::int64_t>(status.st_gid) != source.group && status.st_gid != ::getegid();
    const bool folderAcl = !aclCopied && !AccessAcl(fd).empty();
    if (folderGroup || folderAcl) (void)::fchmod(fd, limited);
}

}  // namespace

FileError FileError::NotRegularFile() { return FileError(kNotRegularFile); }
FileError FileError::EndedEarly() { return FileError(kEndedEarly); }

FileError::Kind FileError::kind() const {
    switch (code_) {
        case 0: return Kind::None;
        case EEXIST: return Kind::Exists;
        case ENOENT: return Kind::NotFound;
        case EACCES:
        case EPERM: return Kind::AccessDenied;
        case ENAMETOOLONG: return Kind::NameTooLong;
        default: return Kind::Other;
    }
}

std::u16string FileError::Reason() const {
    if (code_ == 0) return {};
    if (code_ == kNotRegularFile) return u"Not a regular file";
    if (code_ == kEndedEarly) return u"The file ended before its measured length (it shrank while read)";
    return Utf16FromLosslessUtf8(std::strerror(static_cast<int>(code_)));
}

namespace file_platform {

Transferred ReadSome(std::intptr_t handle, std::uint8_t* buffer, std::size_t length) {
    for (;;) {
        const ssize_t got = ::read(Descriptor(handle), buffer, length);
        if (got >= 0) return {static_cast<std::size_t>(got), {}};
        if (errno != EINTR) return {0, FileError(errno)};
    }
}

Transferred WriteSome(std::intptr_t handle, const std::uint8_t* bytes, std::size_t length) {
    for (;;) {
        const ssize_t put = ::write(Descriptor(handle), bytes, length);
        if (put >= 0) return {static_cast<std::size_t>(put), {}};
        if (errno != EINTR) return {0, FileError(errno)};
    }
}

FileError DiskFull() { return FileError(ENOSPC); }
FileError Stopped() { return FileError(EINTR); }

Created CreateNew(const std::u16string& path, std::size_t linkFreeFrom) {
    if (!IsOpenable(path)) return {-1, FileError(ENOENT)};
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL;
#ifdef QANDOR_HAS_OPENAT2
    if (const std::optional<OpenResult> opened = LinkFreePath::OpenInOneCall(path, linkFreeFrom, kFlags)) {
        return {opened->fd, opened->error};
    }
#endif
    const OpenResult opened = OpenRetrying(LinkFreePath(path, linkFreeFrom), kFlags);
    return {opened.fd, opened.error};
}

std::size_t NameStart(const std::u16string& path) { return path.rfind(u'/') + 1; }  // 0 without a slash

bool NameFits(const std::u16string& name) { return NativeBytes(name).size() <= 255; }

std::optional<FileIdentity> TakeOverStanding(std::intptr_t handle, const std::u16string& target,
                                             const SourceStanding& source, std::size_t linkFreeFrom) {
    const int fd = Descriptor(handle);
    struct stat created {};
    if (::fstat(fd, &created) != 0) return std::nullopt;
    // What stands at the name, the name itself: a link to another file gives nothing.
    const StandingFile existing = OpenStanding(target, linkFreeFrom);
    const bool replaces = existing.fd >= 0;
    mode_t mode = (replaces ? existing.status.st_mode : created.st_mode) & 0777 & source.permissions;
    if (replaces) {
        // The owner first: a change of owner may clear permission bits. Only a privileged
        // process may give a file away, and it gives it only to whom the source belongs.
        const bool sameOwner = source.owner == static_cast<std::int64_t>(existing.status.st_uid);
        const bool sameGroup = source.group == static_cast<std::int64_t>(existing.status.st_gid);
        if (sameOwner || sameGroup) {
            const uid_t owner = sameOwner ? existing.status.st_uid : static_cast<uid_t>(-1);
            const gid_t group = sameGroup ? existing.status.st_gid : static_cast<gid_t>(-1);
            if (::fchown(fd, owner, group) != 0 && sameGroup) (void)::fchown(fd, static_cast<uid_t>(-1), group);
        }
    }
    const bool modeChanged = mode != (created.st_mode & 07777);
    if (modeChanged) (void)::fchmod(fd, mode);
    const bool oldAcl = replaces && !AccessAcl(existing.fd).empty();
    const bool aclCopied = oldAcl && CopyAccessAcl(existing.fd, fd, mode);
    if (oldAcl && !aclCopied) {
        // The ACL could not be copied: the stricter standing is kept, whose group bits
        // are what the file's own group had, not the mask.
        const int groupBits = existing.aclGroupBits;
        if (groupBits >= 0) (void)::fchmod(fd, (mode & ~mode_t{070}) | (mode & (static_cast<mode_t>(groupBits) << 3)));
    }
    if (replaces) ::close(existing.fd);
    // A file that nothing above touched still stands as made.
    LimitFolderGivenAccess(fd, source, aclCopied, replaces || modeChanged ? nullptr : &created);
    return IdentityOf(created);
}

}  // namespace file_platform

Opened<SourceFile> SourceFile::Open(const std::u16string& path, SourceLink link, std::size_t linkFreeFrom) {
    if (!IsOpenable(path)) return FileError(ENOENT);
    LinkFreePath reached(path, linkFreeFrom);
    if (reached.error() != 0) return FileError(reached.error());
    const int noFollow = link == SourceLink::Refuse ? O_NOFOLLOW : 0;
    // What the name stands for is looked at before anything is opened. A name that may
    // be a link is looked at through an O_PATH descriptor (which opens nothing) and the
    // file opened through its /proc name, which leads nowhere else. A name that must
    // not be a link is looked at with lstat and opened with O_NOFOLLOW: no link can
    // then lead elsewhere, and what else may be put in its place meanwhile (a FIFO)
    // opens without blocking and is refused below as not the same file.
    struct stat status {};
    int looked = -1;
#ifdef O_PATH
    if (link == SourceLink::Follow) {
        OpenResult opened;
        const int notOpened = reached.Retried([&] {
            opened = OpenRetrying(reached, O_PATH);
            return opened.fd >= 0 ? 0 : static_cast<int>(opened.error.code());
        });
        if (notOpened != 0) return FileError(notOpened);
        looked = opened.fd;
        if (::fstat(looked, &status) != 0) {
            const int error = errno;
            ::close(looked);
            return FileError(error);
        }
    }
#endif
    if (looked < 0) {
        const int error = reached.Retried([&] {
            return ::fstatat(reached.at(), reached.name(), &status, noFollow ? AT_SYMLINK_NOFOLLOW : 0) == 0 ? 0
                                                                                                             : errno;
        });
        if (error != 0) return FileError(error);
    }
    FileError refused;
    if (S_ISLNK(status.st_mode))
        refused = FileError(ELOOP);
    else if (S_ISDIR(status.st_mode))
        refused = FileError(EISDIR);
    else if (!S_ISREG(status.st_mode))
        refused = FileError::NotRegularFile();
    if (refused.failed()) {
        if (looked >= 0) ::close(looked);
        return refused;
    }
    OpenResult opened;
    bool byName = looked < 0;
    if (looked >= 0) {
        do {
            opened.fd = ::open(FdPath(looked).c_str(), O_RDONLY | O_CLOEXEC);
        } while (opened.fd < 0 && errno == EINTR);
        // Without /proc the name is opened again, and must still be the same file.
        byName = opened.fd < 0 && errno == ENOENT;
        if (opened.fd < 0 && !byName) opened.error = FileError(errno);
        ::close(looked);
    }
    if (byName) opened = OpenRetrying(reached, O_RDONLY | O_NONBLOCK | noFollow);
    if (opened.fd < 0) return opened.error;
    struct stat openedStatus = status;
    if ((byName && ::fstat(opened.fd, &openedStatus) != 0) || !S_ISREG(openedStatus.st_mode) ||
        !(IdentityOf(openedStatus) == IdentityOf(status))) {
        ::close(opened.fd);
        return FileError::NotRegularFile();
    }
    const SourceStanding standing{static_cast<std::uint32_t>(openedStatus.st_mode & 0777),
                                  static_cast<std::int64_t>(openedStatus.st_uid),
                                  static_cast<std::int64_t>(openedStatus.st_gid)};
    return SourceFile(opened.fd, IdentityOf(openedStatus), standing, static_cast<std::int64_t>(openedStatus.st_size));
}

std::int64_t SourceFile::MeasureLength() {
    if (openedLength_ > 0) return openedLength_;
    const off_t end = ::lseek(Descriptor(handle_), 0, SEEK_END);
    if (end < 0) return -1;
    ::lseek(Descriptor(handle_), 0, SEEK_SET);
    return end;
}

void SourceFile::Close() {
    if (handle_ != kClosedHandle) ::close(Descriptor(handle_));
    handle_ = kClosedHandle;
}

Opened<TargetFile> TargetFile::Open(const std::u16string& path) {
    const OpenResult opened = OpenRetrying(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (opened.fd < 0) return opened.error;
    return TargetFile(opened.fd, true);
}

TargetFile TargetFile::StandardOutput() { return TargetFile(STDOUT_FILENO, false); }

bool TargetFile::Flush() {
    if (error_.failed()) return false;
    if (::fsync(Descriptor(handle_)) == 0) return true;
    return Fail(FileError(errno));
}

void TargetFile::StartWriteOut() {
#ifdef __linux__
    // A small file is written out by the group's flush as soon as it would be by this.
    constexpr std::uint64_t kWorthStarting = std::uint64_t{256} << 10;
    if (!error_.failed() && written_ >= kWorthStarting) {
        (void)::sync_file_range(Descriptor(handle_), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#endif
}

bool TargetFile::Close() {
    if (handle_ == kClosedHandle) return !error_.failed();
    const int result = owned_ ? ::close(Descriptor(handle_)) : 0;
    handle_ = kClosedHandle;
    if (result != 0) return Fail(FileError(errno));
    return !error_.failed();
}

std::optional<FileIdentity> IdentityOfExistingFile(const std::u16string& path) {
    struct stat status {};
    if (!IsOpenable(path) || ::stat(NativeBytes(path).c_str(), &status) != 0) return std::nullopt;
    return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfStandardOutput() {
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return IdentityOf(status);
}

std::optional<ExistingFile> InspectExistingFile(const std::u16string& path) {
    struct stat status {};
    if (!IsOpenable(path) || ::stat(NativeBytes(path).c_str(), &status) != 0) return std::nullopt;
    return ExistingFile{IdentityOf(status), S_ISREG(status.st_mode)};
}

bool NameExists(const std::u16string& path) {
    struct stat status {};
    return IsOpenable(path) && ::lstat(NativeBytes(path).c_str(), &status) == 0;
}

FileError ReplaceWith(const std::u16string& from, const std::u16string& to, Replace replace, FolderFlush folderFlush,
                      std::size_t linkFreeFrom) {
    if (!IsOpenable(to)) return FileError(ENOENT);
    // The new file stands beside its target: one folder, reached once for both names.
    LinkFreePath toReached(to, linkFreeFrom);
    if (toReached.error() != 0) return FileError(toReached.error());
    const bool beside = std::u16string_view(from).substr(0, from.rfind(u'/') + 1) ==
                        std::u16string_view(to).substr(0, to.rfind(u'/') + 1);
    const std::string fromPath = beside ? toReached.Beside(from) : NativeBytes(from);
    LinkFreePath fromReached(beside ? u"" : from, linkFreeFrom);
    if (fromReached.error() != 0) return FileError(fromReached.error());
    const auto rename = [&] {
        const int fromAt = beside ? toReached.at() : fromReached.at();
        const char* const fromBytes = beside ? fromPath.c_str() : fromReached.name();
        const int toAt = toReached.at();
        const char* const toBytes = toReached.name();
        return replace == Replace::Existing ? (::renameat(fromAt, fromBytes, toAt, toBytes) == 0 ? 0 : errno)
                                            : RenameNoReplace(fromAt, fromBytes, toAt, toBytes);
    };
    const int error = toReached.Retried([&] { return fromReached.Retried(rename); });
    if (error != 0) return FileError(error);
    if (folderFlush == FolderFlush::Now) SyncFolderOf(to);
    return {};
}

void FlushFolders(const std::vector<std::u16string>& paths) {
    std::set<std::string> folders;
    for (const std::u16string& path : paths) {
        if (IsOpenable(path)) folders.insert(FolderOf(path));
    }
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
}

bool FileSystemsCanBeFlushed() {
#ifdef __linux__
    return true;
#else
    return false;
#endif
}

FileError FlushFileSystemsOf(const std::vector<std::u16string>& paths) {
#ifdef __linux__
    // One folder of each file system: syncfs writes out every file of it and waits. A
    // new file stands in its target's folder: each folder is looked at once.
    std::set<std::string> folders;
    for (const std::u16string& path : paths) {
        if (!IsOpenable(path)) return FileError(ENOENT);
        folders.insert(FolderOf(path));
    }
    std::map<dev_t, std::string> fileSystems;
    for (const std::string& folder : folders) {
        struct stat status {};
        if (::stat(folder.c_str(), &status) != 0) return FileError(errno);
        fileSystems.emplace(status.st_dev, folder);
    }
    for (const auto& [device, folder] : fileSystems) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return FileError(errno);
        const int result = ::syncfs(fd);
        const int error = errno;
        ::close(fd);
        if (result != 0) return FileError(error);
    }
#else
    for (const std::u16string& path : paths) {
        const int fd = IsOpenable(path) ? ::open(NativeBytes(path).c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0) return FileError(errno);
        const int result = ::fsync(fd);
        const int error = errno;
        ::close(fd);
        if (result != 0) return FileError(error);
    }
#endif
    return {};
}

void RemoveFile(const std::u16string& path) {
    if (!path.empty()) ::unlink(NativeBytes(path).c_str());
}

void PretendNoReplaceRenamesAreMissing(bool missing) { noReplaceRenameMissing = missing; }

void HoldWalkRoots(bool hold) { Roots().Hold(hold); }

}  // namespace qandor
