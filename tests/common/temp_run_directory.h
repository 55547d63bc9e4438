#pragma once

// A fresh run directory per test, with helpers to put and read raw file bytes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace keppora::testing {

class TempRunDirectory {
  public:
    TempRunDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "keppora-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempRunDirectory() { std::filesystem::remove_all(path_); }
    TempRunDirectory(const TempRunDirectory&) = delete;
    TempRunDirectory& operator=(const TempRunDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    void Put(const std::string& name, const std::string& bytes) const {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
    std::string Read(const std::string& name) const {
        std::ifstream in(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::string path_;
};

}  // namespace keppora::testing
