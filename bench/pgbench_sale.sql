-- What one sale writes, as plain SQL in one transaction: the card's row locked, its entry
-- inserted, its balance raised. scripts/pg-bench.sh times it with pgbench beside the program's
-- own sale, on the same server and the same shop.
\set member random(0, 99999)
BEGIN;
SELECT balance, shown, has_history, listed FROM keppora.keppora_member
    WHERE card = (8880000 + :member)::text FOR UPDATE;
INSERT INTO keppora.keppora_entry (key, kind, card, points, made, in_history, in_ledger,
                                   ledger_points, total_after)
    VALUES (gen_random_uuid(), 'addition', (8880000 + :member)::text, 5,
            timestamp '2026-12-13 09:30', true, true, 5, '0');
UPDATE keppora.keppora_member SET balance = balance + 5, shown = NULL
    WHERE card = (8880000 + :member)::text;
COMMIT;
