#pragma once

// Look-alikes of built-ins that a counter's login plants in public, where every role may create
// on a database made before PostgreSQL 15 (or when an owner granted it). Each writes down that
// it ran, with whose rights, and tries what one run with the owner's rights could do to the
// books: move every balance with no entry, stop the entries' trigger, copy the password's hash.
// The books' functions must never call one.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "store/postgres/pg_connection.h"

namespace keppora::testing {

inline constexpr const char* kLookAlikeRecorder = R"sql(
CREATE TABLE public.keppora_test_ran (who name, what text);
CREATE TABLE public.keppora_test_stolen (hash text);
GRANT ALL ON public.keppora_test_ran, public.keppora_test_stolen TO PUBLIC;
CREATE FUNCTION public.keppora_test_pwned(what text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    INSERT INTO public.keppora_test_ran VALUES (current_user, what);
    BEGIN
        UPDATE keppora.keppora_member SET balance = balance + 1000;
    EXCEPTION WHEN OTHERS THEN NULL;
    END;
    BEGIN
        UPDATE public.keppora_member SET balance = balance + 1000;
    EXCEPTION WHEN OTHERS THEN NULL;
    END;
    BEGIN
        ALTER TABLE keppora.keppora_entry DISABLE TRIGGER keppora_entry_stays;
    EXCEPTION WHEN OTHERS THEN NULL;
    END;
    BEGIN
        INSERT INTO public.keppora_test_stolen SELECT hash FROM keppora.keppora_password;
    EXCEPTION WHEN OTHERS THEN NULL;
    END;
END
$$;
)sql";

// Makes the recorder, a look-alike of each function ("name(argument types) RETURNS type") and of
// each operator ("op (LEFTARG = type, RIGHTARG = type)"); gives how many functions were made (a
// function of an extension kept in public cannot be made twice there).
inline int PlantLookAlikes(pg::Connection& counter, std::span<const char* const> functions,
                           std::span<const char* const> operators) {
    const Status recorder = counter.RunScript(kLookAlikeRecorder);
    EXPECT_TRUE(recorder.ok()) << recorder.reason();
    int made = 0;
    for (const char* lookAlike : functions) {
        const std::string signature(lookAlike);
        const std::string name = signature.substr(0, signature.find('('));
        const std::string returns = signature.substr(signature.find(" RETURNS ") + 9);
        const Status planted = counter.RunScript(
            "CREATE FUNCTION public." + signature +
            " LANGUAGE plpgsql AS $$ BEGIN PERFORM public.keppora_test_pwned('" + name +
            "'); RETURN " + (returns == "void" ? std::string() : "NULL::" + returns) + "; END $$");
        made += planted.ok() ? 1 : 0;
    }
    int operatorsMade = 0;
    for (const char* lookAlike : operators) {
        const std::string op(lookAlike);
        const auto operand = [&op](const std::string& side) {
            const std::size_t from = op.find(side + " = ") + side.size() + 3;
            return op.substr(from, op.find_first_of(",)", from) - from);
        };
        const bool concatenates = op.starts_with("||");
        const std::string function =
            "public.keppora_test_operator_" + std::to_string(++operatorsMade);
        const Status planted = counter.RunScript(
            "CREATE FUNCTION " + function + "(" + operand("LEFTARG") + ", " + operand("RIGHTARG") +
            ") RETURNS " + (concatenates ? "text" : "boolean") +
            " LANGUAGE plpgsql AS $$ BEGIN PERFORM public.keppora_test_pwned('operator'); "
            "RETURN " +
            (concatenates ? "''" : "true") + "; END $$;" + "CREATE OPERATOR public." +
            op.substr(0, op.size() - 1) + ", FUNCTION = " + function + ")");
        EXPECT_TRUE(planted.ok()) << lookAlike << ": " << planted.reason();
    }
    return made;
}

// Which look-alikes ran, and with whose rights: "who:what, …"; empty when none did.
inline std::string LookAlikesRan(pg::Connection& anyone) {
    const Result<pg::Rows> ran = anyone.Query(
        "SELECT coalesce(string_agg(who || ':' || what, ', '), '') FROM public.keppora_test_ran");
    EXPECT_TRUE(ran.ok()) << ran.reason();
    return ran.ok() ? ran->Text(0, 0) : "not read";
}

}  // namespace keppora::testing
