-- The administrator password made harder to guess: a costlier hash, a check that stops for a
-- while after wrong passwords from any counter and records them for the owner, and no password
-- longer than the 72 bytes bcrypt reads (a longer one would sign in with anything it begins
-- with).

-- What the owner may tune. After failures_allowed wrong passwords in a row, each within
-- failure_pause of the one before, checks are refused until failure_pause after the last of
-- them; a right password ends the row. hash_cost is bcrypt's cost for a new hash: each step
-- doubles the time one check takes.
CREATE TABLE keppora_password_setting (
    only_one boolean PRIMARY KEY DEFAULT true CHECK (only_one),
    failures_allowed integer NOT NULL CHECK (failures_allowed > 0),
    failure_pause interval NOT NULL CHECK (failure_pause >= interval '0'),
    hash_cost integer NOT NULL CHECK (hash_cost BETWEEN 4 AND 31)
);
INSERT INTO keppora_password_setting VALUES (true, 5, interval '1 minute', 11);

-- Every wrong password, for the owner: when, the login role, and the client's application_name
-- and address (none on a Unix socket).
CREATE TABLE keppora_password_failure (
    at timestamptz NOT NULL DEFAULT clock_timestamp(),
    login_role text NOT NULL,
    application text NOT NULL,
    client_address inet
);

-- The wrong passwords in a row and the time of the last (milliseconds since 1970) are kept in
-- sequences, which a rollback does not undo: a caller who checks inside a transaction and
-- rolls it back is counted all the same. Its row above goes with the rollback; the server's
-- log keeps a line for each wrong password too.
CREATE SEQUENCE keppora_password_failures_in_a_row MINVALUE 0;
CREATE SEQUENCE keppora_password_last_failure MINVALUE 0;

-- Answers 'right', 'wrong', 'wait' with the seconds until checks are allowed again, or 'busy'
-- when another check has held the turn for seconds. The empty password and one longer than 72
-- bytes are always wrong. A right password whose hash is cheaper than hash_cost is hashed
-- again at that cost.
CREATE FUNCTION keppora_check_password(typed text)
RETURNS TABLE (answer text, wait_seconds integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp SET lock_timeout = '3s' AS $$
DECLARE
    setting keppora_password_setting%ROWTYPE;
    stored text;
    failures bigint;
    last_failure bigint;
    now_ms bigint := (extract(epoch FROM clock_timestamp()) * 1000)::bigint;
    pause_ms bigint;
BEGIN
    -- One check at a time in the database, holding the setting's row, so that many
    -- connections checking at once cannot all pass before their failures are counted.
    BEGIN
        SELECT * INTO setting FROM keppora_password_setting FOR UPDATE;
    EXCEPTION WHEN lock_not_available THEN
        answer := 'busy'; RETURN NEXT; RETURN;
    END;
    pause_ms := (extract(epoch FROM setting.failure_pause) * 1000)::bigint;
    SELECT last_value INTO failures FROM keppora_password_failures_in_a_row;
    -- A clock set back never makes the wait longer than the pause.
    SELECT least(last_value, now_ms) INTO last_failure FROM keppora_password_last_failure;
    IF now_ms - last_failure >= pause_ms THEN
        failures := 0;
    END IF;
    IF failures >= setting.failures_allowed THEN
        answer := 'wait';
        wait_seconds := ceil((last_failure + pause_ms - now_ms) / 1000.0);
        RETURN NEXT; RETURN;
    END IF;
    SELECT p.hash INTO stored FROM keppora_password p;
    IF stored IS NOT NULL AND octet_length(typed) BETWEEN 1 AND 72
       AND stored = crypt(typed, stored) THEN
        PERFORM setval('keppora_password_failures_in_a_row', 0);
        IF coalesce(substring(stored FROM '^\$2a\$(\d\d)\$')::integer, 0) < setting.hash_cost THEN
            UPDATE keppora_password SET hash = crypt(typed, gen_salt('bf', setting.hash_cost));
        END IF;
        answer := 'right'; RETURN NEXT; RETURN;
    END IF;
    PERFORM setval('keppora_password_failures_in_a_row', failures + 1);
    PERFORM setval('keppora_password_last_failure', now_ms);
    INSERT INTO keppora_password_failure (login_role, application, client_address)
        VALUES (session_user, current_setting('application_name'), inet_client_addr());
    RAISE LOG 'Keppora: wrong administrator password from role %, application "%", address %',
        session_user, current_setting('application_name'), inet_client_addr();
    answer := 'wrong'; RETURN NEXT;
END
$$;

-- The check above replaces this one, which nothing throttled.
DROP FUNCTION keppora_password_matches(text);

-- Sets the password when there is none; false when there is one already. One longer than 72
-- bytes is refused.
CREATE OR REPLACE FUNCTION keppora_set_first_password(password text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF password = '' THEN
        RETURN false;
    END IF;
    IF octet_length(password) > 72 THEN
        RAISE EXCEPTION 'the administrator password is longer than 72 bytes'
            USING ERRCODE = 'string_data_right_truncation';
    END IF;
    INSERT INTO keppora_password (hash)
        VALUES (crypt(password, gen_salt('bf', (SELECT hash_cost FROM keppora_password_setting))))
        ON CONFLICT DO NOTHING;
    RETURN FOUND;
END
$$;

REVOKE ALL ON FUNCTION keppora_check_password(text) FROM PUBLIC;
DO $$
BEGIN
    IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'keppora_counter') THEN
        GRANT EXECUTE ON FUNCTION keppora_check_password(text) TO keppora_counter;
    END IF;
END
$$;
