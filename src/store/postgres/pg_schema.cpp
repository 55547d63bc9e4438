#include "store/postgres/pg_schema.h"

#include <string>

#include "platform/numbers.h"
#include "store/postgres/migrations.h"

namespace keppora::pg {
namespace {

constexpr std::string_view kVersionTable = "keppora_schema";

using MigrationList = std::span<const std::string_view>;

int KnownVersion(MigrationList migrations) {
    return static_cast<int>(migrations.size());
}

// The schema's version, 0 when the database has none.
Result<int> StoredVersion(Connection& connection) {
    const Result<Rows> rows =
        connection.Query("SELECT CASE WHEN to_regclass($1) IS NULL THEN 0 ELSE -1 END",
                         {std::string(kVersionTable)});
    if (!rows.ok()) {
        return rows.status();
    }
    if (rows->Text(0, 0) == "0") {
        return 0;
    }
    const Result<Rows> version = connection.Query("SELECT version FROM keppora_schema");
    if (!version.ok()) {
        return version.status();
    }
    if (version->count() != 1) {
        return Status::Fail("数据库里的版本表不完整");
    }
    return static_cast<int>(ToInteger(version->Text(0, 0)).value);
}

// The migrations after `from`, with the version they make, as one transaction that waits for
// any other copy of Keppora migrating the same database and checks again that it starts at `from`.
std::string MigrationScript(MigrationList migrations, int from) {
    std::string script = "BEGIN;\n";
    if (from == 0) {
        script +=
            "CREATE TABLE keppora_schema (version integer NOT NULL);\n"
            "INSERT INTO keppora_schema VALUES (0);\n";
    }
    script +=
        "LOCK TABLE keppora_schema IN EXCLUSIVE MODE;\n"
        "DO $$ BEGIN IF (SELECT version FROM keppora_schema) <> " +
        std::to_string(from) + " THEN RAISE EXCEPTION 'schema moved'; END IF; END $$;\n";
    for (int version = from + 1; version <= KnownVersion(migrations); ++version) {
        script += migrations[static_cast<std::size_t>(version - 1)];
        script += "\nUPDATE keppora_schema SET version = " + std::to_string(version) + ";\n";
    }
    script += "COMMIT;\n";
    return script;
}

}  // namespace

Status CreateSchema(Connection& connection, std::span<const std::string_view> migrations) {
    const Result<int> version = StoredVersion(connection);
    if (!version.ok()) {
        return version.status();
    }
    if (*version != 0) {
        return Status::Fail("这个数据库里已经有 Keppora 的表了（版本 " + std::to_string(*version) +
                            "），不用再建立");
    }
    if (Status made = connection.RunScript(MigrationScript(migrations, 0)); !made.ok()) {
        return Status::Fail("无法在数据库里建立表：" + made.reason());
    }
    return Status::Ok();
}

Status UpgradeSchema(Connection& connection, std::span<const std::string_view> migrations) {
    const Result<int> version = StoredVersion(connection);
    if (!version.ok()) {
        return version.status();
    }
    if (*version == 0) {
        return Status::Fail(Failure::Unavailable,
                            "这个数据库里还没有 Keppora 的表：请先运行 keppora --database "
                            "<连接> --init 建立");
    }
    if (*version > KnownVersion(migrations)) {
        return Status::Fail(Failure::Unavailable,
                            "数据库里的表是更新版本的 Keppora 建立的（版本 " +
                                std::to_string(*version) + "），这个程序只认识到版本 " +
                                std::to_string(KnownVersion(migrations)) + "：请先更新 Keppora");
    }
    if (*version == KnownVersion(migrations)) {
        return Status::Ok();
    }
    if (Status upgraded = connection.RunScript(MigrationScript(migrations, *version));
        !upgraded.ok()) {
        // Another counter may have upgraded it meanwhile.
        const Result<int> now = StoredVersion(connection);
        if (now.ok() && *now == KnownVersion(migrations)) {
            return Status::Ok();
        }
        return Status::Fail(Failure::Unavailable, "无法升级数据库里的表：" + upgraded.reason());
    }
    return Status::Ok();
}

}  // namespace keppora::pg
