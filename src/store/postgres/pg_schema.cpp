#include "store/postgres/pg_schema.h"

#include <optional>
#include <string>

#include "platform/numbers.h"
#include "store/postgres/migrations.h"
#include "store/postgres/pinyin_rows.h"

namespace keppora::pg {
namespace {

using MigrationList = std::span<const std::string_view>;

// A relation that is not there: here, the version table of this program's schema.
constexpr std::string_view kNoSuchTable = "42P01";

constexpr std::string_view kOwnSchema = "keppora";

// Said in every refusal of a counter's start that only the owner can mend.
constexpr std::string_view kAskTheOwner = "请店主";

int KnownVersion(MigrationList migrations) {
    return static_cast<int>(migrations.size());
}

// A name as SQL writes it, quoted.
std::string QuotedName(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// Where the schema's version table is, and the version it holds: 0 and no schema when the
// database has none.
struct FoundSchema {
    int version = 0;
    std::string schema;
    bool versionRead = true;  // false: a schema from before version 6, not read
};

int VersionOf(const Rows& rows) {
    return static_cast<int>(ToInteger(rows.Text(0, 0)).value);
}

// One statement when the schema is in `keppora`; a schema before version 6 is looked for only
// when it is not, and read only when `readOlder` (a counter's login may not read it).
Result<FoundSchema> FindSchema(Connection& connection, Deadline until, bool readOlder) {
    Answer own = connection.RunExpecting("SELECT version FROM keppora.keppora_schema", {}, until,
                                         kNoSuchTable);
    const bool missing = own.outcome == Outcome::Refused && own.sqlState == kNoSuchTable;
    std::optional<Rows> rows;
    if (!missing) {
        Result<Rows> read = Connection::RowsOf(std::move(own));
        if (!read.ok()) {
            return read.status();
        }
        rows.emplace(std::move(read).value());
    }
    if (Status supported = CheckServerVersion(connection.serverVersion()); !supported.ok()) {
        return supported;
    }
    if (rows) {
        if (rows->count() != 1) {
            return Status::Fail("数据库里的版本表不完整");
        }
        return FoundSchema{VersionOf(*rows), std::string(kOwnSchema)};
    }
    const Result<Rows> older = connection.Query(
        "SELECT n.nspname FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relname = 'keppora_schema' AND c.relkind = 'r' ORDER BY 1",
        {}, until);
    if (!older.ok()) {
        return older.status();
    }
    if (older->count() == 0) {
        return FoundSchema{};
    }
    if (older->count() > 1) {
        std::string schemas;
        for (int row = 0; row < older->count(); ++row) {
            schemas += (row > 0 ? "、" : "") + older->Text(row, 0);
        }
        return Status::Fail(Failure::Unavailable, "数据库里有好几套 Keppora 的表（在模式 " +
                                                      schemas +
                                                      " 里），不知道该用哪一套：请店主只留下一套");
    }
    FoundSchema found{0, older->Text(0, 0), false};
    if (readOlder) {
        const Result<Rows> version = connection.Query(
            "SELECT version FROM " + QuotedName(found.schema) + ".keppora_schema", {}, until);
        if (!version.ok()) {
            return version.status();
        }
        if (version->count() != 1) {
            return Status::Fail("数据库里的版本表不完整");
        }
        found.version = VersionOf(*version);
        found.versionRead = true;
    }
    return found;
}

// Run after the migrations, in their transaction: an unsafe set-up stops it, and nothing is
// changed.
constexpr std::string_view kSetupCheck = R"sql(
DO $$
DECLARE
    problems text;
    mends text;
BEGIN
    SELECT string_agg(p.problem, ''), string_agg(p.mend, ' ')
        INTO problems, mends FROM keppora.keppora_setup_problems() p;
    IF problems IS NOT NULL THEN
        RAISE EXCEPTION '数据库的权限设置不安全，Keppora 没有继续：%', problems
            USING HINT = '请店主或数据库的超级用户先运行 ' || mends || ' 然后再试一次';
    END IF;
END
$$;
)sql";

// The migrations after `from`, with the version they make, as one transaction that waits for
// any other copy of Keppora migrating the same database and checks again that it starts at `from`.
// They run with `schema` first on the path, where versions before 6 were made: the migration to
// kOwnSchemaVersion moves everything into `keppora`, and those after it run there.
std::string MigrationScript(MigrationList migrations, int from, const std::string& schema) {
    std::string script = "BEGIN;\n";
    if (from == 0) {
        // The older migrations' functions pin their path to public, where their tables were then
        // and are not made now: their bodies are not read until the migration that moves them
        // here pins them again.
        script +=
            "CREATE SCHEMA keppora;\n"
            "SET LOCAL search_path = keppora, pg_temp;\n"
            "SET LOCAL check_function_bodies = false;\n"
            "CREATE TABLE keppora_schema (version integer NOT NULL);\n"
            "INSERT INTO keppora_schema VALUES (0);\n";
    } else {
        script += "SET LOCAL search_path = " + QuotedName(schema) + ", pg_temp;\n";
    }
    script +=
        "LOCK TABLE keppora_schema IN EXCLUSIVE MODE;\n"
        "DO $$ BEGIN IF (SELECT version FROM keppora_schema) <> " +
        std::to_string(from) + " THEN RAISE EXCEPTION 'schema moved'; END IF; END $$;\n";
    for (int version = from + 1; version <= KnownVersion(migrations); ++version) {
        std::string migration(migrations[static_cast<std::size_t>(version - 1)]);
        if (const std::size_t mark = migration.find(kPinyinReadingsMark);
            mark != std::string::npos) {
            migration.replace(mark, kPinyinReadingsMark.size(), PinyinReadingsInsert());
        }
        script += migration;
        script += "\nUPDATE keppora_schema SET version = " + std::to_string(version) + ";\n";
    }
    if (KnownVersion(migrations) >= kOwnSchemaVersion) {
        script += kSetupCheck;
    }
    script += "COMMIT;\n";
    return script;
}

// The migrations before the one that moves everything into `keppora` run with the schema they
// made their objects in on the path: a look-alike of a built-in that someone else may make there
// would run with the owner's rights. Only the last of them (005) is run without a look at who may
// create there, since it calls no function and the move that follows names nothing a look-alike
// could stand for.
Status OlderSchemaSafe(Connection& connection, const std::string& schema) {
    const Result<Rows> creators = connection.Query(
        "SELECT DISTINCT CASE WHEN a.grantee = 0 THEN 'PUBLIC' "
        "ELSE quote_ident(pg_get_userbyid(a.grantee)) END "
        "FROM pg_namespace n, aclexplode(coalesce(n.nspacl, acldefault('n', n.nspowner))) a "
        "WHERE n.nspname = $1 AND a.privilege_type = 'CREATE' AND a.grantee <> n.nspowner "
        "AND a.grantee <> (SELECT r.oid FROM pg_roles r WHERE r.rolname = current_user) "
        "ORDER BY 1",
        {schema});
    if (!creators.ok()) {
        return creators.status();
    }
    if (creators->count() == 0) {
        return Status::Ok();
    }
    std::string mends;
    for (int row = 0; row < creators->count(); ++row) {
        mends += " REVOKE CREATE ON SCHEMA " + QuotedName(schema) + " FROM " +
                 creators->Text(row, 0) + ";";
    }
    return Status::Fail(Failure::Unavailable,
                        "无法升级数据库里的表：升级要在模式 " + schema +
                            " 里运行前几步迁移，而别的角色也可以在那里建立函数，可能让它们以店主"
                            "的身份运行。请店主或数据库的超级用户先运行" +
                            mends + " 然后再升级");
}

Status Newer(int version, MigrationList migrations) {
    return Status::Fail(Failure::Unavailable,
                        "数据库里的表是更新版本的 Keppora 建立的（版本 " + std::to_string(version) +
                            "），这个程序只认识到版本 " + std::to_string(KnownVersion(migrations)) +
                            "：请先更新 Keppora");
}

Status NoSchema() {
    return Status::Fail(Failure::Unavailable, "这个数据库里还没有 Keppora 的表：" +
                                                  std::string(kAskTheOwner) +
                                                  "先运行 keppora --database <连接> --init 建立");
}

}  // namespace

Status CheckServerVersion(int version) {
    if (version >= kOldestServerVersion) {
        return Status::Ok();
    }
    return Status::Fail(Failure::Unavailable, "数据库服务器的 PostgreSQL 是 " +
                                                  std::to_string(version / 10000) +
                                                  " 版，太旧了：Keppora 要 PostgreSQL " +
                                                  std::to_string(kOldestServerVersion / 10000) +
                                                  " 或更新的版本。请管理员升级数据库服务器");
}

Status CreateSchema(Connection& connection, std::span<const std::string_view> migrations) {
    const Result<FoundSchema> found =
        FindSchema(connection, connection.StatementDeadline(), /*readOlder=*/true);
    if (!found.ok()) {
        return found.status();
    }
    if (!found->schema.empty()) {
        return Status::Fail("这个数据库里已经有 Keppora 的表了（版本 " +
                            std::to_string(found->version) + "），不用再建立");
    }
    if (Status made = connection.RunScript(MigrationScript(migrations, 0, {})); !made.ok()) {
        return Status::Fail("无法在数据库里建立表：" + made.reason());
    }
    return Status::Ok();
}

Status UpgradeSchema(Connection& connection, std::span<const std::string_view> migrations) {
    const Result<FoundSchema> found =
        FindSchema(connection, connection.StatementDeadline(), /*readOlder=*/true);
    if (!found.ok()) {
        return found.status();
    }
    if (found->schema.empty()) {
        return NoSchema();
    }
    if (found->version > KnownVersion(migrations)) {
        return Newer(found->version, migrations);
    }
    if (found->version == KnownVersion(migrations)) {
        return Status::Ok();
    }
    if (found->schema != kOwnSchema && found->version < kOwnSchemaVersion - 1) {
        if (Status safe = OlderSchemaSafe(connection, found->schema); !safe.ok()) {
            return safe;
        }
    }
    if (Status upgraded =
            connection.RunScript(MigrationScript(migrations, found->version, found->schema));
        !upgraded.ok()) {
        // Another copy of the owner's commands may have upgraded it meanwhile.
        const Result<FoundSchema> now =
            FindSchema(connection, connection.StatementDeadline(), /*readOlder=*/true);
        if (now.ok() && now->version == KnownVersion(migrations)) {
            return Status::Ok();
        }
        return Status::Fail(Failure::Unavailable, "无法升级数据库里的表：" + upgraded.reason());
    }
    return Status::Ok();
}

Status CheckSchema(Connection& connection, Deadline until,
                   std::span<const std::string_view> migrations) {
    const Result<FoundSchema> found = FindSchema(connection, until, /*readOlder=*/false);
    if (!found.ok()) {
        return found.status();
    }
    if (found->schema.empty()) {
        return NoSchema();
    }
    if (found->versionRead && found->version > KnownVersion(migrations)) {
        return Newer(found->version, migrations);
    }
    if (!found->versionRead || found->version < KnownVersion(migrations)) {
        return Status::Fail(
            Failure::Unavailable,
            "数据库里的表结构比这个程序的旧" +
                (found->versionRead ? "（版本 " + std::to_string(found->version) + "）"
                                    : std::string()) +
                "，这个程序要版本 " + std::to_string(KnownVersion(migrations)) +
                "。收银台不会自己升级数据库：" + std::string(kAskTheOwner) +
                "用店主的登录名运行一次 keppora --database <连接> --upgrade，然后再打开");
    }
    return Status::Ok();
}

Result<std::vector<SetupProblem>> SetupProblems(Connection& connection) {
    const Result<Rows> rows =
        connection.Query("SELECT problem, mend FROM keppora_setup_problems()");
    if (!rows.ok()) {
        return rows.status();
    }
    std::vector<SetupProblem> problems;
    for (int row = 0; row < rows->count(); ++row) {
        problems.push_back({rows->Text(row, 0), rows->Text(row, 1)});
    }
    return problems;
}

}  // namespace keppora::pg
