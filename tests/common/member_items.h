/*
 * Reads or writes one item of one card's section in the member file. StoredItem reads the whole
 * file and picks that item out; StoreItem opens a writer and saves only that item.
 */
#pragma once

// One member-file item at a time, for setting up and checking tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "store/folder/member_file.h"

namespace keppora::testing {

inline std::string StoredItem(const StorePaths& paths, std::string_view card,
                              std::string_view key) {
    const Result<MemberFile> members = ReadMemberFile(paths);
    EXPECT_TRUE(members.ok()) << members.reason();
    // The expectation above has already failed the test; the placeholder lets the caller's
    // comparison still run and show what it got.
    if (!members.ok()) {
        return "<unreadable>";
    }
    const std::string_view keys[] = {key};
    return ReadIniValues(members->bytes(), card, keys)[0];
}

inline void StoreItem(const StorePaths& paths, std::string_view card, std::string_view key,
                      std::string_view value) {
    Result<MemberFileWriter> writer = MemberFileWriter::Open(paths);
    // ASSERT_TRUE returns from this void function on failure, so Save is never reached without a
    // writer.
    ASSERT_TRUE(writer.ok()) << writer.reason();
    const MemberItem item{key, value};
    const Status saved = writer->Save(card, {&item, 1});
    ASSERT_TRUE(saved.ok()) << saved.reason();
}

}  // namespace keppora::testing
