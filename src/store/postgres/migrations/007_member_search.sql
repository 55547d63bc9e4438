-- 查找会员 on the server, in one round trip a keystroke, whatever the number of members. Each
-- member has a row that the server alone writes, from the member's own card, name and phone,
-- whenever they change: the texts the search compares (keppora_member_search), with an inverted
-- index of their keys (every piece of one to three characters of each text, every run of up to
-- three letters the name spells in pinyin, and a few longer ones). A text many members hold is
-- found among the first members by card; any other through the index: text of up to three
-- characters by its key alone, longer text by its keys first, then compared whole.
-- The pinyin readings are the program's own table, written into keppora_pinyin by the migration.

-- The Mandarin readings of each character GBK holds, as the program's pinyin table gives them:
-- without tones, lower case, ü as v.
CREATE TABLE keppora_pinyin (
    hanzi text COLLATE "C" PRIMARY KEY CHECK (char_length(hanzi) = 1),
    readings text[] NOT NULL CHECK (cardinality(readings) > 0)
);
-- @pinyin-readings@

-- Every reading once, for telling which letters can begin one.
CREATE TABLE keppora_syllable (
    syllable text COLLATE "C" PRIMARY KEY
);
INSERT INTO keppora_syllable SELECT DISTINCT unnest(p.readings) FROM keppora_pinyin p;

-- ASCII letters in lower case, and nothing else: a cashier's capitals find the same member, and
-- no other letter changes (as in a data folder).
CREATE FUNCTION keppora_fold(t text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN pg_catalog.translate(t, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz');
END
$$;

-- A card's place in the list: numbers by their value (then as written, 007 before 07), then
-- the cards that are no numbers, by their GBK bytes.
CREATE FUNCTION keppora_card_order(card text) RETURNS bytea
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    significant text;
BEGIN
    IF card ~ '^[0-9]+$' THEN
        significant := pg_catalog.ltrim(card, '0');
        RETURN '\x00'::bytea
               || pg_catalog.set_byte('\x00'::bytea, 0, pg_catalog.octet_length(significant))
               || pg_catalog.convert_to(significant, 'UTF8')
               || pg_catalog.convert_to(card, 'UTF8');
    END IF;
    RETURN '\x01'::bytea || pg_catalog.convert_to(card, 'GBK');
END
$$;

-- The readings of each character of a name, as its pinyin is matched: an ASCII letter stands
-- for itself, a character without a reading (a digit, a blank) for nothing. One element a
-- character, its readings parted by commas.
CREATE FUNCTION keppora_readings_of(name text) RETURNS text[]
LANGUAGE plpgsql STABLE STRICT SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    IF name = '' THEN
        RETURN '{}';
    END IF;
    RETURN ARRAY(
        SELECT CASE WHEN t.c ~ '^[A-Za-z]$' THEN keppora_fold(t.c)
                    ELSE coalesce((SELECT pg_catalog.array_to_string(p.readings, ',')
                                   FROM keppora_pinyin p WHERE p.hanzi = t.c), '') END
        FROM pg_catalog.regexp_split_to_table(name, '') WITH ORDINALITY AS t(c, n)
        ORDER BY t.n);
END
$$;

-- A name's readings as the pinyin pattern (keppora_pinyin_pattern) reads them, from
-- keppora_readings_of: each character's between braces, {zhang}{san}; {} for a character without
-- one.
CREATE FUNCTION keppora_spelled(readings text[]) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN coalesce((SELECT pg_catalog.string_agg('{' || r || '}', '' ORDER BY n)
                     FROM pg_catalog.unnest(readings) WITH ORDINALITY AS t(r, n)), '');
END
$$;

-- Every run of one to three letters a name holds by pinyin, from its readings
-- (keppora_readings_of): from any character on, a start of one of its readings, then of the next
-- character's, and so on; after a line break, each reading of four letters or more, for
-- letters that spell one character alone; and, after a tab, each start of three letters or more
-- of a reading with the first letter of the next character's, for letters that go on past it.
CREATE FUNCTION keppora_pinyin_keys(readings text[]) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    keys text[] := '{}';
    characters integer := coalesce(pg_catalog.array_length(readings, 1), 0);
    first text;
    second text;
    third text;
    run text;
BEGIN
    FOR i IN 1 .. characters LOOP
        FOREACH first IN ARRAY pg_catalog.string_to_array(readings[i], ',') LOOP
            IF pg_catalog.char_length(first) >= 4 THEN
                keys := keys || (E'\n' || first);
            END IF;
            -- A start of three letters or more, and the first letter of the next character:
            -- after a tab.
            IF i < characters THEN
                FOR a IN 3 .. pg_catalog.char_length(first) LOOP
                    FOREACH second IN ARRAY pg_catalog.string_to_array(readings[i + 1], ',') LOOP
                        keys := keys || (E'\t' || pg_catalog.left(first, a)
                                         || pg_catalog.left(second, 1));
                    END LOOP;
                END LOOP;
            END IF;
            FOR a IN 1 .. least(3, pg_catalog.char_length(first)) LOOP
                keys := keys || pg_catalog.left(first, a);
                CONTINUE WHEN a = 3 OR i = characters;
                FOREACH second IN ARRAY pg_catalog.string_to_array(readings[i + 1], ',') LOOP
                    FOR b IN 1 .. least(3 - a, pg_catalog.char_length(second)) LOOP
                        run := pg_catalog.left(first, a) || pg_catalog.left(second, b);
                        keys := keys || run;
                        CONTINUE WHEN a + b = 3 OR i + 1 = characters;
                        FOREACH third IN ARRAY pg_catalog.string_to_array(readings[i + 2], ',')
                        LOOP
                            keys := keys || (run || pg_catalog.left(third, 1));
                        END LOOP;
                    END LOOP;
                END LOOP;
            END LOOP;
        END LOOP;
    END LOOP;
    RETURN keys;
END
$$;

-- The search keys of a member, from its row's texts (folded, a line each) and the name's
-- readings (spelled): every piece of one to three characters of each text, and the name's
-- pinyin keys (keppora_pinyin_keys), each once. Made of its arguments alone, so that the index
-- can keep them without the row holding them. Costly, as the planner is told: a search reads the
-- keys from the index rather than make them again for each row. Never compiled: the planner takes
-- each set of a few rows here for a thousand, and would spend more on compiling than on running
-- it.
CREATE FUNCTION keppora_search_keys(folded text, spelled text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE STRICT COST 100000
SET search_path = pg_catalog, keppora, pg_temp SET jit = off AS $$
DECLARE
    readings text[] := CASE WHEN spelled = '' THEN '{}'::text[]
                            ELSE pg_catalog.string_to_array(
                                     pg_catalog.substr(spelled, 2,
                                                       pg_catalog.char_length(spelled) - 2),
                                     '}{') END;
BEGIN
    RETURN ARRAY(
        SELECT DISTINCT k FROM (
            SELECT pg_catalog.substr(f, i, n) AS k
            FROM pg_catalog.unnest(pg_catalog.string_to_array(folded, E'\n')) f,
                 pg_catalog.generate_series(1, 3) n,
                 pg_catalog.generate_series(1, pg_catalog.char_length(f) - n + 1) i
            UNION ALL
            SELECT pg_catalog.unnest(keppora_pinyin_keys(readings))) keys
        ORDER BY k);
END
$$;

-- A member as the search finds one: enrolled (a name or a total), with the texts compared, in a
-- narrow row read in card order, and its keys in an inverted index made from the row (the row
-- does not hold them). Written by the server alone, from keppora_member, whenever what it is
-- made of changes; no counter may write here.
CREATE TABLE keppora_member_search (
    card text COLLATE "C" PRIMARY KEY REFERENCES keppora_member (card) ON DELETE CASCADE,
    card_order bytea NOT NULL UNIQUE,
    folded text NOT NULL,   -- the card, the name and the phone, a line each, keppora_fold'ed
    spelled text NOT NULL   -- the name's readings, as keppora_spelled gives them
);
CREATE INDEX keppora_member_search_keys ON keppora_member_search
    USING gin (keppora_search_keys(folded, spelled));

CREATE FUNCTION keppora_search_row(m keppora_member) RETURNS keppora_member_search
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN ROW(m.card, keppora_card_order(m.card),
               keppora_fold(m.card) || E'\n' || keppora_fold(m.name) || E'\n'
                   || keppora_fold(m.phone),
               keppora_spelled(keppora_readings_of(m.name)));
END
$$;

-- Whether the search lists the member: one that became a member, with a name or a total.
CREATE FUNCTION keppora_searched(m keppora_member) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    RETURN m.listed IS NOT NULL AND (m.name <> '' OR keppora_total(m.balance, m.shown) <> '');
END
$$;

-- Keeps a member's search row as the member is: made, made again or dropped whenever the card,
-- the name, the phone or whether it is listed changes (an enrolment, an import, a rename by the
-- owner); a sale, which changes none of them, is not slowed by it.
CREATE FUNCTION keppora_keep_search_row() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog, keppora, pg_temp AS $$
BEGIN
    IF TG_OP = 'UPDATE' THEN
        DELETE FROM keppora_member_search s WHERE s.card = OLD.card;
    END IF;
    IF keppora_searched(NEW) THEN
        INSERT INTO keppora_member_search SELECT r.* FROM keppora_search_row(NEW) r;
    END IF;
    RETURN NULL;
END
$$;
CREATE TRIGGER keppora_member_searched_made AFTER INSERT ON keppora_member
    FOR EACH ROW WHEN (NEW.listed IS NOT NULL) EXECUTE FUNCTION keppora_keep_search_row();
CREATE TRIGGER keppora_member_searched_changed AFTER UPDATE ON keppora_member
    FOR EACH ROW
    WHEN (OLD.card IS DISTINCT FROM NEW.card OR OLD.name IS DISTINCT FROM NEW.name
          OR OLD.phone IS DISTINCT FROM NEW.phone
          OR (OLD.listed IS NULL) <> (NEW.listed IS NULL)
          OR (coalesce(OLD.shown, 'x') = '') <> (coalesce(NEW.shown, 'x') = ''))
    EXECUTE FUNCTION keppora_keep_search_row();

-- The members there are now.
INSERT INTO keppora_member_search
SELECT r.* FROM keppora_member m, keppora_search_row(m) r WHERE keppora_searched(m);
-- So that the first searches after an upgrade are planned on what the table holds.
ANALYZE keppora_member_search;

-- The regular expression that finds the letters in a name's readings (keppora_spelled) by pinyin:
-- the first letter begins a reading, and each next one goes on in the same reading or begins a
-- reading of the next character. Only for letters a to z.
CREATE FUNCTION keppora_pinyin_pattern(letters text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    pattern text := '[{,]' || pg_catalog.left(letters, 1);
BEGIN
    FOR i IN 2 .. pg_catalog.char_length(letters) LOOP
        pattern := pattern || '(?:[a-z,]*\}\{(?:[a-z]*,)*)?' || pg_catalog.substr(letters, i, 1);
    END LOOP;
    RETURN pattern;
END
$$;

-- The members whose card, name or phone holds the typed text (blanks around it left off, ASCII
-- letters regardless of case), or whose name spells it in pinyin when it is letters alone; every
-- member for no text; nobody for text GBK cannot hold. The first row holds no member: its `more`
-- tells how many matched beyond the `shown` rows after it, counted up to `counted`, and `beyond`
-- whether more than that matched. The members follow by card. Never compiled, as the keys are
-- not: a keystroke's statements are over before compiling them would be. Memory enough that the
-- index's matches of a single letter among a million members stay exact, rather than whole pages
-- whose rows would each have their keys made again.
CREATE FUNCTION keppora_find_members(typed text, shown integer, counted integer)
RETURNS TABLE (card text, name text, phone text, total text, more integer, beyond boolean)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, keppora, pg_temp
SET jit = off SET work_mem = '16MB' AS $$
DECLARE
    wanted text := keppora_fold(pg_catalog.btrim(coalesce(typed, ''), ' ' || E'\t' || '　'));
    rows_shown integer := least(greatest(coalesce(shown, 0), 0), 1000);
    rows_counted integer := least(greatest(coalesce(counted, 0), 0), 100000);
    typed_length integer := pg_catalog.char_length(wanted);
    found text;
    indexed text;
    grams text[];
    beginnings text[];
    beginnings_sought text;
    pattern text := keppora_pinyin_pattern(wanted);
    matched integer;
    first_cards text[];
    probed text[];
    -- How many members at the head of the list are looked at first.
    head constant integer := 5000;
BEGIN
    -- A text GBK cannot hold, or a line break, is in no member's card, name or phone.
    IF NOT keppora_gbk_holds(wanted) OR wanted ~ '[\r\n]' THEN
        more := 0; beyond := false; RETURN NEXT; RETURN;
    END IF;
    -- Whether a row matches, from its texts alone (found); and what the index narrows the rows
    -- to first (indexed): exactly the rows found, for up to three characters.
    IF typed_length = 0 THEN
        found := 'true';
        indexed := 'true';
    ELSE
        found := 'pg_catalog.strpos(s.folded, $1) > 0';
        IF wanted ~ '^[a-z]+$' AND typed_length <= 63 THEN
            found := found || ' OR s.spelled ~ $4';
        END IF;
        found := '(' || found || ')';
        indexed := 'keppora_search_keys(s.folded, s.spelled) @> ARRAY[$1]';
    END IF;
    IF typed_length > 3 THEN
        grams := ARRAY(SELECT DISTINCT pg_catalog.substr(wanted, i, 3)
                       FROM pg_catalog.generate_series(1, typed_length - 2) i);
        indexed := 'keppora_search_keys(s.folded, s.spelled) @> $2';
        IF wanted ~ '^[a-z]+$' AND typed_length <= 63 THEN
            -- By pinyin: the first three letters are a key, and so is what follows where the
            -- first character's letters end (a start of a reading, or one letter for an ASCII
            -- letter): the next three letters, and, after a start of three letters or more, that
            -- start with the next letter. Or the letters are the start of one reading of one
            -- character. One set of keys for each place the first character's letters may end.
            SELECT pg_catalog.string_agg(
                       ' OR keppora_search_keys(s.folded, s.spelled) @> '
                       || pg_catalog.quote_literal(ARRAY[
                              pg_catalog.left(wanted, 3), pg_catalog.substr(wanted, a + 1, 3)]
                              || CASE WHEN a >= 3
                                      THEN ARRAY[E'\t' || pg_catalog.left(wanted, a + 1)]
                                      ELSE '{}'::text[] END)
                       || '::text[]', '' ORDER BY a)
                INTO beginnings_sought
                FROM pg_catalog.generate_series(1, typed_length - 1) a
                WHERE a = 1 OR EXISTS (
                    SELECT FROM keppora_syllable y
                    WHERE y.syllable >= pg_catalog.left(wanted, a)
                      AND y.syllable < pg_catalog.left(wanted, a) || '~'
                      AND pg_catalog.starts_with(y.syllable, pg_catalog.left(wanted, a)));
            beginnings := ARRAY(
                SELECT E'\n' || y.syllable FROM keppora_syllable y
                WHERE y.syllable >= wanted AND y.syllable < wanted || '~'
                  AND pg_catalog.starts_with(y.syllable, wanted));
            indexed := '(' || indexed || coalesce(beginnings_sought, '')
                       || ' OR keppora_search_keys(s.folded, s.spelled) && $3)';
        END IF;
        indexed := indexed || ' AND ' || found;
    END IF;
    -- First the members at the head of the list, by card: when the text is in many of them, the
    -- first found there are the first of all, and enough to count. Their texts alone tell.
    EXECUTE 'SELECT pg_catalog.count(*)::integer, '
            || 'pg_catalog.array_agg(f.card ORDER BY f.card_order) '
            || 'FROM (SELECT s.card, s.card_order FROM (SELECT * FROM keppora_member_search '
            || 'ORDER BY card_order LIMIT $6) s WHERE ' || found || ' LIMIT $5) f'
        INTO matched, first_cards
        USING wanted, grams, beginnings, pattern, rows_shown + rows_counted + 1, head;
    IF matched <= rows_shown + rows_counted THEN
        -- Otherwise through the index, up to one more than are shown and counted: when that is
        -- all of them, the first by card are among them.
        probed := first_cards;
        EXECUTE 'SELECT pg_catalog.count(*)::integer, '
                || 'pg_catalog.array_agg(f.card ORDER BY f.card_order) '
                || 'FROM (SELECT s.card, s.card_order FROM keppora_member_search s '
                || 'WHERE ' || indexed || ' LIMIT $5) f'
            INTO matched, first_cards
            USING wanted, grams, beginnings, pattern, rows_shown + rows_counted + 1;
        IF matched > rows_shown + rows_counted THEN
            IF coalesce(pg_catalog.cardinality(probed), 0) >= rows_shown THEN
                first_cards := probed;
            ELSE
                EXECUTE 'SELECT pg_catalog.array_agg(f.card ORDER BY f.card_order) FROM '
                        || '(SELECT s.card, s.card_order FROM keppora_member_search s WHERE '
                        || indexed || ' ORDER BY s.card_order LIMIT $5) f'
                    INTO first_cards
                    USING wanted, grams, beginnings, pattern, rows_shown;
            END IF;
        END IF;
    END IF;
    first_cards := first_cards[1:rows_shown];
    more := least(greatest(matched - rows_shown, 0), rows_counted);
    beyond := matched > rows_shown + rows_counted;
    RETURN NEXT;
    more := NULL; beyond := NULL;
    RETURN QUERY
        SELECT m.card, m.name, m.phone, keppora_total(m.balance, m.shown), NULL::integer,
               NULL::boolean
        FROM pg_catalog.unnest(coalesce(first_cards, '{}')) WITH ORDINALITY AS f(card, n)
        JOIN keppora_member m ON m.card = f.card
        ORDER BY f.n;
END
$$;

-- The set-up's check, as before, knowing the search as one of the counter's operations.
-- What of the server's set-up would let a counter's login reach past its functions, each with
-- the SQL that mends it; none when all is well. Checked by --init, the upgrade and --check. A
-- counter is the group keppora_counter and every role that is a member of it.
CREATE OR REPLACE FUNCTION keppora_setup_problems() RETURNS TABLE (problem text, mend text)
LANGUAGE plpgsql STABLE SET search_path = pg_catalog, keppora, pg_temp AS $$
DECLARE
    counters oid[];
    allowed text[] := ARRAY[
        'keppora_add_kept(text[],text[],text[],text[])',
        'keppora_change_points(uuid,text,boolean,text,text,text)', 'keppora_check_books()',
        'keppora_enrol(uuid,text,text,text,text,text)',
        'keppora_find_members(text,integer,integer)', 'keppora_has_password()',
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

-- The counters may search, and no more: the search's tables and the functions that make its rows
-- are the owner's.
REVOKE ALL ON FUNCTION keppora_fold(text), keppora_card_order(text), keppora_readings_of(text),
    keppora_spelled(text[]), keppora_pinyin_keys(text[]),
    keppora_search_keys(text, text),
    keppora_search_row(keppora_member), keppora_searched(keppora_member),
    keppora_pinyin_pattern(text), keppora_find_members(text, integer, integer) FROM PUBLIC;
DO $$
BEGIN
    IF EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'keppora_counter') THEN
        GRANT EXECUTE ON FUNCTION keppora_find_members(text, integer, integer) TO keppora_counter;
    END IF;
END
$$;
