-- Additions a counter kept while the server was out of reach, sent later in one batch: one round
-- trip and one transaction for many. Each goes through keppora_change_points in the order it was
-- made, with its own key and no total seen (it applies to whatever the card holds then, as
-- additions commute): one the server has already, under its key, answers 'done' and is not
-- stored again. An entry the server refuses is answered with its word and the rest go on; an
-- error in one entry is answered for that entry ('failed', with the SQLSTATE and message for the
-- counter's log) rather than failing the batch. A card another session holds past the lock's
-- limit (or a deadlock between two batches) answers 'later' for that entry and ends the batch
-- there, so the batch keeps within the statement's limit; what is not answered is sent again.
CREATE FUNCTION keppora_add_kept(keys uuid[], cards text[], points text[], stamps timestamp[])
RETURNS TABLE (key uuid, answer text, total text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    entries integer := coalesce(cardinality(keys), 0);
BEGIN
    IF coalesce(cardinality(cards), 0) <> entries OR coalesce(cardinality(points), 0) <> entries
       OR coalesce(cardinality(stamps), 0) <> entries THEN
        RAISE EXCEPTION 'keppora_add_kept takes as many cards, points and time stamps as keys';
    END IF;
    FOR i IN 1 .. entries LOOP
        key := keys[i];
        BEGIN
            SELECT c.answer, c.total INTO answer, total
            FROM keppora_change_points(keys[i], cards[i], false, points[i], NULL, NULL, stamps[i]) c;
        EXCEPTION
            WHEN unique_violation THEN
                -- Stored meanwhile under the same key: the same addition, first sent before the
                -- link went down, whose session ended only now.
                total := keppora_stored_change(keys[i]);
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

REVOKE ALL ON FUNCTION keppora_add_kept(uuid[], text[], text[], timestamp[]) FROM PUBLIC;
DO $$
BEGIN
    IF EXISTS (SELECT FROM pg_roles WHERE rolname = 'keppora_counter') THEN
        GRANT EXECUTE ON FUNCTION keppora_add_kept(uuid[], text[], text[], timestamp[])
            TO keppora_counter;
    END IF;
END
$$;
