-- The members, their histories, the ledger, the administrator password and the keys of the
-- changes stored. Texts are kept exactly as the counter wrote them, so that what a look-up and
-- the report show is the same as from a data folder.

CREATE EXTENSION IF NOT EXISTS pgcrypto;

-- The members in the order they were enrolled; points as text, since a total may be no whole
-- number and is shown as it is held.
CREATE TABLE keppora_member (
    position bigint GENERATED ALWAYS AS IDENTITY UNIQUE,
    card text PRIMARY KEY,
    name text NOT NULL DEFAULT '',
    phone text NOT NULL DEFAULT '',
    points text NOT NULL DEFAULT ''
);

-- A card's history is its pieces joined in order: each piece is a line with its line break,
-- or a whole text as it was started.
CREATE TABLE keppora_history (
    card text NOT NULL,
    position bigint GENERATED ALWAYS AS IDENTITY,
    piece text NOT NULL,
    PRIMARY KEY (card, position)
);

-- One ledger line each, without its line break; points and day as the line reads, or NULL for
-- a line that does not read.
CREATE TABLE keppora_ledger (
    position bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    line text NOT NULL,
    points integer,
    day date
);
CREATE INDEX keppora_ledger_day ON keppora_ledger (day);

-- Every change stored, by the key the counter made for it: a change sent again is found here
-- and never applied twice.
CREATE TABLE keppora_change (
    key uuid PRIMARY KEY,
    card text NOT NULL,
    total text NOT NULL,
    made timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE keppora_password (
    only_one boolean PRIMARY KEY DEFAULT true CHECK (only_one),
    hash text NOT NULL
);

-- The change stored under the key, if any: its card's total as the change left it.
CREATE FUNCTION keppora_stored_change(change_key uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT total FROM keppora_change WHERE key = change_key
$$;

-- A card's items and history; a card with no history gets the placeholder, shown from its next
-- look-up on.
CREATE FUNCTION keppora_look_up(card_number text, placeholder text)
RETURNS TABLE (member_name text, member_phone text, member_points text, member_history text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    SELECT m.name, m.phone, m.points INTO member_name, member_phone, member_points
        FROM keppora_member m WHERE m.card = card_number;
    IF NOT FOUND THEN
        member_name := ''; member_phone := ''; member_points := '';
    END IF;
    SELECT coalesce(string_agg(h.piece, '' ORDER BY h.position), '') INTO member_history
        FROM keppora_history h WHERE h.card = card_number;
    IF member_history = '' THEN
        -- Two counters looking up one new card at once start its history once.
        PERFORM pg_advisory_xact_lock(hashtext('keppora_history'), hashtext(card_number));
        IF NOT EXISTS (SELECT FROM keppora_history h WHERE h.card = card_number AND h.piece <> '')
        THEN
            DELETE FROM keppora_history h WHERE h.card = card_number;
            INSERT INTO keppora_history (card, piece) VALUES (card_number, placeholder);
        END IF;
    END IF;
    RETURN NEXT;
END
$$;

-- Sets the card's total from total_seen to new_total, with its history line (when the card has
-- a history) and its ledger line (when given), all or nothing. Answers 'saved', 'done' when the
-- key was stored before, or 'changed' with the stored total when it is not total_seen.
CREATE FUNCTION keppora_change_points(change_key uuid, card_number text, total_seen text,
                                      new_total text, history_line text, ledger_line text,
                                      ledger_points integer, ledger_day date)
RETURNS TABLE (answer text, stored_total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    SELECT c.total INTO stored_total FROM keppora_change c WHERE c.key = change_key;
    IF FOUND THEN
        answer := 'done'; RETURN NEXT; RETURN;
    END IF;
    SELECT m.points INTO stored_total FROM keppora_member m WHERE m.card = card_number FOR UPDATE;
    IF NOT FOUND THEN
        IF total_seen <> '' THEN
            answer := 'changed'; stored_total := ''; RETURN NEXT; RETURN;
        END IF;
        -- A card enrolled meanwhile makes this fail as taken; the change is then run again.
        INSERT INTO keppora_member (card, points) VALUES (card_number, new_total);
    ELSIF stored_total <> total_seen THEN
        answer := 'changed'; RETURN NEXT; RETURN;
    ELSE
        UPDATE keppora_member m SET points = new_total WHERE m.card = card_number;
    END IF;
    IF EXISTS (SELECT FROM keppora_history h WHERE h.card = card_number) THEN
        INSERT INTO keppora_history (card, piece) VALUES (card_number, history_line || E'\r\n');
    END IF;
    IF ledger_line IS NOT NULL THEN
        INSERT INTO keppora_ledger (line, points, day)
            VALUES (ledger_line, ledger_points, ledger_day);
    END IF;
    INSERT INTO keppora_change (key, card, total) VALUES (change_key, card_number, new_total);
    answer := 'saved'; stored_total := new_total; RETURN NEXT;
END
$$;

-- Enrols the card, refused as 'taken' when it has a name or points. A history holding more
-- than the placeholder is kept and the start goes at its end.
CREATE FUNCTION keppora_enrol(change_key uuid, card_number text, new_name text, new_phone text,
                              opening_points text, start_text text, placeholder text)
RETURNS TABLE (answer text, stored_total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    known keppora_member%ROWTYPE;
    history text;
BEGIN
    SELECT c.total INTO stored_total FROM keppora_change c WHERE c.key = change_key;
    IF FOUND THEN
        answer := 'done'; RETURN NEXT; RETURN;
    END IF;
    SELECT * INTO known FROM keppora_member m WHERE m.card = card_number FOR UPDATE;
    IF FOUND AND (known.name <> '' OR known.points <> '') THEN
        answer := 'taken'; stored_total := known.points; RETURN NEXT; RETURN;
    END IF;
    SELECT coalesce(string_agg(h.piece, '' ORDER BY h.position), '') INTO history
        FROM keppora_history h WHERE h.card = card_number;
    IF history = '' OR history = placeholder THEN
        DELETE FROM keppora_history h WHERE h.card = card_number;
    END IF;
    INSERT INTO keppora_history (card, piece) VALUES (card_number, start_text || E'\r\n');
    IF known.card IS NULL THEN
        INSERT INTO keppora_member (card, name, phone, points)
            VALUES (card_number, new_name, new_phone, opening_points);
    ELSE
        UPDATE keppora_member m SET name = new_name, phone = new_phone, points = opening_points
            WHERE m.card = card_number;
    END IF;
    INSERT INTO keppora_change (key, card, total) VALUES (change_key, card_number, opening_points);
    answer := 'saved'; stored_total := opening_points; RETURN NEXT;
END
$$;

CREATE FUNCTION keppora_has_password() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT FROM keppora_password)
$$;

-- The empty password never signs in.
CREATE FUNCTION keppora_password_matches(typed text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT typed <> '' AND coalesce((SELECT hash = crypt(typed, hash) FROM keppora_password), false)
$$;

-- Sets the password when there is none; false when there is one already.
CREATE FUNCTION keppora_set_first_password(password text) RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF password = '' THEN
        RETURN false;
    END IF;
    INSERT INTO keppora_password (hash) VALUES (crypt(password, gen_salt('bf')))
        ON CONFLICT DO NOTHING;
    RETURN FOUND;
END
$$;

-- The counters' role, when the shop made one, may read and run the operations, and no more.
REVOKE ALL ON FUNCTION keppora_stored_change(uuid), keppora_look_up(text, text),
    keppora_change_points(uuid, text, text, text, text, text, integer, date),
    keppora_enrol(uuid, text, text, text, text, text, text), keppora_has_password(),
    keppora_password_matches(text), keppora_set_first_password(text) FROM PUBLIC;
DO $$
BEGIN
    IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'keppora_counter') THEN
        GRANT SELECT ON keppora_member, keppora_history, keppora_ledger, keppora_schema
            TO keppora_counter;
        GRANT EXECUTE ON FUNCTION keppora_stored_change(uuid), keppora_look_up(text, text),
            keppora_change_points(uuid, text, text, text, text, text, integer, date),
            keppora_enrol(uuid, text, text, text, text, text, text), keppora_has_password(),
            keppora_password_matches(text), keppora_set_first_password(text)
            TO keppora_counter;
    END IF;
END
$$;
