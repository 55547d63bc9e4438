/*
 * Runs the owner's checks against PostgreSQL. CheckBooks reads three results inside one read-only
 * repeatable-read transaction. It passes a failed step's status on through the shared rows and
 * rolls back whenever Begin succeeded. AddCounter maps the text answer of keppora_add_counter to a
 * status.
 */
#include "store/postgres/chain_admin.h"

#include "platform/numbers.h"

namespace keppora::pg {
namespace {

// Empty text counts as 0; text that is not a number makes std::stoll throw.
std::int64_t Count(const std::string& text) {
    return text.empty() ? 0 : std::stoll(text);
}

}  // namespace

Result<BooksCheck> CheckBooks(Connection& connection) {
    if (Status begun = connection.Begin(); !begun.ok()) {
        return begun;
    }
    // One snapshot: the counts and the cards agree with each other.
    BooksCheck check;
    // SET TRANSACTION must come before any query in the transaction for the snapshot to take hold;
    // each later step runs only while rows is still ok.
    Result<Rows> rows =
        connection.QueryInTransaction("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    if (rows.ok()) {
        rows = connection.QueryInTransaction("SELECT * FROM keppora_check_books()");
    }
    if (rows.ok()) {
        for (int row = 0; row < rows->count(); ++row) {
            check.unbalanced.push_back(
                {rows->Text(row, 0), Count(rows->Text(row, 1)), Count(rows->Text(row, 2))});
        }
        rows = connection.QueryInTransaction(
            "SELECT (SELECT count(*) FROM keppora_member), (SELECT count(*) FROM keppora_entry)");
    }
    // From here rows carries the wrong-password query, read after the rollback; array_agg newest
    // first, element 1, gives each login's latest application and address.
    if (rows.ok()) {
        check.cards = Count(rows->Text(0, 0));
        check.entries = Count(rows->Text(0, 1));
        // Who is guessing: each login that typed wrong passwords in the last day.
        rows = connection.QueryInTransaction(
            "SELECT login_role, count(*), to_char(max(at), 'YYYY-MM-DD HH24:MI:SS'), "
            "(array_agg(application ORDER BY at DESC))[1], "
            "coalesce((array_agg(host(client_address) ORDER BY at DESC))[1], '') "
            "FROM keppora_password_failure WHERE at > now() - interval '1 day' "
            "GROUP BY login_role ORDER BY count(*) DESC, login_role");
    }
    connection.Rollback();  // read only
    if (!rows.ok()) {
        return rows.status();
    }
    for (int row = 0; row < rows->count(); ++row) {
        check.wrongPasswords.push_back({rows->Text(row, 0), Count(rows->Text(row, 1)),
                                        rows->Text(row, 2), rows->Text(row, 3),
                                        rows->Text(row, 4)});
    }
    return check;
}

Status AddCounter(Connection& connection, const std::string& role, const std::string& shop) {
    const Result<Rows> added = connection.Query("SELECT keppora_add_counter($1, $2)", {role, shop});
    if (!added.ok()) {
        return added.status();
    }
    const std::string said = added->Text(0, 0);
    // Only saved is success; any answer other than no_role or not_counter is taken as a refused
    // shop name.
    if (said == "no_role") {
        return Status::Fail(Failure::Refused, "数据库里没有这个角色：" + role);
    }
    if (said == "not_counter") {
        return Status::Fail(
            Failure::Refused,
            "角色 " + role + " 不是 keppora_counter 的成员：请先 GRANT keppora_counter TO " + role);
    }
    if (said != "saved") {
        return Status::Fail(Failure::Refused, "门店的名字不能用：" + shop);
    }
    return Status::Ok();
}

}  // namespace keppora::pg
