#pragma once

// A fresh database for one test on the throwaway server the test run started, whose connection
// string is in KEPPORA_TEST_PG; dropped afterwards.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "store/postgres/pg_connection.h"
#include "store/postgres/pg_store.h"

namespace keppora::testing {

inline std::string TestServer() {
    const char* server = std::getenv("KEPPORA_TEST_PG");
    return server ? server : "";
}

// The counters' role on the test server, made once for every test that needs it; a schema
// grants it its rights only when it exists. Two test processes making it at once: the second
// finds it made.
inline void MakeCounterRole() {
    const std::string script =
        "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'keppora_counter') "
        "THEN CREATE ROLE keppora_counter LOGIN; END IF; END $$";
    pg::Connection server(TestServer());
    if (!server.RunScript(script).ok()) {
        const Status again = server.RunScript(script);
        EXPECT_TRUE(again.ok()) << again.reason();
    }
}

// A counter's own login role on the test server, a member of keppora_counter (made first).
inline void MakeCounterLogin(const std::string& role) {
    MakeCounterRole();
    const std::string script = "DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '" +
                               role + "') THEN CREATE ROLE " + role +
                               " LOGIN IN ROLE keppora_counter; END IF; END $$";
    pg::Connection server(TestServer());
    if (!server.RunScript(script).ok()) {  // another test process made it meanwhile
        const Status again = server.RunScript(script);
        EXPECT_TRUE(again.ok()) << again.reason();
    }
}

// Tables as the program made them before version 6: in the owner's first schema, public, with
// the older migrations run there as that program ran them.
inline Status CreateOlderSchema(pg::Connection& owner,
                                std::span<const std::string_view> migrations) {
    std::string script =
        "BEGIN;\nSET LOCAL search_path = public, pg_temp;\n"
        "CREATE TABLE keppora_schema (version integer NOT NULL);\n"
        "INSERT INTO keppora_schema VALUES (0);\n";
    for (std::size_t version = 1; version <= migrations.size(); ++version) {
        script += migrations[version - 1];
        script += "\nUPDATE keppora_schema SET version = " + std::to_string(version) + ";\n";
    }
    return owner.RunScript(script + "COMMIT;\n");
}

class TestDatabase {
  public:
    TestDatabase() : server_(TestServer()) {
        EXPECT_FALSE(server_.empty()) << "KEPPORA_TEST_PG names no server: run through ctest";
        static int made = 0;
        name_ = "keppora_test_" + std::to_string(getpid()) + "_" + std::to_string(++made);
        Admin(server_, "CREATE DATABASE " + Quoted(name_));
        conninfo_ = server_ + " dbname=" + name_;
    }
    ~TestDatabase() {
        Admin(server_, "DROP DATABASE IF EXISTS " + Quoted(name_) + " WITH (FORCE)");
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const std::string& conninfo() const { return conninfo_; }

    // A store on the database with the schema made, waiting as a counter does unless told.
    std::unique_ptr<PgStore> InitialisedStore(const pg::Waits& waits = pg::kCounterWaits) const {
        auto store = std::make_unique<PgStore>(conninfo_, waits);
        const Status made = store->CreateSchema();
        EXPECT_TRUE(made.ok()) << made.reason();
        return store;
    }

    // The first value of a query on the test database, from a connection of its own.
    std::string Value(const std::string& sql, const pg::Parameters& parameters = {}) const {
        pg::Connection connection(conninfo_);
        const Result<pg::Rows> rows = connection.Query(sql, parameters);
        EXPECT_TRUE(rows.ok()) << rows.reason();
        return rows.ok() && rows->count() > 0 ? rows->Text(0, 0) : std::string();
    }

  private:
    // The test's own database names: made of letters, digits and underscores.
    static std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

    static void Admin(const std::string& server, const std::string& script) {
        pg::Connection connection(server);
        const Status done = connection.RunScript(script);
        EXPECT_TRUE(done.ok()) << done.reason();
    }

    std::string server_;
    std::string name_;
    std::string conninfo_;
};

}  // namespace keppora::testing
