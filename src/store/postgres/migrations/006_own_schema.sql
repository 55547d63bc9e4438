-- The books hold against a counter's login on any server. Keppora's tables and functions live in
-- a schema of their own, `keppora`, in which only the owner may create; every function pins its
-- search_path to the catalogue and that schema (pg_temp last), so a look-alike of a built-in
-- that a counter made in another schema (public, on a database made before PostgreSQL 15) is
-- never called. The migrations before this one made everything in the owner's first schema then,
-- usually public: it moves here, every balance and entry with it. Besides:
-- - an entry's time is the server's, but for an addition a counter kept while its server was out
--   of reach, whose time is checked against the counter's last contact with the server;
-- - an addition without a total seen is a positive whole number;
-- - every text a counter sends is checked: no control character, and at most as many GBK bytes
--   as its box of the window shows;
-- - the kept additions are answered entry by entry, whatever an entry holds;
-- - wrong passwords are counted per login and across the chain, and no check waits on a row or
--   a lock that another login can hold; a guess is answered only once it is counted for good.

-- Made here by --init; an older database's objects move here, unchanged, from where the older
-- migrations made them (the script runs those with that schema first on its path). Functions
-- first, while the types of their arguments are still found there by name.
DO $$
BEGIN
    IF pg_catalog.current_schema() = 'keppora' THEN
        RETURN;
    END IF;
    CREATE SCHEMA keppora;
    ALTER FUNCTION keppora_stored_change(uuid) SET SCHEMA keppora;
    ALTER FUNCTION keppora_has_password() SET SCHEMA keppora;
    ALTER FUNCTION keppora_set_first_password(text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_gbk_holds(text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_card_shape(text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_card_usable(text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_whole(text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_total(integer, text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_typed(text, integer) SET SCHEMA keppora;
    ALTER FUNCTION keppora_shop_of(name) SET SCHEMA keppora;
    ALTER FUNCTION keppora_lock_card(text, boolean) SET SCHEMA keppora;
    ALTER FUNCTION keppora_store_entry(uuid, keppora_member, keppora_entry_kind, integer, text,
                                       text, uuid, timestamp, boolean) SET SCHEMA keppora;
    ALTER FUNCTION keppora_change_points(uuid, text, boolean, text, text, text, timestamp)
        SET SCHEMA keppora;
    ALTER FUNCTION keppora_take_back(uuid, text, uuid, text, timestamp) SET SCHEMA keppora;
    ALTER FUNCTION keppora_enrol(uuid, text, text, text, text, text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_history_started(keppora_member) SET SCHEMA keppora;
    ALTER FUNCTION keppora_look_up(text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_check_books() SET SCHEMA keppora;
    ALTER FUNCTION keppora_add_counter(name, text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_entry_stays() SET SCHEMA keppora;
    ALTER FUNCTION keppora_check_password(text) SET SCHEMA keppora;
    ALTER FUNCTION keppora_add_kept(uuid[], text[], text[], timestamp[]) SET SCHEMA keppora;
    -- A table takes its indexes, constraints, triggers, row type and identity with it.
    ALTER TABLE keppora_schema SET SCHEMA keppora;
    ALTER TABLE keppora_member SET SCHEMA keppora;
    ALTER TABLE keppora_entry SET SCHEMA keppora;
    ALTER TABLE keppora_counter_shop SET SCHEMA keppora;
    ALTER TABLE keppora_change_key SET SCHEMA keppora;
    ALTER TABLE keppora_password SET SCHEMA keppora;
    ALTER TABLE keppora_password_setting SET SCHEMA keppora;
    ALTER TABLE keppora_password_failure SET SCHEMA keppora;
    ALTER SEQUENCE keppora_member_order SET SCHEMA keppora;
    ALTER SEQUENCE keppora_password_failures_in_a_row SET SCHEMA keppora;
    ALTER SEQUENCE keppora_password_last_failure SET SCHEMA keppora;
    ALTER TYPE keppora_entry_kind SET SCHEMA keppora;
END
$$;
SET LOCAL search_path = keppora, pg_temp;

-- Nobody but the owner creates here. (A new schema grants nothing; the owner's default
-- privileges might.)
REVOKE ALL ON SCHEMA keppora FROM PUBLIC;

-- Replaced below by functions that take no time stamp from a counter, keys and times as text,
-- and a check that counts per login.
DROP FUNCTION keppora_change_points(uuid, text, boolean, text, text, text, timestamp);
DROP FUNCTION keppora_take_back(uuid, text, uuid, text, timestamp);
DROP FUNCTION keppora_add_kept(uuid[], text[], text[], timestamp[]);
DROP FUNCTION keppora_check_password(text);
DROP SEQUENCE keppora_password_failures_in_a_row, keppora_password_last_failure;

-- The functions kept as they were run with the path pinned from now on.
ALTER FUNCTION keppora_has_password() SET search_path = pg_catalog, keppora, pg_temp;
ALTER FUNCTION keppora_gbk_holds(text) SET search_path = pg_catalog, keppora, pg_temp;
ALTER FUNCTION keppora_lock_card(text, boolean) SET search_path = pg_catalog, keppora, pg_temp;
ALTER FUNCTION keppora_store_entry(uuid, keppora_member, keppora_entry_kind, integer, text, text,
                                   uuid, timestamp, boolean)
    SET search_path = pg_catalog, keppora, pg_temp;
ALTER FUNCTION keppora_look_up(text) SET search_path = pg_catalog, keppora, pg_temp;
ALTER FUNCTION keppora_check_books() SET search_path = pg_catalog, keppora, pg_temp;
ALTER FUNCTION keppora_add_counter(name, text) SET search_path = pg_catalog, keppora, pg_temp;
ALTER FUNCTION keppora_entry_stays() SET search_path = pg_catalog, keppora, pg_temp;

-- The rules a sale and the tables' checks call, the same as before, each pinned now too. A SQL
-- function with a path of its own is no longer written into the statements that call it, and
-- would be read and planned again in each transaction; in PL/pgSQL its plans are kept.
-- The change stored under the key, if any: the card's total as it left it. Each change asks
-- it first, so that one sent again answers as stored.
CREATE OR REPLACE FUNCTION keppora_stored_change(change_key uuid) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN coalesce((SELECT e.total_after FROM keppora_entry e WHERE e.key = change_key),
                    (SELECT c.total FROM keppora_change_key c WHERE c.key = change_key));
END
$$;

CREATE OR REPLACE FUNCTION keppora_card_shape(card text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN CASE WHEN card ~ '^[0-9]{1,64}$' THEN true
    ELSE card <> ''
       AND card !~ '[/\\:*?"<>|\[\]\x01-\x1f\x7f]'
       AND card !~ '^[ .　]' AND card !~ '[ .　]$'
       AND upper(split_part(card, '.', 1)) NOT IN (
           'CON', 'PRN', 'AUX', 'NUL', 'COM1', 'COM2', 'COM3', 'COM4', 'COM5', 'COM6', 'COM7',
           'COM8', 'COM9', 'LPT1', 'LPT2', 'LPT3', 'LPT4', 'LPT5', 'LPT6', 'LPT7', 'LPT8', 'LPT9')
       AND lower(card) NOT IN ('vip.ini', '账目明细.txt', '备份', '.keppora.lock',
                               '.vip.ini.lock', '.keppora.journal')
       AND lower(card || '.txt') NOT IN ('vip.ini', '账目明细.txt', '备份', '.keppora.lock',
                                         '.vip.ini.lock', '.keppora.journal')
    END;
END
$$;

CREATE OR REPLACE FUNCTION keppora_card_usable(card text) RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN CASE WHEN card ~ '^[0-9]{1,64}$' THEN true
    ELSE keppora_card_shape(card) AND keppora_gbk_holds(card)
         AND octet_length(convert_to(card, 'GBK')) <= 64 END;
END
$$;

CREATE OR REPLACE FUNCTION keppora_whole(typed text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN CASE WHEN typed ~ '^[ \t]*[+-]?0*[0-9]{1,10}[ \t]*$' THEN
               CASE WHEN btrim(typed, E' \t')::bigint BETWEEN -2147483648 AND 2147483647
                    THEN btrim(typed, E' \t')::bigint::integer END END;
END
$$;

CREATE OR REPLACE FUNCTION keppora_total(balance integer, shown text) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN coalesce(shown, balance::text);
END
$$;

CREATE OR REPLACE FUNCTION keppora_typed(typed text, points integer) RETURNS text
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN CASE WHEN typed = points::text THEN NULL ELSE typed END;
END
$$;

CREATE OR REPLACE FUNCTION keppora_shop_of(counter name) RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN (SELECT s.shop FROM keppora_counter_shop s WHERE s.counter = $1);
END
$$;

CREATE OR REPLACE FUNCTION keppora_history_started(held keppora_member) RETURNS boolean
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN held.placeholder OR EXISTS (
        SELECT FROM keppora_entry e
        WHERE e.card = held.card AND e.in_history AND coalesce(e.text, 'x') <> '');
END
$$;

-- Whether the text a counter typed can be stored: no control character (a line break would start
-- another line of a card's history or of the member file), every character one GBK holds, and
-- at most `bytes` GBK bytes.
CREATE FUNCTION keppora_text_fits(t text, bytes integer) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    IF t ~ '[\x01-\x1f\x7f]' THEN
        RETURN false;
    END IF;
    IF t !~ '[^\x01-\x7f]' THEN
        RETURN octet_length(t) <= bytes;
    END IF;
    RETURN octet_length(convert_to(t, 'GBK')) <= bytes;
EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
    RETURN false;
END
$$;

-- The chain's clock. An entry's time is the server's, in the chain's time zone (the server's own
-- when this was made). A kept addition's time is the counter's, when it was kept: not later than
-- now, give or take the clocks' difference, nor earlier than the counter's last contact with the
-- server, less the days a counter may sell out of reach.
CREATE TABLE keppora_clock (
    only_one boolean PRIMARY KEY DEFAULT true CHECK (only_one),
    time_zone text NOT NULL CHECK (now() AT TIME ZONE time_zone IS NOT NULL),
    clocks_apart interval NOT NULL DEFAULT interval '5 minutes' CHECK (clocks_apart >= interval '0'),
    kept_offline interval NOT NULL DEFAULT interval '7 days' CHECK (kept_offline >= interval '0')
);
INSERT INTO keppora_clock (time_zone) VALUES (current_setting('TimeZone'));

-- The time now, as entries are stamped: to the second, in the chain's time zone.
CREATE FUNCTION keppora_now() RETURNS timestamp
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN (SELECT date_trunc('second', now() AT TIME ZONE c.time_zone) FROM keppora_clock c);
END
$$;

-- When each counter's login last reached the server: at a sign-in, when its sender found the
-- server again, and with each batch of kept additions.
CREATE TABLE keppora_counter_contact (
    counter name PRIMARY KEY,
    at timestamptz NOT NULL
);

CREATE FUNCTION keppora_note_contact() RETURNS void
LANGUAGE sql SET search_path = pg_catalog, keppora, pg_temp AS $$
    INSERT INTO keppora_counter_contact AS c (counter, at) VALUES (session_user, now())
        ON CONFLICT (counter) DO UPDATE SET at = greatest(c.at, excluded.at)
$$;

-- An addition or a redemption of the points typed, stamped with `stamped`. The total the cashier
-- saw is compared under the card's lock; an addition sent without one (kept while the counter was
-- offline) applies to whatever total is stored, since additions commute, and is a positive whole
-- number: points are taken off only where the balance is checked. Answers 'saved', 'done' for a
-- key stored before, or the refusal's word, in the same order of checks as the program's own.
CREATE FUNCTION keppora_apply_points(change_key uuid, card_number text, redeeming boolean,
                                     points_typed text, item_typed text, total_seen text,
                                     stamped timestamp)
RETURNS TABLE (answer text, total text)
LANGUAGE plpgsql SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    points integer := keppora_whole(points_typed);
    held keppora_member;
    unknown boolean := false;
    balance_now bigint;
    shop_here text;
BEGIN
    -- A change sent again answers as stored.
    total := keppora_stored_change(change_key);
    IF total IS NOT NULL THEN
        answer := 'done'; RETURN NEXT; RETURN;
    END IF;
    IF card_number IS NULL OR NOT keppora_card_usable(card_number) THEN
        answer := 'bad_card'; RETURN NEXT; RETURN;
    END IF;
    IF (points_typed ~ '[^\x01-\x7f]' AND NOT keppora_gbk_holds(points_typed))
       OR (redeeming AND item_typed IS NOT NULL AND NOT keppora_text_fits(item_typed, 40)) THEN
        answer := 'bad_text'; RETURN NEXT; RETURN;
    END IF;
    IF points IS NULL OR (redeeming AND points < 0) OR redeeming IS NULL OR stamped IS NULL THEN
        answer := 'bad_points'; RETURN NEXT; RETURN;
    END IF;
    IF total_seen IS NULL AND NOT redeeming AND points <= 0 THEN
        answer := 'not_positive'; RETURN NEXT; RETURN;
    END IF;
    IF total_seen IS NULL AND redeeming THEN
        answer := 'no_total_seen'; RETURN NEXT; RETURN;
    END IF;
    SELECT * INTO held FROM keppora_member m WHERE m.card = card_number FOR UPDATE;
    IF NOT FOUND THEN
        IF total_seen IS NULL THEN
            answer := 'unknown_card'; RETURN NEXT; RETURN;
        END IF;
        -- A card nobody knows has no points yet; it is made only for a change that goes ahead.
        held.card := card_number; held.balance := 0; held.shown := ''; held.has_history := false;
        unknown := true;
    END IF;
    total := keppora_total(held.balance, held.shown);
    IF total_seen IS NOT NULL AND total_seen <> total THEN
        answer := 'changed'; RETURN NEXT; RETURN;
    END IF;
    IF held.shown <> '' AND keppora_whole(held.shown) IS NULL THEN
        answer := 'not_whole'; RETURN NEXT; RETURN;
    END IF;
    IF redeeming AND held.balance < points THEN
        answer := 'short'; RETURN NEXT; RETURN;
    END IF;
    balance_now := held.balance::bigint + CASE WHEN redeeming THEN -points ELSE points END;
    IF balance_now NOT BETWEEN -2147483648 AND 2147483647 THEN
        answer := 'out_of_range'; RETURN NEXT; RETURN;
    END IF;
    IF unknown THEN
        held := keppora_lock_card(card_number, true);
        IF keppora_total(held.balance, held.shown) <> total THEN  -- made meanwhile elsewhere
            total := keppora_total(held.balance, held.shown);
            answer := 'changed'; RETURN NEXT; RETURN;
        END IF;
    END IF;
    -- The entry and the card's new balance together, as keppora_store_entry stores them (written
    -- out here: a sale is the counter's busiest call).
    total := balance_now::text;
    shop_here := keppora_shop_of(session_user);
    INSERT INTO keppora_entry (key, kind, card, points, typed, item, made, in_history, in_ledger,
                               ledger_points, total_after, shop)
    VALUES (change_key, CASE WHEN redeeming THEN 'redemption' ELSE 'addition' END::keppora_entry_kind,
            card_number, (balance_now - held.balance)::integer,
            keppora_typed(points_typed, points), CASE WHEN redeeming THEN item_typed END, stamped,
            held.has_history, NOT redeeming, CASE WHEN NOT redeeming THEN points END, total,
            shop_here);
    UPDATE keppora_member m
    SET balance = balance_now, shown = NULL,
        listed = coalesce(m.listed, nextval('keppora_member_order')),
        shop = CASE WHEN m.listed IS NULL THEN shop_here ELSE m.shop END
    WHERE m.card = card_number;
    answer := 'saved'; RETURN NEXT;
END
$$;

-- A counter's addition or redemption, at the server's time.
CREATE FUNCTION keppora_change_points(change_key uuid, card_number text, redeeming boolean,
                                      points_typed text, item_typed text, total_seen text)
RETURNS TABLE (answer text, total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN QUERY SELECT a.answer, a.total
        FROM keppora_apply_points(change_key, card_number, redeeming, points_typed, item_typed,
                                  total_seen, keppora_now()) a;
END
$$;

-- Takes back the card's last entry, an addition or a redemption named by its key, once, at the
-- server's time.
CREATE FUNCTION keppora_take_back(change_key uuid, card_number text, entry_key uuid,
                                  total_seen text)
RETURNS TABLE (answer text, total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    held keppora_member;
    taken keppora_entry;
    balance_now bigint;
BEGIN
    -- A change sent again answers as stored.
    total := keppora_stored_change(change_key);
    IF total IS NOT NULL THEN
        answer := 'done'; RETURN NEXT; RETURN;
    END IF;
    IF card_number IS NULL OR NOT keppora_card_usable(card_number) THEN
        answer := 'bad_card'; RETURN NEXT; RETURN;
    END IF;
    IF total_seen IS NULL THEN
        answer := 'no_total_seen'; RETURN NEXT; RETURN;
    END IF;
    held := keppora_lock_card(card_number, false);
    SELECT * INTO taken FROM keppora_entry e WHERE e.key = entry_key;
    IF held.card IS NULL OR taken.card IS DISTINCT FROM card_number
       OR taken.kind NOT IN ('addition', 'redemption') THEN
        answer := 'no_entry'; RETURN NEXT; RETURN;
    END IF;
    IF EXISTS (SELECT FROM keppora_entry e WHERE e.takes_back = entry_key) THEN
        answer := 'taken_back'; RETURN NEXT; RETURN;
    END IF;
    IF EXISTS (SELECT FROM keppora_entry e
               WHERE e.card = card_number AND e.position > taken.position) THEN
        answer := 'not_last'; RETURN NEXT; RETURN;
    END IF;
    total := keppora_total(held.balance, held.shown);
    IF total_seen <> total THEN
        answer := 'changed'; RETURN NEXT; RETURN;
    END IF;
    IF held.shown <> '' AND keppora_whole(held.shown) IS NULL THEN
        answer := 'not_whole'; RETURN NEXT; RETURN;
    END IF;
    balance_now := held.balance::bigint - taken.points;
    -- The take-back's own points are a whole number too: the opposite of the lowest is none.
    IF balance_now NOT BETWEEN -2147483648 AND 2147483647 OR taken.points = -2147483648 THEN
        answer := 'out_of_range'; RETURN NEXT; RETURN;
    END IF;
    total := keppora_store_entry(change_key, held, 'take_back', -taken.points, NULL, NULL,
                                 entry_key, keppora_now(), taken.kind = 'addition');
    answer := 'saved'; RETURN NEXT;
END
$$;

-- Enrols the card, refused as 'taken' when it has a name or a total. A history holding entries
-- is kept and the remark and the opening entry go at its end; the placeholder alone gives way.
-- The name, the phone and the remark are each one line of at most as many GBK bytes as their box
-- shows.
CREATE OR REPLACE FUNCTION keppora_enrol(change_key uuid, card_number text, new_name text,
                                         new_phone text, opening_typed text, remark_typed text)
RETURNS TABLE (answer text, total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    opening integer := coalesce(keppora_whole(opening_typed), 0);
    held keppora_member;
    fresh boolean;
    shop_here text := keppora_shop_of(session_user);
BEGIN
    -- A change sent again answers as stored.
    total := keppora_stored_change(change_key);
    IF total IS NOT NULL THEN
        answer := 'done'; RETURN NEXT; RETURN;
    END IF;
    IF card_number IS NULL OR NOT keppora_card_usable(card_number) THEN
        answer := 'bad_card'; RETURN NEXT; RETURN;
    END IF;
    IF new_name IS NULL OR new_phone IS NULL OR opening_typed IS NULL OR remark_typed IS NULL
       OR NOT keppora_text_fits(new_name, 32) OR NOT keppora_text_fits(new_phone, 32)
       OR NOT keppora_text_fits(remark_typed, 100) OR NOT keppora_gbk_holds(opening_typed) THEN
        answer := 'bad_text'; RETURN NEXT; RETURN;
    END IF;
    IF opening_typed <> '' AND keppora_whole(opening_typed) IS NULL THEN
        answer := 'bad_points'; RETURN NEXT; RETURN;
    END IF;
    held := keppora_lock_card(card_number, true);
    IF held.name <> '' OR keppora_total(held.balance, held.shown) <> '' THEN
        answer := 'taken'; total := keppora_total(held.balance, held.shown); RETURN NEXT; RETURN;
    END IF;
    fresh := NOT EXISTS (SELECT FROM keppora_entry e WHERE e.card = card_number AND e.in_history);
    total := opening_typed;
    INSERT INTO keppora_entry (key, kind, card, points, typed, remark, in_history, in_ledger,
                               total_after, shop)
    VALUES (change_key, 'opening', card_number, opening - held.balance,
            keppora_typed(opening_typed, opening), remark_typed, true, false, total, shop_here);
    UPDATE keppora_member m
    SET name = new_name, phone = new_phone, balance = opening,
        shown = keppora_typed(opening_typed, opening), has_history = true,
        placeholder = m.placeholder AND NOT fresh,
        listed = CASE WHEN new_name <> '' OR opening_typed <> ''
                      THEN coalesce(m.listed, nextval('keppora_member_order')) END,
        shop = coalesce(m.shop, shop_here)
    WHERE m.card = card_number;
    answer := 'saved'; RETURN NEXT;
END
$$;

-- Additions a counter kept while the server was out of reach, sent later in one batch: one round
-- trip and one transaction for many, each in the order it was made, with its own key and no total
-- seen, at the time it was kept. Keys and times come as text and are read here, entry by entry,
-- so that no entry can make the server refuse the batch: a key that is no UUID answers 'bad_key',
-- a time that is no time, or lies ahead of the server's clock or before the counter's last
-- contact less the days a counter may keep additions, 'bad_time'; an addition the server has
-- already, under its key, answers 'done' and is not stored again; any other refusal its word,
-- and an error in one entry 'failed' with the SQLSTATE and message for the counter's log. A card
-- another session holds past the lock's limit (or a deadlock between two batches) answers 'later'
-- for that entry and ends the batch there, so the batch keeps within the statement's limit; what
-- is not answered is sent again.
CREATE FUNCTION keppora_add_kept(keys text[], cards text[], points text[], stamps text[])
RETURNS TABLE (key text, answer text, total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    entries integer := coalesce(cardinality(keys), 0);
    clock keppora_clock;
    latest timestamp;
    earliest timestamp;
    stamped timestamp;
BEGIN
    IF coalesce(cardinality(cards), 0) <> entries OR coalesce(cardinality(points), 0) <> entries
       OR coalesce(cardinality(stamps), 0) <> entries THEN
        RAISE EXCEPTION 'keppora_add_kept takes as many cards, points and time stamps as keys';
    END IF;
    SELECT * INTO clock FROM keppora_clock;
    latest := (now() AT TIME ZONE clock.time_zone) + clock.clocks_apart;
    SELECT c.at AT TIME ZONE clock.time_zone INTO earliest
        FROM keppora_counter_contact c WHERE c.counter = session_user;
    earliest := coalesce(earliest, now() AT TIME ZONE clock.time_zone) - clock.kept_offline;
    PERFORM keppora_note_contact();
    FOR i IN 1 .. entries LOOP
        key := keys[i];
        total := NULL;
        BEGIN
            IF keys[i] IS NULL OR keys[i] !~
                   '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$' THEN
                answer := 'bad_key';
            ELSIF stamps[i] IS NULL
                  OR stamps[i] !~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' THEN
                answer := 'bad_time';
            ELSE
                stamped := stamps[i]::timestamp;  -- 2026-13-45 raises, answered below
                IF stamped NOT BETWEEN earliest AND latest THEN
                    answer := 'bad_time';
                ELSE
                    SELECT a.answer, a.total INTO answer, total
                    FROM keppora_apply_points(keys[i]::uuid, cards[i], false, points[i], NULL,
                                              NULL, stamped) a;
                END IF;
            END IF;
        EXCEPTION
            WHEN datetime_field_overflow OR invalid_datetime_format THEN
                answer := 'bad_time'; total := NULL;
            WHEN unique_violation THEN
                -- Stored meanwhile under the same key: the same addition, first sent before the
                -- link went down, whose session ended only now.
                total := keppora_stored_change(keys[i]::uuid);
                answer := CASE WHEN total IS NULL THEN 'later' ELSE 'done' END;
            WHEN lock_not_available OR deadlock_detected OR serialization_failure THEN
                answer := 'later'; total := NULL;
                RETURN NEXT;
                RETURN;
            WHEN OTHERS THEN
                answer := 'failed'; total := SQLSTATE || ' ' || SQLERRM;
        END;
        RETURN NEXT;
    END LOOP;
END
$$;

-- The administrator password. Every check is a row here, whether the password was right or not;
-- the wrong ones are kept for the owner (keppora_password_failure) and counted: per login, and
-- across the chain.
CREATE TABLE keppora_password_attempt (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    at timestamptz NOT NULL DEFAULT clock_timestamp(),
    login_role text NOT NULL,
    application text NOT NULL,
    client_address inet,
    right_password boolean NOT NULL,
    made_by xid8 NOT NULL DEFAULT pg_current_xact_id()  -- the transaction that checked it
);
CREATE INDEX keppora_password_attempt_wrong ON keppora_password_attempt (at)
    WHERE NOT right_password;
CREATE INDEX keppora_password_attempt_wrong_by ON keppora_password_attempt (login_role, at)
    WHERE NOT right_password;
INSERT INTO keppora_password_attempt (at, login_role, application, client_address,
                                      right_password)
SELECT f.at, f.login_role, f.application, f.client_address, false
FROM keppora_password_failure f ORDER BY f.at;
DROP TABLE keppora_password_failure;
CREATE VIEW keppora_password_failure AS
    SELECT a.at, a.login_role, a.application, a.client_address
    FROM keppora_password_attempt a WHERE NOT a.right_password;

-- failures_allowed wrong passwords of one login within failure_pause, or failures_in_all of all
-- logins together, and the checks of that login, or of all, wait until the oldest of them are
-- older than failure_pause.
ALTER TABLE keppora_password_setting
    ADD COLUMN failures_in_all integer NOT NULL DEFAULT 30 CHECK (failures_in_all > 0);

-- Checks the password typed, and answers 'checked' with the attempt's number, which
-- keppora_password_answer turns into right or wrong once the check is committed: a caller that
-- rolls its transaction back learns nothing, and one that learns is counted. Or 'wait' with the
-- seconds and whose failures hold it ('login' or 'chain'), or 'busy' while another session of
-- the same login is checking. Nothing here waits on a row or a lock another login can hold. A
-- text over 72 bytes, or the empty one, is always wrong. A hash cheaper than the cost set is made
-- again at that cost for a right password; the cost is paid for a wrong one too, so that the time
-- taken does not tell them apart.
DO $$
DECLARE
    crypto name := (SELECT n.nspname FROM pg_catalog.pg_extension e
                    JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace
                    WHERE e.extname = 'pgcrypto');
BEGIN
    EXECUTE pg_catalog.format($made$
CREATE FUNCTION keppora_try_password(typed text)
RETURNS TABLE (answer text, wait_seconds integer, whose text, attempt bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $body$
DECLARE
    setting keppora_password_setting;
    now_at timestamptz := clock_timestamp();
    failures bigint;
    freed timestamptz;
    stored text;
    remade text;
    right_one boolean;
BEGIN
    -- A login's own sessions may hold this lock (a check, or a transaction left open after one).
    IF NOT pg_try_advisory_xact_lock(hashtext('keppora_try_password'),
                                     (SELECT r.oid FROM pg_roles r WHERE r.rolname = session_user)::integer)
    THEN
        answer := 'busy'; RETURN NEXT; RETURN;
    END IF;
    SELECT * INTO setting FROM keppora_password_setting;
    SELECT count(*) INTO failures FROM keppora_password_attempt a
        WHERE NOT a.right_password AND a.login_role = session_user
          AND a.at > now_at - setting.failure_pause;
    IF failures >= setting.failures_allowed THEN
        SELECT a.at INTO freed FROM keppora_password_attempt a
            WHERE NOT a.right_password AND a.login_role = session_user
              AND a.at > now_at - setting.failure_pause
            ORDER BY a.at OFFSET failures - setting.failures_allowed LIMIT 1;
        answer := 'wait'; whose := 'login';
        wait_seconds := greatest(1, ceil(extract(epoch FROM freed + setting.failure_pause - now_at)));
        RETURN NEXT; RETURN;
    END IF;
    SELECT count(*) INTO failures FROM keppora_password_attempt a
        WHERE NOT a.right_password AND a.at > now_at - setting.failure_pause;
    IF failures >= setting.failures_in_all THEN
        SELECT a.at INTO freed FROM keppora_password_attempt a
            WHERE NOT a.right_password AND a.at > now_at - setting.failure_pause
            ORDER BY a.at OFFSET failures - setting.failures_in_all LIMIT 1;
        answer := 'wait'; whose := 'chain';
        wait_seconds := greatest(1, ceil(extract(epoch FROM freed + setting.failure_pause - now_at)));
        RETURN NEXT; RETURN;
    END IF;
    SELECT p.hash INTO stored FROM keppora_password p;
    right_one := stored IS NOT NULL AND octet_length(typed) BETWEEN 1 AND 72
                 AND stored = %1$I.crypt(typed, stored);
    IF stored IS NOT NULL
       AND coalesce(substring(stored FROM '^\$2a\$(\d\d)\$')::integer, 0) < setting.hash_cost THEN
        remade := %1$I.crypt(coalesce(typed, ''), %1$I.gen_salt('bf'::text, setting.hash_cost));
        IF right_one THEN
            UPDATE keppora_password p SET hash = remade
            WHERE p.only_one AND p.ctid IN (SELECT q.ctid FROM keppora_password q
                                            FOR UPDATE SKIP LOCKED);
        END IF;
    END IF;
    PERFORM keppora_note_contact();
    INSERT INTO keppora_password_attempt (login_role, application, client_address, right_password)
        VALUES (session_user, current_setting('application_name'), inet_client_addr(),
                coalesce(right_one, false))
        RETURNING id INTO attempt;
    answer := 'checked'; RETURN NEXT;
END
$body$;

-- Sets the password when there is none; false when there is one already. One longer than 72
-- bytes is refused.
CREATE OR REPLACE FUNCTION keppora_set_first_password(password text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $body$
BEGIN
    IF password = '' THEN
        RETURN false;
    END IF;
    IF octet_length(password) > 72 THEN
        RAISE EXCEPTION 'the administrator password is longer than 72 bytes'
            USING ERRCODE = 'string_data_right_truncation';
    END IF;
    INSERT INTO keppora_password (hash)
        VALUES (%1$I.crypt(password, %1$I.gen_salt('bf'::text,
                                                   (SELECT s.hash_cost FROM keppora_password_setting s))))
        ON CONFLICT DO NOTHING;
    RETURN FOUND;
END
$body$;
$made$, crypto);
END
$$;

-- Right or wrong, for an attempt of this login whose check is committed; 'unknown' for any
-- other. A wrong password is written to the server's log, naming the login.
CREATE FUNCTION keppora_password_answer(attempt_number bigint) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    attempt keppora_password_attempt;
BEGIN
    SELECT * INTO attempt FROM keppora_password_attempt a
        WHERE a.id = attempt_number AND a.login_role = session_user;
    IF NOT FOUND OR pg_xact_status(attempt.made_by) IS DISTINCT FROM 'committed' THEN
        RETURN 'unknown';
    END IF;
    IF attempt.right_password THEN
        RETURN 'right';
    END IF;
    RAISE LOG 'Keppora: wrong administrator password from role %, application "%", address %',
        attempt.login_role, attempt.application, attempt.client_address;
    RETURN 'wrong';
END
$$;

-- What a counter keeps to sign in while its server is out of reach: a stamp of the password that
-- changes whenever the password does (a digest of its hash, which tells nothing of the password),
-- and how many wrong passwords the server allows within how many seconds. Notes the counter's
-- contact.
CREATE FUNCTION keppora_password_stamp()
RETURNS TABLE (stamp text, failures_allowed integer, pause_seconds integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    PERFORM keppora_note_contact();
    RETURN QUERY
    SELECT coalesce((SELECT encode(sha256(convert_to(p.hash, 'UTF8')), 'hex')
                     FROM keppora_password p), ''),
           s.failures_allowed, ceil(extract(epoch FROM s.failure_pause))::integer
    FROM keppora_password_setting s;
END
$$;

-- What of the server's set-up would let a counter's login reach past its functions, each with
-- the SQL that mends it; none when all is well. Checked by --init, the upgrade and --check. A
-- counter is the group keppora_counter and every role that is a member of it.
CREATE FUNCTION keppora_setup_problems() RETURNS TABLE (problem text, mend text)
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    counters oid[];
    allowed text[] := ARRAY[
        'keppora_add_kept(text[],text[],text[],text[])',
        'keppora_change_points(uuid,text,boolean,text,text,text)', 'keppora_check_books()',
        'keppora_enrol(uuid,text,text,text,text,text)', 'keppora_has_password()',
        'keppora_look_up(text)', 'keppora_password_answer(bigint)',
        'keppora_password_stamp()', 'keppora_set_first_password(text)',
        'keppora_stored_change(uuid)', 'keppora_take_back(uuid,text,uuid,text)',
        'keppora_try_password(text)'];
    owner_oid oid := (SELECT n.nspowner FROM pg_namespace n WHERE n.nspname = 'keppora');
    found record;
BEGIN
    -- Members indeed: pg_has_role counts a superuser as a member of every role.
    WITH RECURSIVE member(oid) AS (
        SELECT r.oid FROM pg_roles r WHERE r.rolname = 'keppora_counter'
        UNION
        SELECT m.member FROM pg_auth_members m JOIN member ON m.roleid = member.oid)
    SELECT array_agg(member.oid) INTO counters FROM member;
    counters := coalesce(counters, '{}');
    -- Counters that are superusers pass every check.
    FOR found IN SELECT r.rolname FROM pg_roles r
                 WHERE r.oid = ANY (counters) AND (r.rolsuper OR r.rolbypassrls)
                 ORDER BY r.rolname LOOP
        problem := format('收银台的角色 %s 是超级用户，数据库里什么都能改。', found.rolname);
        mend := format('ALTER ROLE %I NOSUPERUSER NOBYPASSRLS;', found.rolname);
        RETURN NEXT;
    END LOOP;
    -- Who may create in a schema on the functions' path: a look-alike of a function or table
    -- made there would run, or be read, with the owner's rights.
    FOR found IN
        SELECT DISTINCT n.nspname, a.grantee
        FROM pg_namespace n, aclexplode(coalesce(n.nspacl, acldefault('n', n.nspowner))) a
        WHERE n.nspname IN ('pg_catalog', 'keppora') AND a.privilege_type = 'CREATE'
          AND CASE WHEN a.grantee = 0 THEN true
                   ELSE EXISTS (SELECT FROM unnest(counters) c
                                WHERE pg_has_role(c, a.grantee, 'MEMBER')) END
        ORDER BY n.nspname, a.grantee LOOP
        problem := format('%s可以在模式 %s 里建立函数和表：收银台就能放进和 Keppora 用的函数同名的函数，让它以店主的身份运行。',
                          CASE WHEN found.grantee = 0 THEN '所有角色（PUBLIC）'
                               ELSE '收银台（通过角色 ' || pg_get_userbyid(found.grantee) || '）' END,
                          found.nspname);
        mend := format('REVOKE CREATE ON SCHEMA %I FROM %s;', found.nspname,
                       CASE WHEN found.grantee = 0 THEN 'PUBLIC'
                            ELSE quote_ident(pg_get_userbyid(found.grantee)) END);
        RETURN NEXT;
    END LOOP;
    FOR found IN
        SELECT n.nspname, n.nspowner FROM pg_namespace n
        WHERE n.nspname IN ('pg_catalog', 'keppora')
          AND EXISTS (SELECT FROM unnest(counters) c WHERE pg_has_role(c, n.nspowner, 'MEMBER'))
        ORDER BY n.nspname LOOP
        problem := format('模式 %s 属于收银台也是成员的角色 %s。', found.nspname,
                          pg_get_userbyid(found.nspowner));
        mend := format('ALTER SCHEMA %I OWNER TO %I;', found.nspname, current_user);
        RETURN NEXT;
    END LOOP;
    -- Everything in the schema is the owner's (or an extension's, such as pgcrypto).
    FOR found IN
        SELECT format('%s keppora.%I', CASE c.relkind WHEN 'S' THEN 'SEQUENCE' WHEN 'v' THEN 'VIEW'
                                                      ELSE 'TABLE' END, c.relname) AS object,
               c.relowner AS owner_of
        FROM pg_class c
        WHERE c.relnamespace = 'keppora'::regnamespace AND c.relkind IN ('r', 'p', 'v', 'S', 'm', 'f')
          AND c.relowner <> owner_oid
          AND NOT EXISTS (SELECT FROM pg_depend d WHERE d.classid = 'pg_class'::regclass
                          AND d.objid = c.oid AND d.deptype = 'e')
        UNION ALL
        SELECT format('%s keppora.%I(%s)', CASE p.prokind WHEN 'p' THEN 'PROCEDURE'
                                                          WHEN 'a' THEN 'AGGREGATE'
                                                          ELSE 'FUNCTION' END,
                      p.proname, oidvectortypes(p.proargtypes)),
               p.proowner
        FROM pg_proc p
        WHERE p.pronamespace = 'keppora'::regnamespace AND p.proowner <> owner_oid
          AND NOT EXISTS (SELECT FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass
                          AND d.objid = p.oid AND d.deptype = 'e')
        ORDER BY 1 LOOP
        problem := format('模式 keppora 里的 %s 不属于店主，而属于 %s。', found.object,
                          pg_get_userbyid(found.owner_of));
        mend := format('ALTER %s OWNER TO %I;', found.object, pg_get_userbyid(owner_oid));
        RETURN NEXT;
    END LOOP;
    -- The counters read the books and change them only through their functions.
    FOR found IN
        SELECT DISTINCT format('keppora.%I', c.relname) AS object, c.relkind, a.grantee
        FROM pg_class c, aclexplode(c.relacl) a
        WHERE c.relnamespace = 'keppora'::regnamespace AND c.relkind IN ('r', 'p', 'v', 'S', 'm')
          AND (a.privilege_type IN ('INSERT', 'UPDATE', 'DELETE', 'TRUNCATE', 'REFERENCES',
                                    'TRIGGER', 'USAGE')
               -- the hash, and whether a check not yet committed was right
               OR (a.privilege_type = 'SELECT' AND c.relname IN (
                       'keppora_password', 'keppora_password_attempt', 'keppora_password_failure')))
          AND a.grantee <> c.relowner
          AND CASE WHEN a.grantee = 0 THEN true
                   ELSE EXISTS (SELECT FROM unnest(counters) r
                                WHERE pg_has_role(r, a.grantee, 'MEMBER')) END
        ORDER BY 1, 3 LOOP
        problem := format('收银台可以直接读写 %s（不经过 Keppora 的函数）。', found.object);
        mend := format('REVOKE %s ON %s FROM %s;',
                       CASE WHEN found.relkind = 'S' THEN 'USAGE, UPDATE'
                            WHEN found.object IN ('keppora.keppora_password',
                                 'keppora.keppora_password_attempt',
                                 'keppora.keppora_password_failure')
                            THEN 'ALL'
                            ELSE 'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER' END,
                       CASE WHEN found.relkind = 'S' THEN 'SEQUENCE ' ELSE 'TABLE ' END
                           || found.object,
                       CASE WHEN found.grantee = 0 THEN 'PUBLIC'
                            ELSE quote_ident(pg_get_userbyid(found.grantee)) END);
        RETURN NEXT;
    END LOOP;
    FOR found IN
        SELECT DISTINCT format('keppora.%I(%s)', p.proname,
                               oidvectortypes(p.proargtypes)) AS object, a.grantee
        FROM pg_proc p, aclexplode(coalesce(p.proacl, acldefault('f', p.proowner))) a
        WHERE p.pronamespace = 'keppora'::regnamespace AND a.privilege_type = 'EXECUTE'
          AND p.prorettype <> 'trigger'::regtype  -- runs only as a trigger
          AND a.grantee <> p.proowner
          AND CASE WHEN a.grantee = 0 THEN true
                   ELSE EXISTS (SELECT FROM unnest(counters) r
                                WHERE pg_has_role(r, a.grantee, 'MEMBER')) END
          AND replace(substring(p.oid::regprocedure::text FROM '[^.]*$'), ' ', '')
              NOT IN (SELECT replace(x, ' ', '') FROM unnest(allowed) x)
          AND NOT EXISTS (SELECT FROM pg_depend d WHERE d.classid = 'pg_proc'::regclass
                          AND d.objid = p.oid AND d.deptype = 'e')
        ORDER BY 1, 2 LOOP
        problem := format('收银台可以直接运行 Keppora 自己内部用的函数 %s。', found.object);
        mend := format('REVOKE EXECUTE ON FUNCTION %s FROM %s;', found.object,
                       CASE WHEN found.grantee = 0 THEN 'PUBLIC'
                            ELSE quote_ident(pg_get_userbyid(found.grantee)) END);
        RETURN NEXT;
    END LOOP;
END
$$;

-- The counters' group may use the schema, read the books and run the counter's operations, and
-- no more; the functions only the owner runs, and those the others call, are nobody else's.
REVOKE ALL ON FUNCTION keppora_text_fits(text, integer), keppora_now(), keppora_note_contact(),
    keppora_apply_points(uuid, text, boolean, text, text, text, timestamp),
    keppora_change_points(uuid, text, boolean, text, text, text),
    keppora_take_back(uuid, text, uuid, text), keppora_add_kept(text[], text[], text[], text[]),
    keppora_try_password(text), keppora_password_answer(bigint), keppora_password_stamp(),
    keppora_set_first_password(text), keppora_setup_problems() FROM PUBLIC;
DO $$
BEGIN
    IF EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'keppora_counter') THEN
        GRANT USAGE ON SCHEMA keppora TO keppora_counter;
        GRANT EXECUTE ON FUNCTION keppora_change_points(uuid, text, boolean, text, text, text),
            keppora_take_back(uuid, text, uuid, text),
            keppora_add_kept(text[], text[], text[], text[]), keppora_try_password(text),
            keppora_password_answer(bigint), keppora_password_stamp(),
            keppora_set_first_password(text)
            TO keppora_counter;
    END IF;
END
$$;
