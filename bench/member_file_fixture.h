#pragma once

// Generated member files of a given number of cards, each alone in its own run directory, for
// the benchmarks.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "store/folder/store_paths.h"

namespace keppora::bench {

constexpr int kFirstCard = 8880000;

inline std::string Gbk(std::string_view utf8) {
    return EncodeGbk(utf8).bytes;
}

// A folder for the generated files, removed when the program ends.
class BenchFolder {
  public:
    BenchFolder() {
        char pattern[] = "/tmp/keppora-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

inline const BenchFolder& Folder() {
    static const BenchFolder folder;
    return folder;
}

// The bytes of a member file with this many cards: GBK names and phones, CR LF, the
// administrator's section first as a shop's file has it.
inline std::string MemberFileBytes(int cards) {
    static const std::string_view kSurnames[] = {"王", "李", "张", "刘", "陈",
                                                 "杨", "黄", "赵", "吴", "周"};
    static const std::string_view kGiven[] = {"伟", "芳", "娜", "秀英", "敏", "静", "丽",
                                              "强", "磊", "军", "洋",   "勇", "艳", "杰",
                                              "娟", "涛", "明", "超",   "霞", "平"};
    const std::string name = Gbk("姓名");
    const std::string phone = Gbk("手机");
    const std::string points = Gbk("积分");
    std::string bytes = "[999999]\r\n" + Gbk("密码") + "=8888\r\n";
    bytes.reserve(static_cast<std::size_t>(cards) * 60);
    for (int i = 0; i < cards; ++i) {
        // Appended piece by piece: GCC 12 warns falsely on "[" + std::string temporaries.
        bytes.append("[").append(std::to_string(kFirstCard + i)).append("]\r\n");
        bytes.append(name).append("=").append(Gbk(kSurnames[i % 10]));
        bytes.append(Gbk(kGiven[(i / 10) % 20])).append("\r\n");
        bytes.append(phone).append("=138");
        bytes.append(std::to_string(10000000 + i * 7 % 90000000)).append("\r\n");
        bytes.append(points).append("=").append(std::to_string(i * 37 % 5000)).append("\r\n");
    }
    return bytes;
}

inline void WriteFileOrExit(const std::string& path, std::string_view bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// One run directory per size, its vip.ini made on first use.
inline const StorePaths& RunDirectoryWith(int cards) {
    static std::map<int, StorePaths> made;
    auto [it, added] = made.try_emplace(cards);
    if (added) {
        const std::string folder = Folder().path() + "/" + std::to_string(cards);
        std::filesystem::create_directory(folder);
        it->second = MakeStorePaths(folder);
        WriteFileOrExit(it->second.iniPath, MemberFileBytes(cards));
    }
    return it->second;
}

inline const std::string& MemberFilePath(int cards) {
    return RunDirectoryWith(cards).iniPath;
}

inline std::string CardNearTheEnd(int cards) {
    return std::to_string(kFirstCard + cards - 10);
}

}  // namespace keppora::bench
