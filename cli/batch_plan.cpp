#include "batch_plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "native_path.h"
#include "qandor/lossless_utf8.h"
#include "texts.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace qandor;

namespace fs = std::filesystem;

namespace {

// Touches A to Z only: other letters keep their case, so names that differ in the case of a
// non-ASCII letter stay different.
char16_t LowerAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

// Outside Windows a backslash is an ordinary character of a file name and must not split it.
bool IsSeparator(char16_t unit) {
#ifdef _WIN32
    return unit == u'/' || unit == u'\\';
#else
    return unit == u'/';
#endif
}

// The path with the last extension of its file name replaced, spelled as given.
std::u16string WithTargetName(std::u16string_view path, std::u16string_view extension) {
    // Only the part after the last separator is searched for an extension: "a.b/c" becomes
    // "a.b/c.txt", not "a.txt".
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path[nameStart - 1])) --nameStart;
    std::u16string target(path.substr(0, nameStart));
    target += TargetName(path.substr(nameStart), extension);
    return target;
}

// What the planning of one batch looks up once: the current folder, and the identity
// of each folder a key is made from (a folder of a thousand documents is looked at once).
struct PlanCache {
    fs::path currentFolder = [] {
        std::error_code error;
        return fs::current_path(error);
    }();
    std::map<fs::path::string_type, std::optional<FileIdentity>> folders;
    std::map<std::u16string, std::u16string> keyPrefixes;  // FileKey's, by folder as spelled

    std::optional<FileIdentity> FolderIdentity(const fs::path& folder) {
        const auto [at, added] = folders.try_emplace(folder.native());
        if (added) at->second = IdentityOfExistingFile(PathText(folder));
        return at->second;
    }
};

// The path made absolute. A ".." after a link to a folder leads out of the folder the
// link leads to, not back to the link's own: such a path has its existing part
// resolved as the system resolves it before it is made normal.
fs::path AbsolutePath(const std::u16string& text, const PlanCache& cache) {
    std::error_code error;
#ifdef _WIN32
    fs::path path = fs::absolute(NativePath(text), error);
#else
    fs::path path = NativePath(text);
    if (path.is_relative()) path = cache.currentFolder / path;
#endif
    // A ".." component, found in the text (walking the components would allocate).
    const fs::path::string_type& spelled = path.native();
    const auto separator = [&](std::size_t at) {
        return spelled[at] == fs::path::value_type('/') || spelled[at] == fs::path::preferred_separator;
    };
    bool parentStep = false;
    for (std::size_t at = 0; at + 1 < spelled.size() && !parentStep; ++at) {
        parentStep = spelled[at] == fs::path::value_type('.') && spelled[at + 1] == fs::path::value_type('.') &&
                     (at == 0 || separator(at - 1)) && (at + 2 == spelled.size() || separator(at + 2));
    }
    if (parentStep) {
        fs::path resolved = fs::weakly_canonical(path, error);
        if (!error) path = std::move(resolved);
    }
    return path;
}

// What two paths are compared by: absolute and lexically normal, and on Windows
// without regard to letter case.
std::u16string PathKey(const std::u16string& text, const PlanCache& cache) {
    fs::path path = AbsolutePath(text, cache);
    std::u16string key = PathText(path.lexically_normal());
#ifdef _WIN32
    std::transform(key.begin(), key.end(), key.begin(), LowerAscii);
#endif
    return key;
}

// What a target or a source is compared by: the identity of the deepest folder above it
// that exists and the path below that folder, so that no link to a folder makes one
// file two; the path key where no folder above it exists.
std::u16string FullFileKey(const std::u16string& text, PlanCache& cache) {
    const fs::path path = AbsolutePath(text, cache).lexically_normal();
    fs::path below = path.filename();
    for (fs::path folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (const std::optional<FileIdentity> identity = cache.FolderIdentity(folder)) {
            std::u16string key = PathText(below);
#ifdef _WIN32
            std::transform(key.begin(), key.end(), key.begin(), LowerAscii);
#endif
            const std::string where = std::to_string(identity->device) + ":" + std::to_string(identity->index) + "/";
            return std::u16string(where.begin(), where.end()) + key;
        }
        if (folder == folder.parent_path()) break;
        below = folder.filename() / below;
    }
    return PathKey(text, cache);
}

// FullFileKey, made once for each folder as spelled: the files of one folder share all
// of their key but their name.
std::u16string FileKey(const std::u16string& text, PlanCache& cache) {
#ifdef _WIN32
    const std::size_t cut = text.find_last_of(u"/\\:");
#else
    const std::size_t cut = text.rfind(u'/');
#endif
    std::u16string name = cut == std::u16string::npos ? text : text.substr(cut + 1);
    if (name.empty() || name == u"." || name == u"..") return FullFileKey(text, cache);
#ifdef _WIN32
    std::transform(name.begin(), name.end(), name.begin(), LowerAscii);
#endif
    const std::u16string folder = cut == std::u16string::npos ? std::u16string() : text.substr(0, cut + 1);
    if (const auto known = cache.keyPrefixes.find(folder); known != cache.keyPrefixes.end())
        return known->second + name;
    std::u16string key = FullFileKey(text, cache);
    if (key.ends_with(name)) cache.keyPrefixes.emplace(folder, key.substr(0, key.size() - name.size()));
    return key;
}

#ifdef _WIN32
// The form a folder is read in. A path that reaches MAX_PATH (260) cannot be read as it
// is: its "\\?\" form, which has no such limit, is read instead. Shorter paths are read
// as given.
fs::path ReadableFolder(const fs::path& folder) {
    constexpr std::size_t kLongPath = 248;  // the longest folder that CreateDirectoryW takes
    if (folder.native().size() < kLongPath && !folder.is_relative()) return folder;
    std::error_code error;
    const std::wstring absolute = fs::absolute(folder, error).lexically_normal().make_preferred().native();
    if (error || absolute.size() < kLongPath || absolute.starts_with(L"\\\\?\\")) return folder;
    if (absolute.starts_with(L"\\\\")) return fs::path(L"\\\\?\\UNC\\" + absolute.substr(2));
    return fs::path(L"\\\\?\\" + absolute);
}
#endif

// One entry of a folder, as it is itself (a link not followed): a link, a folder, or a
// file of any other kind (regular); or why it could not be looked at.
struct FolderEntry {
    fs::path name;
    fs::file_status status;
    bool linkToFolder = false;
    std::error_code error;
    // A document's identity (links followed), looked at in the folder as it was read,
    // where it could be (POSIX); otherwise it is looked at by its path when planned.
    std::optional<FileIdentity> identity;
};

// The entries of a folder, in no order. On Windows a folder whose path reaches MAX_PATH
// is read in its "\\?\" form with FindFirstFileExW, which std::filesystem does not
// read rightly.
std::vector<FolderEntry> ReadFolder(const fs::path& folder, StopToken stop, std::error_code& error) {
    std::vector<FolderEntry> entries;
#ifdef _WIN32
    const fs::path readable = ReadableFolder(folder);
    if (readable.native() != folder.native()) {
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileExW((readable.native() + L"\\*").c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
            return entries;
        }
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const fs::file_type type = link        ? fs::file_type::symlink
                                       : directory ? fs::file_type::directory
                                                   : fs::file_type::regular;
            entries.push_back({fs::path(name), fs::file_status(type), link && directory, {}});
        } while (!stop.requested() && FindNextFileW(search, &found));
        FindClose(search);
        return entries;
    }
#endif
#ifndef _WIN32
    // Read with readdir, each entry looked at relative to the open folder: a name is
    // then one step to look up, not the whole path again.
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        error = std::error_code(errno, std::generic_category());
        return entries;
    }
    const int at = ::dirfd(listing);
    while (!stop.requested()) {
        errno = 0;
        const dirent* const found = ::readdir(listing);
        if (found == nullptr) {
            if (errno != 0) error = std::error_code(errno, std::generic_category());
            break;
        }
        const char* const name = found->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        FolderEntry entry{fs::path(name), {}, false, {}, std::nullopt};
        // The type the folder told (d_type) where it told one: no look at each entry.
        unsigned char type = found->d_type;
        struct stat status {};
        if (type == DT_UNKNOWN) {
            if (::fstatat(at, name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
                type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
            } else {
                entry.error = std::error_code(errno, std::generic_category());
            }
        }
        const bool link = !entry.error && type == DT_LNK;
        const bool folderOrLinkToOne =
            !entry.error &&
            (type == DT_DIR || (link && ::fstatat(at, name, &status, 0) == 0 && S_ISDIR(status.st_mode)));
        entry.status = fs::file_status(link                ? fs::file_type::symlink
                                       : folderOrLinkToOne ? fs::file_type::directory
                                                           : fs::file_type::regular);
        entry.linkToFolder = link && folderOrLinkToOne;
        if (!entry.error && !link && !folderOrLinkToOne && HasWpsExtension(PathText(entry.name)) &&
            ::fstatat(at, name, &status, 0) == 0) {
            entry.identity =
                FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(listing);
#else
    for (fs::directory_iterator it(folder, error), end; !error && it != end && !stop.requested(); it.increment(error)) {
        // The type the folder told (d_type) where it told one: no look at each entry.
        FolderEntry entry{it->path().filename(), {}, false, {}};
        const bool link = it->is_symlink(entry.error);
        std::error_code ignored;
        const bool folderOrLinkToOne = !entry.error && it->is_directory(ignored);
        entry.status = fs::file_status(link                ? fs::file_type::symlink
                                       : folderOrLinkToOne ? fs::file_type::directory
                                                           : fs::file_type::regular);
        entry.linkToFolder = link && folderOrLinkToOne;
        entries.push_back(std::move(entry));
    }
#endif
    return entries;
}

class Planner {
public:
    Planner(const std::optional<std::u16string>& outFolder, std::u16string extension, StopToken stop)
        : outFolder_(outFolder), extension_(std::move(extension)), stop_(stop) {}

    void AddPath(const std::u16string& path) {
        if (stop_.requested()) return;
        std::error_code error;
        const fs::path native = NativePath(path);
        if (!path.empty() && fs::is_directory(native, error)) {
            walkRoot_ = PathText(native).size();
            Walk(native, fs::path());
            return;
        }
        // Anything else is a file; one that cannot be read fails when it is opened.
        std::u16string target;
        if (outFolder_) {
            target =
                PathText(NativePath(*outFolder_) / NativePath(TargetName(PathText(native.filename()), extension_)));
        } else {
            target = WithTargetName(path, extension_);
        }
        files_.push_back({path, std::move(target), {}, {}, {}, false});
    }

    std::vector<PlannedFile> Finish() {
        if (stop_.requested()) return {};
        DropRepeatedSources();
        std::unordered_set<std::u16string> sources;
        for (const PlannedFile& file : files_) {
            if (stop_.requested()) return {};
            if (!file.target.empty() && file.skipped.empty()) sources.insert(FileKey(file.source, cache_));
        }
        std::unordered_map<std::u16string, std::u16string> targets;  // key -> first source
        for (PlannedFile& file : files_) {
            if (stop_.requested()) return {};
            if (!file.problem.empty() || !file.skipped.empty()) continue;
            const std::u16string key = FileKey(file.target, cache_);
            if (const auto earlier = targets.find(key); earlier != targets.end()) {
                file.problem =
                    std::u16string(texts::kSameTargetAs) + earlier->second + std::u16string(texts::kNotWrittenTwice);
            } else if (sources.contains(key) && key != FileKey(file.source, cache_)) {
                file.problem = u"the target is another source of this batch: not overwritten";
            } else {
                targets.emplace(key, file.source);
            }
        }
        return std::move(files_);
    }

private:
    // A file reached again by another spelling of its own path (a link to a folder, the
    // same path twice) is dropped silently; one reached by another name of its own (a
    // hard link) is skipped, and said so, as the other name is not extracted.
    void DropRepeatedSources() {
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> identities;  // -> index in kept
        std::set<std::u16string> missing;                                           // keys of sources that do not exist
        std::vector<PlannedFile> kept;
        for (PlannedFile& file : files_) {
            if (stop_.requested()) return;
            if (!file.target.empty() && file.skipped.empty()) {
                // A walk looked at its documents as it read their folder.
                if (!file.sourceIdentity) file.sourceIdentity = IdentityOfExistingFile(file.source);
                if (file.sourceIdentity) {
                    const FileIdentity& identity = *file.sourceIdentity;
                    const auto [first, added] =
                        identities.emplace(std::pair{identity.device, identity.index}, kept.size());
                    if (!added) {
                        const std::u16string& earlier = kept[first->second].source;
                        if (CanonicalKey(earlier) == CanonicalKey(file.source)) continue;
                        file.skipped =
                            std::u16string(texts::kSameFileAs) + earlier + std::u16string(texts::kExtractedOnce);
                        file.sourceIdentity.reset();
                    }
                } else if (!missing.insert(PathKey(file.source, cache_)).second) {
                    continue;
                }
            }
            kept.push_back(std::move(file));
        }
        files_ = std::move(kept);
    }

    // The path with every link above and at it resolved: two spellings of one name.
    std::u16string CanonicalKey(const std::u16string& text) const {
        std::error_code error;
        const fs::path canonical = fs::weakly_canonical(NativePath(text), error);
        return error ? PathKey(text, cache_) : PathKey(PathText(canonical), cache_);
    }

    // `relative` is the folder's path below the folder PATH the walk started from.
    void Walk(const fs::path& folder, const fs::path& relative) {
        std::error_code error;
        std::vector<FolderEntry> entries = ReadFolder(folder, stop_, error);
        if (stop_.requested()) return;
        if (error) {
            files_.push_back({PathText(folder), {}, u"cannot read the folder: " + Message(error), {}, {}, false});
            return;
        }
        std::sort(entries.begin(), entries.end(),
                  [](const FolderEntry& a, const FolderEntry& b) { return a.name.native() < b.name.native(); });
        std::vector<std::size_t> here;  // the files of this folder, in files_
#ifndef _WIN32
        // PathText(folder / name), joined as `/` joins them on POSIX: a separator unless
        // the folder's path is empty or ends in one.
        std::u16string folderText = PathText(folder);
        if (!folderText.empty() && folderText.back() != u'/') folderText += u'/';
#endif
        for (const FolderEntry& entry : entries) {
            if (stop_.requested()) return;
            const fs::path& name = entry.name;
            const fs::file_status& status = entry.status;
            if (entry.error) {
                // Told, not passed over without a word.
                files_.push_back({PathText(folder / name), {}, u"cannot read: " + Message(entry.error), {}, {}, false});
                continue;
            }
            // Links to folders are not followed: they could lead round in a circle.
            if (fs::is_directory(status) || entry.linkToFolder) {
                if (!entry.linkToFolder) Walk(folder / name, relative / name);
                continue;
            }
            const std::u16string nameText = PathText(name);
            if (!HasWpsExtension(nameText)) continue;
                // Spelled from the folder as given, not from the form it was read in.
#ifndef _WIN32
            const std::u16string source = folderText + nameText;
#else
            const std::u16string source = PathText(folder / name);
#endif
            std::u16string target;
            if (outFolder_) {
                target = PathText(NativePath(*outFolder_) / relative / NativePath(TargetName(nameText, extension_)));
            } else {
                target = WithTargetName(source, extension_);
            }
            // A link may lead to any file the batch's user can read, into a target that
            // others of the walked folder read: it is not followed.
            const bool link = fs::is_symlink(status);
            here.push_back(files_.size());
            files_.push_back(
                {source, std::move(target), {}, link ? std::u16string(texts::kLinkNotFollowed) : u"", {}, true});
            files_.back().sourceLinkFreeFrom = walkRoot_;
            if (!link) files_.back().sourceIdentity = entry.identity;
            files_.back().targetLinkFreeFrom = outFolder_ ? PathText(NativePath(*outFolder_)).size() : walkRoot_;
        }
        if (!outFolder_) MarkUnlistedTargets(entries, here);
    }

    // Sets targetUnlisted for the files of one folder (`here`), each target beside its
    // source in the folder that `entries` lists.
    void MarkUnlistedTargets(const std::vector<FolderEntry>& entries, const std::vector<std::size_t>& here) {
        std::set<std::u16string> listed;
        for (const FolderEntry& entry : entries) {
            std::optional<std::u16string> name = FoldedAscii(PathText(entry.name));
            if (!name) return;
            listed.insert(std::move(*name));
        }
        std::map<std::u16string, int> targets;  // folded name -> targets of the folder with it
        std::vector<std::optional<std::u16string>> names;
        for (const std::size_t i : here) {
            const std::u16string& target = files_[i].target;
            std::size_t nameStart = target.size();
            while (nameStart > 0 && !IsSeparator(target[nameStart - 1])) --nameStart;
            names.push_back(FoldedAscii(target.substr(nameStart)));
            if (names.back()) ++targets[*names.back()];
        }
        for (std::size_t k = 0; k < here.size(); ++k) {
            files_[here[k]].targetUnlisted = names[k] && !listed.contains(*names[k]) && targets[*names[k]] == 1;
        }
    }

    // The name with ASCII letters in lower case; none where it holds a unit that is not ASCII.
    static std::optional<std::u16string> FoldedAscii(std::u16string name) {
        for (char16_t& unit : name) {
            if (unit >= 0x80) return std::nullopt;
            if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
        return name;
    }

    static std::u16string Message(const std::error_code& error) { return Utf16FromLosslessUtf8(error.message()); }

    const std::optional<std::u16string>& outFolder_;
    const std::u16string extension_;  // with its dot
    const StopToken stop_;
    std::size_t walkRoot_ = 0;  // the length of the folder PATH being walked, as spelt
    PlanCache cache_;
    std::vector<PlannedFile> files_;
};

}  // namespace

std::u16string TargetName(std::u16string_view fileName, std::u16string_view extension) {
    const std::size_t dot = fileName.rfind(u'.');
    // The last dot counts alone: "a.b.wps" gives "a.b.txt", and "name." gives "name.txt".
    const bool hasExtension = dot != std::u16string_view::npos && dot > 0;
    std::u16string name(hasExtension ? fileName.substr(0, dot) : fileName);
    name += extension;
    return name;
}

bool HasWpsExtension(std::u16string_view fileName) {
    constexpr std::u16string_view kExtension = u".wps";
    // Must precede the subtraction below, which would wrap around for a shorter name.
    if (fileName.size() < kExtension.size()) return false;
    const std::u16string_view tail = fileName.substr(fileName.size() - kExtension.size());
    return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                      [](char16_t a, char16_t b) { return LowerAscii(a) == b; });
}

std::vector<PlannedFile> PlanBatch(const std::vector<std::u16string>& paths,
                                   const std::optional<std::u16string>& outFolder, TargetKind kind, StopToken stop) {
    std::u16string extension = u".";
    for (const char letter : TargetExtension(kind)) extension += static_cast<char16_t>(letter);
    Planner planner(outFolder, std::move(extension), stop);
    for (const std::u16string& path : paths) planner.AddPath(path);
    return planner.Finish();
}
