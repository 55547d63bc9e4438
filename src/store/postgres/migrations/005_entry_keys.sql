-- Keys only where a counter made the change: an imported line, which no counter made, carries
-- none, so a shop's ledger of millions of lines is imported without an index entry for each.
-- What an entry takes back stays unique, without a foreign key: the take-back function finds
-- the entry by its key under the card's lock before it stores one. The card's index holds the
-- points, so the books check sums each card from the index alone.
ALTER TABLE keppora_entry
    ALTER COLUMN key DROP DEFAULT,
    ALTER COLUMN key DROP NOT NULL,
    DROP CONSTRAINT keppora_entry_takes_back_fkey,
    DROP CONSTRAINT keppora_entry_takes_back_key,
    DROP CONSTRAINT keppora_entry_key_key,
    ADD CHECK (key IS NOT NULL OR kind = 'imported');
CREATE UNIQUE INDEX keppora_entry_key ON keppora_entry (key) WHERE key IS NOT NULL;
CREATE UNIQUE INDEX keppora_entry_taken_once ON keppora_entry (takes_back)
    WHERE takes_back IS NOT NULL;
DROP INDEX keppora_entry_card;
CREATE INDEX keppora_entry_card ON keppora_entry (card, position) INCLUDE (points)
    WHERE card IS NOT NULL;
