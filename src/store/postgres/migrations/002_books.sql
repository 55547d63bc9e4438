-- The chain's books. Every change is an entry the server checks and computes from what the
-- cashier typed: an entry is never changed or removed, and a card's balance is always the sum of
-- its entries. History and ledger text are not stored: the program makes them from the entries
-- in exactly the bytes a data folder holds (what was brought in from a folder, or kept as text
-- before, stays as its own text in an imported entry). Every entry names its counter (the login
-- role that made it) and that counter's shop.

-- The rules the program holds for what it stores, so that no counter can store what a data
-- folder could not hold.

-- Whether GBK holds the text (the database's conversion is the one the program uses, CP936).
CREATE FUNCTION keppora_gbk_holds(t text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF t !~ '[^\x01-\x7f]' THEN
        RETURN true;  -- ASCII, as card numbers and points are: no need to try
    END IF;
    PERFORM convert_to(t, 'GBK');
    RETURN true;
EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
    RETURN false;
END
$$;

-- A card number names a history file and a member-file section: nothing that could name a
-- path (/, \, ..), a leading or trailing blank or dot, a device name, a file the program keeps in
-- its data folder (as itself or with .txt), a control character, more than 64 GBK bytes. GBK
-- itself is checked apart (keppora_gbk_holds), since a CHECK may not catch its error. Digits
-- alone, a shop's usual card, are told at once. These few rules take no SET clause, so the
-- planner writes them into the CHECKs and queries that use them.
CREATE FUNCTION keppora_card_shape(card text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN card ~ '^[0-9]{1,64}$' THEN true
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
    END
$$;

-- STABLE, as the GBK conversion it uses is.
CREATE FUNCTION keppora_card_usable(card text) RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN card ~ '^[0-9]{1,64}$' THEN true
    ELSE keppora_card_shape(card) AND keppora_gbk_holds(card)
         AND octet_length(convert_to(card, 'GBK')) <= 64 END
$$;

-- Points as typed, read as the program reads them: blanks around, a sign, digits, a 32-bit
-- whole number; NULL for anything else.
CREATE FUNCTION keppora_whole(typed text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN typed ~ '^[ \t]*[+-]?0*[0-9]{1,10}[ \t]*$' THEN
               CASE WHEN btrim(typed, E' \t')::bigint BETWEEN -2147483648 AND 2147483647
                    THEN btrim(typed, E' \t')::bigint::integer END END
$$;

-- The total as a card shows it: its balance, or the text it reads as when that is not the
-- balance in plain digits.
CREATE FUNCTION keppora_total(balance integer, shown text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(shown, balance::text)
$$;

-- The points as typed when they read otherwise than the plain number ("050", " 50", "+50"), so
-- that the lines made from the entry copy them as typed; NULL when they are the plain number.
CREATE FUNCTION keppora_typed(typed text, points integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN typed = points::text THEN NULL ELSE typed END
$$;

-- Which shop each counter sells for: a counter is a login role of its own, a member of the
-- group role keppora_counter. Kept by the owner (keppora --add-counter).
CREATE TABLE keppora_counter_shop (
    counter name PRIMARY KEY,
    shop text NOT NULL CHECK (shop <> '' AND octet_length(convert_to(shop, 'GBK')) > 0)
);

CREATE FUNCTION keppora_shop_of(counter name) RETURNS text
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT shop FROM keppora_counter_shop WHERE keppora_counter_shop.counter = $1
$$;

-- Every card the server knows: a member, a card a look-up gave the placeholder history, or one
-- brought in with points. Card numbers compare byte by byte (COLLATE "C"), whatever the
-- database's language: as a data folder's file names do, and fast. The members are those with a name or a total, listed in the order
-- they became members (as a member file lists its sections).
CREATE SEQUENCE keppora_member_order;
ALTER TABLE keppora_member RENAME TO keppora_member_texts;
CREATE TABLE keppora_member (
    card text COLLATE "C" PRIMARY KEY
        CHECK (keppora_card_shape(card) AND octet_length(convert_to(card, 'GBK')) <= 64),
    listed bigint UNIQUE,
    -- Each is one line of the member file: a line break would start another item or member there.
    name text NOT NULL DEFAULT ''
        CHECK (convert_to(name, 'GBK') IS NOT NULL AND name !~ '[\r\n]'),
    phone text NOT NULL DEFAULT ''
        CHECK (convert_to(phone, 'GBK') IS NOT NULL AND phone !~ '[\r\n]'),
    balance integer NOT NULL DEFAULT 0,
    -- NULL: the total is the balance. Otherwise the text the total reads as: '' for a card with
    -- no points yet, the opening points as typed ("0100"), or text that is no whole number kept
    -- from before these books (no change is made to such a card until it is put right).
    shown text CHECK (shown IS NULL OR (balance = coalesce(keppora_whole(shown), 0)
                                        AND shown !~ '[\r\n]')),
    has_history boolean NOT NULL DEFAULT false,
    placeholder boolean NOT NULL DEFAULT false,  -- the history starts with the placeholder
    shop text  -- where the card became a member
);

CREATE TYPE keppora_entry_kind AS ENUM ('opening', 'addition', 'redemption', 'take_back',
                                        'imported');

CREATE TABLE keppora_entry (
    position bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    key uuid NOT NULL UNIQUE DEFAULT gen_random_uuid(),  -- the counter's, for its changes
    kind keppora_entry_kind NOT NULL,
    card text COLLATE "C" REFERENCES keppora_member (card),  -- NULL only for an imported line
    points integer NOT NULL,                     -- what it adds to the card's balance
    typed text,    -- the points as typed, when not the plain number (see keppora_typed)
    item text,     -- a redemption's item, as typed
    remark text,   -- an opening's remark, as typed
    takes_back uuid UNIQUE REFERENCES keppora_entry (key),  -- once only
    made timestamp CHECK (made BETWEEN '1000-01-01' AND '9999-12-31 23:59:59'),  -- its time stamp
    in_history boolean NOT NULL,  -- whether the card had a history to write its line into
    in_ledger boolean NOT NULL,
    ledger_points integer,  -- its points in the ledger; NULL for an imported line that does not read
    text text,              -- an imported entry's own text: a card's history, or a ledger line
    total_after text,       -- the card's total as it left it, answered to the change sent again
    shop text,
    counter name NOT NULL DEFAULT session_user,
    stored timestamptz NOT NULL DEFAULT now(),
    CHECK (card IS NOT NULL OR (kind = 'imported' AND in_ledger AND points = 0)),
    CHECK ((kind = 'take_back') = (takes_back IS NOT NULL)),
    CHECK (item IS NULL OR convert_to(item, 'GBK') IS NOT NULL),
    CHECK (remark IS NULL OR convert_to(remark, 'GBK') IS NOT NULL)
);
CREATE INDEX keppora_entry_card ON keppora_entry (card, position);
CREATE INDEX keppora_entry_ledger_day ON keppora_entry ((made::date)) WHERE in_ledger;

CREATE FUNCTION keppora_entry_stays() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    RAISE EXCEPTION 'an entry is never changed or removed: a mistake is put right by a new entry';
END
$$;
CREATE TRIGGER keppora_entry_stays BEFORE UPDATE OR DELETE ON keppora_entry
    FOR EACH ROW EXECUTE FUNCTION keppora_entry_stays();
CREATE TRIGGER keppora_entry_stays_whole BEFORE TRUNCATE ON keppora_entry
    FOR EACH STATEMENT EXECUTE FUNCTION keppora_entry_stays();

-- What the texts kept so far become. Each member keeps its total and its history as an
-- imported entry; a card with only a history keeps it; every ledger line stays, in order, with
-- the points and time stamp it reads as.
DO $$
DECLARE
    problems text;
BEGIN
    -- Texts no counter of these books could store (a card that names a path, a character GBK
    -- cannot hold, a line break in a member's item) are not turned into books unseen: the owner
    -- puts them right first.
    SELECT string_agg(format('%L', card), ', ') INTO problems
    FROM (SELECT card, name || phone || points AS texts, true AS items FROM keppora_member_texts
          UNION ALL SELECT card, piece, false FROM keppora_history) t
    WHERE NOT keppora_card_usable(card) OR NOT keppora_gbk_holds(texts)
       OR (items AND texts ~ '[\r\n]');
    IF problems IS NOT NULL THEN
        RAISE EXCEPTION 'these cards cannot be kept as they are: %', problems
            USING HINT = 'put them right or remove them with SQL, then start Keppora again';
    END IF;
    SELECT string_agg(position::text, ', ') INTO problems
    FROM keppora_ledger WHERE NOT keppora_gbk_holds(line);
    IF problems IS NOT NULL THEN
        RAISE EXCEPTION 'these ledger lines cannot be kept as they are: %', problems
            USING HINT = 'put them right or remove them with SQL, then start Keppora again';
    END IF;
END
$$;

INSERT INTO keppora_member (card, listed, name, phone, balance, shown, has_history, placeholder)
SELECT m.card,
       CASE WHEN m.name <> '' OR m.points <> ''
            THEN row_number() OVER (PARTITION BY m.name <> '' OR m.points <> ''
                                    ORDER BY m.position) END,
       m.name, m.phone, coalesce(keppora_whole(m.points), 0),
       CASE WHEN m.points = keppora_whole(m.points)::text THEN NULL ELSE m.points END,
       h.text IS NOT NULL, coalesce(h.text = '未找到原始备注', false)
FROM keppora_member_texts m
LEFT JOIN (SELECT card, string_agg(piece, '' ORDER BY position) AS text
           FROM keppora_history GROUP BY card) h USING (card);

INSERT INTO keppora_member (card, shown, has_history, placeholder)
SELECT h.card, '', true, h.text = '未找到原始备注'
FROM (SELECT card, string_agg(piece, '' ORDER BY position) AS text
      FROM keppora_history GROUP BY card) h
WHERE NOT EXISTS (SELECT FROM keppora_member m WHERE m.card = h.card COLLATE "C");

-- A history that is the placeholder alone stays the placeholder, so enrolling the card starts
-- it afresh; an empty history holds no entry.
INSERT INTO keppora_entry (key, kind, card, points, in_history, in_ledger, text, total_after,
                           counter)
SELECT gen_random_uuid(), 'imported', m.card, m.balance, h.text IS NOT NULL, false, h.text,
       keppora_total(m.balance, m.shown), current_user
FROM keppora_member m
LEFT JOIN (SELECT card, string_agg(piece, '' ORDER BY position) AS text
           FROM keppora_history GROUP BY card) h
    ON h.card COLLATE "C" = m.card AND h.text NOT IN ('', '未找到原始备注')
WHERE m.balance <> 0 OR h.text IS NOT NULL
ORDER BY m.listed NULLS LAST, m.card;

INSERT INTO keppora_entry (key, kind, points, made, in_history, in_ledger, ledger_points, text,
                           counter)
SELECT gen_random_uuid(), 'imported', 0,
       CASE WHEN l.day IS NOT NULL THEN make_timestamp(t[1]::integer, t[2]::integer,
            t[3]::integer, t[4]::integer, t[5]::integer, t[6]::double precision) END,
       false, true, l.points, l.line, current_user
FROM keppora_ledger l
LEFT JOIN LATERAL regexp_match(l.line,
    '当前时间：([0-9]{4})年([0-9]{1,2})月([0-9]{1,2})日([0-9]{1,2})时([0-9]{1,2})分([0-9]{1,2})秒$')
    AS t ON true
ORDER BY l.position;

SELECT setval('keppora_member_order', coalesce((SELECT max(listed) FROM keppora_member), 0) + 1,
              false);

-- The keys of changes stored before stay, so a change sent before and again now is not stored
-- twice; the texts they made are in the entries above.
ALTER TABLE keppora_change RENAME TO keppora_change_key;
DROP FUNCTION keppora_look_up(text, text);
DROP FUNCTION keppora_change_points(uuid, text, text, text, text, text, integer, date);
DROP FUNCTION keppora_enrol(uuid, text, text, text, text, text, text);
DROP TABLE keppora_history, keppora_ledger, keppora_member_texts;

-- The change stored under the key, if any: the card's total as it left it.
CREATE OR REPLACE FUNCTION keppora_stored_change(change_key uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT coalesce((SELECT e.total_after FROM keppora_entry e WHERE e.key = change_key),
                    (SELECT c.total FROM keppora_change_key c WHERE c.key = change_key))
$$;

-- The card's row, locked for a change; made when a change finds no card (as a data folder
-- writes the card's total into a new section). NULL when it is not there and not to be made.
CREATE FUNCTION keppora_lock_card(card_number text, make boolean)
RETURNS keppora_member
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    found_card keppora_member;
BEGIN
    SELECT * INTO found_card FROM keppora_member m WHERE m.card = card_number FOR UPDATE;
    IF NOT FOUND AND make THEN
        INSERT INTO keppora_member (card, shown) VALUES (card_number, '') ON CONFLICT DO NOTHING;
        SELECT * INTO found_card FROM keppora_member m WHERE m.card = card_number FOR UPDATE;
    END IF;
    RETURN found_card;
END
$$;

-- Stores the entry and the card's new balance together; the card is a member from now on.
CREATE FUNCTION keppora_store_entry(change_key uuid, held keppora_member, entry_kind
                                    keppora_entry_kind, change integer, points_typed text,
                                    item_typed text, taken_back uuid, stamped timestamp,
                                    ledger boolean)
RETURNS text
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    shop_here text := keppora_shop_of(session_user);
    total_now text := (held.balance + change)::text;
BEGIN
    INSERT INTO keppora_entry (key, kind, card, points, typed, item, takes_back, made,
                               in_history, in_ledger, ledger_points, total_after, shop)
    VALUES (change_key, entry_kind, held.card, change, points_typed, item_typed, taken_back,
            stamped, held.has_history, ledger, CASE WHEN ledger THEN change END, total_now,
            shop_here);
    UPDATE keppora_member m
    SET balance = held.balance + change, shown = NULL,
        listed = coalesce(m.listed, nextval('keppora_member_order')),
        shop = CASE WHEN m.listed IS NULL THEN shop_here ELSE m.shop END
    WHERE m.card = held.card;
    RETURN total_now;
END
$$;

-- An addition or a redemption of the points typed. The total the cashier saw is compared under
-- the card's lock; an addition sent without one (kept while the counter was offline) applies to
-- whatever total is stored, since additions commute. Answers 'saved', 'done' for a key stored
-- before, or the refusal's word, in the same order of checks as the program's own.
CREATE FUNCTION keppora_change_points(change_key uuid, card_number text, redeeming boolean,
                                      points_typed text, item_typed text, total_seen text,
                                      stamped timestamp)
RETURNS TABLE (answer text, total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    points integer := keppora_whole(points_typed);
    held keppora_member;
    unknown boolean := false;
    balance_now bigint;
BEGIN
    -- A change sent again answers as stored.
    SELECT e.total_after INTO total FROM keppora_entry e WHERE e.key = change_key;
    IF NOT FOUND THEN
        SELECT c.total INTO total FROM keppora_change_key c WHERE c.key = change_key;
    END IF;
    IF FOUND THEN
        answer := 'done'; RETURN NEXT; RETURN;
    END IF;
    IF card_number IS NULL OR NOT keppora_card_usable(card_number) THEN
        answer := 'bad_card'; RETURN NEXT; RETURN;
    END IF;
    IF (points_typed ~ '[^\x01-\x7f]' AND NOT keppora_gbk_holds(points_typed))
       OR (item_typed ~ '[^\x01-\x7f]' AND NOT keppora_gbk_holds(item_typed)) THEN
        answer := 'bad_text'; RETURN NEXT; RETURN;
    END IF;
    IF points IS NULL OR (redeeming AND points < 0) OR redeeming IS NULL OR stamped IS NULL THEN
        answer := 'bad_points'; RETURN NEXT; RETURN;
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
    INSERT INTO keppora_entry (key, kind, card, points, typed, item, made, in_history, in_ledger,
                               ledger_points, total_after, shop)
    VALUES (change_key, CASE WHEN redeeming THEN 'redemption' ELSE 'addition' END::keppora_entry_kind,
            card_number, (balance_now - held.balance)::integer,
            keppora_typed(points_typed, points), CASE WHEN redeeming THEN item_typed END, stamped,
            held.has_history, NOT redeeming, CASE WHEN NOT redeeming THEN points END, total,
            keppora_shop_of(session_user));
    UPDATE keppora_member m
    SET balance = balance_now, shown = NULL,
        listed = coalesce(m.listed, nextval('keppora_member_order')),
        shop = CASE WHEN m.listed IS NULL THEN keppora_shop_of(session_user) ELSE m.shop END
    WHERE m.card = card_number;
    answer := 'saved'; RETURN NEXT;
END
$$;

-- Takes back the card's last entry, an addition or a redemption named by its key, once.
CREATE FUNCTION keppora_take_back(change_key uuid, card_number text, entry_key uuid,
                                  total_seen text, stamped timestamp)
RETURNS TABLE (answer text, total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    held keppora_member;
    taken keppora_entry;
    balance_now bigint;
BEGIN
    -- A change sent again answers as stored.
    SELECT e.total_after INTO total FROM keppora_entry e WHERE e.key = change_key;
    IF NOT FOUND THEN
        SELECT c.total INTO total FROM keppora_change_key c WHERE c.key = change_key;
    END IF;
    IF FOUND THEN
        answer := 'done'; RETURN NEXT; RETURN;
    END IF;
    IF card_number IS NULL OR NOT keppora_card_usable(card_number) THEN
        answer := 'bad_card'; RETURN NEXT; RETURN;
    END IF;
    IF stamped IS NULL THEN
        answer := 'bad_points'; RETURN NEXT; RETURN;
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
                                 entry_key, stamped, taken.kind = 'addition');
    answer := 'saved'; RETURN NEXT;
END
$$;

-- Enrols the card, refused as 'taken' when it has a name or a total. A history holding entries
-- is kept and the remark and the opening entry go at its end; the placeholder alone gives way.
CREATE FUNCTION keppora_enrol(change_key uuid, card_number text, new_name text, new_phone text,
                              opening_typed text, remark_typed text)
RETURNS TABLE (answer text, total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    opening integer := coalesce(keppora_whole(opening_typed), 0);
    held keppora_member;
    fresh boolean;
    shop_here text := keppora_shop_of(session_user);
BEGIN
    -- A change sent again answers as stored.
    SELECT e.total_after INTO total FROM keppora_entry e WHERE e.key = change_key;
    IF NOT FOUND THEN
        SELECT c.total INTO total FROM keppora_change_key c WHERE c.key = change_key;
    END IF;
    IF FOUND THEN
        answer := 'done'; RETURN NEXT; RETURN;
    END IF;
    IF card_number IS NULL OR NOT keppora_card_usable(card_number) THEN
        answer := 'bad_card'; RETURN NEXT; RETURN;
    END IF;
    IF new_name IS NULL OR new_phone IS NULL OR opening_typed IS NULL OR remark_typed IS NULL
       OR NOT keppora_gbk_holds(new_name || new_phone || opening_typed || remark_typed)
       OR (new_name || new_phone) ~ '[\r\n]' THEN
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

-- Whether the card's history holds anything: the placeholder, or an entry.
CREATE FUNCTION keppora_history_started(held keppora_member) RETURNS boolean
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT held.placeholder OR EXISTS (
        SELECT FROM keppora_entry e
        WHERE e.card = held.card AND e.in_history AND coalesce(e.text, 'x') <> '')
$$;

-- A card's items and the entries its history is made of, in order; the first row carries the
-- card, with no entry when its history holds none. A card with no history yet is given the
-- placeholder, shown from its next look-up on (`placeholder` is false in the look-up that
-- starts it). No row for a card number that cannot be used.
CREATE FUNCTION keppora_look_up(card_number text)
RETURNS TABLE (member_name text, member_phone text, member_total text, placeholder boolean,
               kind text, points integer, typed text, item text, remark text, made text,
               imported text, taken_kind text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    held keppora_member;
BEGIN
    IF card_number IS NULL OR NOT keppora_card_usable(card_number) THEN
        RETURN;
    END IF;
    SELECT * INTO held FROM keppora_member m WHERE m.card = card_number;
    -- Looked at again under the card's lock before the placeholder is started: another counter
    -- may be enrolling the card this moment, starting its history with its remark.
    IF held.card IS NULL OR NOT keppora_history_started(held) THEN
        held := keppora_lock_card(card_number, true);
    END IF;
    IF NOT keppora_history_started(held) THEN
        UPDATE keppora_member m SET has_history = true, placeholder = true
        WHERE m.card = card_number;
        RETURN QUERY SELECT coalesce(held.name, ''), coalesce(held.phone, ''),
                            coalesce(keppora_total(held.balance, held.shown), ''), false,
                            NULL::text, NULL::integer, NULL::text, NULL::text, NULL::text,
                            NULL::text, NULL::text, NULL::text;
        RETURN;
    END IF;
    RETURN QUERY
    SELECT held.name, held.phone, keppora_total(held.balance, held.shown), held.placeholder,
           e.kind::text, e.points, e.typed, e.item, e.remark,
           to_char(e.made, 'YYYY-MM-DD HH24:MI:SS'), e.text, t.kind::text
    FROM (SELECT 1) AS one
    LEFT JOIN keppora_entry e ON e.card = card_number AND e.in_history
    LEFT JOIN keppora_entry t ON t.key = e.takes_back
    ORDER BY e.position;
END
$$;

-- Every card whose balance is not the sum of its entries; none when the books balance.
CREATE FUNCTION keppora_check_books()
RETURNS TABLE (card text, balance integer, entries_sum bigint)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT m.card, m.balance, coalesce(s.total, 0)
    FROM keppora_member m
    LEFT JOIN (SELECT e.card, sum(e.points) AS total FROM keppora_entry e
               WHERE e.card IS NOT NULL GROUP BY e.card) s USING (card)
    WHERE m.balance <> coalesce(s.total, 0)
    ORDER BY m.card
$$;

-- Names the shop a counter sells for; the owner's, never a counter's.
CREATE FUNCTION keppora_add_counter(counter_role name, shop_name text) RETURNS text
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = counter_role) THEN
        RETURN 'no_role';
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'keppora_counter')
       OR NOT pg_has_role(counter_role, 'keppora_counter', 'MEMBER') THEN
        RETURN 'not_counter';
    END IF;
    IF shop_name IS NULL OR shop_name = '' OR NOT keppora_gbk_holds(shop_name) THEN
        RETURN 'bad_text';
    END IF;
    INSERT INTO keppora_counter_shop (counter, shop) VALUES (counter_role, shop_name)
        ON CONFLICT (counter) DO UPDATE SET shop = excluded.shop;
    RETURN 'saved';
END
$$;

-- The counters may read the books and run the counter's operations, and no more: they cannot
-- change a table directly, read the password's hash, or name their own shop.
REVOKE ALL ON FUNCTION keppora_gbk_holds(text), keppora_card_shape(text),
    keppora_card_usable(text), keppora_whole(text), keppora_total(integer, text),
    keppora_typed(text, integer), keppora_shop_of(name), keppora_lock_card(text, boolean),
    keppora_history_started(keppora_member),
    keppora_store_entry(uuid, keppora_member, keppora_entry_kind, integer, text, text, uuid,
                        timestamp, boolean),
    keppora_change_points(uuid, text, boolean, text, text, text, timestamp),
    keppora_take_back(uuid, text, uuid, text, timestamp),
    keppora_enrol(uuid, text, text, text, text, text), keppora_look_up(text),
    keppora_check_books(), keppora_add_counter(name, text) FROM PUBLIC;
DO $$
BEGIN
    IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'keppora_counter') THEN
        GRANT SELECT ON keppora_member, keppora_entry, keppora_counter_shop, keppora_schema
            TO keppora_counter;
        GRANT EXECUTE ON FUNCTION
            keppora_change_points(uuid, text, boolean, text, text, text, timestamp),
            keppora_take_back(uuid, text, uuid, text, timestamp),
            keppora_enrol(uuid, text, text, text, text, text), keppora_look_up(text),
            keppora_check_books() TO keppora_counter;
    END IF;
END
$$;
