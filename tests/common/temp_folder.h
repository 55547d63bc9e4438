#pragma once

// A fresh folder under the system's temporary folder for one test, removed with everything in it
// afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system_files.h"

namespace keppora::testing {

class TempFolder {
  public:
    TempFolder() {
        std::random_device random;
        std::error_code error;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            const std::filesystem::path made =
                temporary / ("keppora-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(made, error)) {
                path_ = Utf8Path(made);
            }
        }
        EXPECT_FALSE(path_.empty()) << "no temporary folder";
    }
    ~TempFolder() {
        if (!path_.empty()) {
            RemoveFolderTree(path_);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file in the folder, as the program's own Folder::PathOf gives it.
    std::string File(std::string_view name) const { return JoinPath(path_, name); }

    // Names of everything in the folder, sorted.
    std::vector<std::string> Entries() const {
        Result<std::vector<std::string>> names = NamesIn(path_);
        EXPECT_TRUE(names.ok()) << path_;
        std::vector<std::string> sorted = names.ok() ? *names : std::vector<std::string>();
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

  private:
    std::string path_;
};

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(FsPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The permission bits of a file or folder (on Windows 0666, or 0444 when read-only).
inline unsigned ModeOf(const std::string& path) {
    system_files::Info info;
    EXPECT_TRUE(system_files::InfoAt(system_files::kNoFolder, path, true, info)) << path;
    return info.mode;
}

// Runs a writer that takes a file open for writing on a new file at `path`, and closes it.
template <typename Write>
auto WrittenTo(const std::string& path, Write write) {
    const FileHandle file = system_files::Open(
        system_files::kNoFolder, path,
        {system_files::Access::ReadWrite, system_files::Create::IfMissing, 0600});
    EXPECT_NE(file, kNoFile) << path;
    system_files::Truncate(file, 0);
    auto written = write(file);
    system_files::Close(file);
    return written;
}

}  // namespace keppora::testing
