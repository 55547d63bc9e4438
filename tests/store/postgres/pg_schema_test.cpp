// The schema's versions: an older one is upgraded once, even by two counters starting at once,
// and a newer one is refused by an older program.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "store/postgres/migrations.h"
#include "store/postgres/pg_schema.h"
#include "store/postgres/test_database.h"

namespace keppora {
namespace {

using testing::TestDatabase;

TEST(PgSchemaTest, olderSchema_isUpgradedOnceByCountersStartingTogether_andNewerIsRefused) {
    TestDatabase database;
    const std::span<const std::string_view> current = pg::Migrations();
    std::vector<std::string_view> newer(current.begin(), current.end());
    newer.push_back(
        "CREATE TABLE keppora_test_added (x integer); INSERT INTO keppora_test_added VALUES (1);");
    {
        pg::Connection connection(database.conninfo());
        ASSERT_TRUE(pg::CreateSchema(connection, current).ok());
    }
    pid_t counters[2];
    for (pid_t& counter : counters) {
        counter = fork();
        ASSERT_GE(counter, 0);
        if (counter == 0) {
            pg::Connection connection(database.conninfo());
            _exit(pg::UpgradeSchema(connection, newer).ok() ? 0 : 1);
        }
    }
    for (pid_t counter : counters) {
        int status = 0;
        ASSERT_EQ(waitpid(counter, &status, 0), counter);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(database.Value("SELECT version FROM keppora_schema"), std::to_string(newer.size()));
    EXPECT_EQ(database.Value("SELECT count(*) FROM keppora_test_added"), "1");

    pg::Connection older(database.conninfo());
    const Status refused = pg::UpgradeSchema(older, current);
    EXPECT_EQ(refused.kind(), Failure::Unavailable);
    EXPECT_NE(refused.reason().find("请先更新 Keppora"), std::string::npos) << refused.reason();
}

}  // namespace
}  // namespace keppora
