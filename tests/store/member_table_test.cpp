#include "store/member_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace keppora {
namespace {

// Many members without room reserved: the buffer moves as it grows, and every row must still
// view its own items, empty ones too, after the builder is gone.
TEST(MemberTableBuilderTest, rowsViewTheirOwnItems_howeverTheBufferGrew) {
    constexpr int kMembers = 5000;
    MemberTable table;
    {
        MemberTableBuilder builder;
        for (int i = 0; i < kMembers; ++i) {
            const std::string n = std::to_string(i);
            builder.Add("888" + n, i % 3 == 0 ? "" : "name" + n, i % 2 == 0 ? "" : "139" + n,
                        "-" + n);
        }
        table = std::move(builder).Finish();
    }
    ASSERT_EQ(table.rows().size(), std::size_t{kMembers});
    for (int i = 0; i < kMembers; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const MemberRow& row = table.rows()[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.card, "888" + n);
        EXPECT_EQ(row.name, i % 3 == 0 ? "" : "name" + n);
        EXPECT_EQ(row.phone, i % 2 == 0 ? "" : "139" + n);
        EXPECT_EQ(row.points, "-" + n);
    }
}

TEST(MemberTableBuilderTest, noMembers_giveAnEmptyTable) {
    EXPECT_TRUE(MemberTableBuilder().Finish().rows().empty());
    EXPECT_TRUE(MemberTable().rows().empty());
}

}  // namespace
}  // namespace keppora
