/*
 * Path helpers that take and return UTF-8 std::string paths, built on system_files and
 * std::filesystem: conversion to std::filesystem::path and back, making folders, tests of what is
 * at a path, renaming, removal, listing, permission bits, and a trial write. Most calls pass
 * sf::kNoFolder, so a path resolves as given. CheckFolderWritable opens the folder instead and
 * works relative to it. Failures come back as Status text built from errno or a std::error_code.
 */
#include "platform/folders.h"

#include <cerrno>

#include "platform/files.h"
#include "platform/system_error.h"
#include "platform/system_files.h"
#include "platform/temporary_files.h"

namespace keppora {

namespace sf = system_files;

// The bytes are copied as char8_t, so the path is read as UTF-8 rather than in a code page.
std::filesystem::path FsPath(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

Status MakeOwnFolder(const std::string& path, std::string_view failing) {
    // An EEXIST failure counts as success and leaves whatever is already there untouched.
    if (sf::MakeFolder(path, true) || errno == EEXIST) {
        return Status::Ok();
    }
    return Status::Fail(std::string(failing) + path + "：" + SystemErrorText(errno));
}

Status MakeParentFolders(const std::string& path, std::string_view failing) {
    std::error_code error;
    const std::filesystem::path parent = FsPath(path).parent_path();
    // A bare name such as "a.txt" has an empty parent, so nothing is made; for "x/y/a.txt", x and
    // x/y are made.
    if (parent.empty()) {
        return Status::Ok();
    }
    // The error_code overload reports failure in `error` rather than by throwing.
    std::filesystem::create_directories(parent, error);
    if (error) {
        return Status::Fail(std::string(failing) + path + "：" + SystemErrorText(error));
    }
    return Status::Ok();
}

bool IsFolder(const std::string& path) {
    sf::Info info;
    // Here the link is followed, so a link to a folder counts; PathExists passes false, so a
    // dangling link still exists.
    return sf::InfoAt(sf::kNoFolder, path, true, info) && info.kind == sf::Kind::Folder;
}

bool PathExists(const std::string& path) {
    sf::Info info;
    return sf::InfoAt(sf::kNoFolder, path, false, info);
}

Status RenameKeeping(const std::string& from, const std::string& to) {
    if (!sf::Rename(sf::kNoFolder, from, to, false)) {
        // errno is read straight after the failed rename.
        return Status::Fail("无法把 " + from + " 改名为 " + to + "：" + SystemErrorText(errno));
    }
    return Status::Ok();
}

void RemoveFolderTree(const std::string& path) {
    sf::RemoveTree(path);
}

Result<std::vector<std::string>> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (!sf::ListNames(sf::kNoFolder, folder, names)) {
        return Status::Fail("无法读取文件夹 " + folder + "：" + SystemErrorText(errno));
    }
    return names;
}

std::optional<unsigned> FileMode(const std::string& path) {
    sf::Info info;
    // The link is followed, so these are the bits of what it leads to.
    if (!sf::InfoAt(sf::kNoFolder, path, true, info)) {
        return std::nullopt;
    }
    return info.mode;
}

Status CheckFolderWritable(const std::string& folder) {
    const Result<Folder> opened = Folder::Open(folder);
    if (!opened.ok()) {
        return opened.status();
    }
    // The name includes the current process's identity.
    const std::string name = TemporaryName(".keppora-write-check", sf::CurrentProcess(), 0);
    const FileHandle file =
        sf::Open(opened->place(), name, {sf::Access::ReadWrite, sf::Create::OnlyNew, 0600, false});
    // Only a failure other than EEXIST refuses the folder; otherwise the handle is closed and the
    // name removed, so the check leaves no file of its own behind.
    if (file == kNoFile && errno != EEXIST) {
        return Status::Fail("不能在文件夹 " + folder + " 里写入文件：" + SystemErrorText(errno));
    }
    sf::Close(file);
    sf::Remove(opened->place(), name);
    return Status::Ok();
}

}  // namespace keppora
