// A fresh folder for one test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
// The names of the entries directly in `folder`, sorted.
std::vector<std::string> FileNames(const std::filesystem::path& folder);

// A path as the job takes it: UTF-16, the wide native form on Windows, lossless UTF-8
// bytes read as UTF-16 elsewhere.
std::u16string JobPath(const std::filesystem::path& path);
