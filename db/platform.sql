-- What the updater expects a Ledgora+ database to provide beyond its own tables: the catalogue
-- views (schemas configuration and information) and the table check and repair functions.
-- Installed into every database of the server; running it again changes nothing.
--
-- Names in the catalogue views are citext, so "WHERE Name = 'raktar'" finds RAKTAR.
-- configuration.collations lists 'HUN' when the server has a Hungarian collation (an ICU or
-- libc collation whose name starts with "hu", e.g. hu-HU-x-icu or hu_HU.utf8); that is what a
-- Hungarian sort order needs, whatever the database's own default collation is.

CREATE EXTENSION IF NOT EXISTS citext;
CREATE EXTENSION IF NOT EXISTS amcheck;

CREATE SCHEMA IF NOT EXISTS configuration;
CREATE SCHEMA IF NOT EXISTS information;

CREATE OR REPLACE VIEW configuration.databases AS
    SELECT datname::citext AS name
    FROM pg_catalog.pg_database
    WHERE datallowconn AND NOT datistemplate;

CREATE OR REPLACE VIEW configuration.collations AS
    SELECT 'HUN'::citext AS "Name"
    WHERE EXISTS (SELECT 1 FROM pg_catalog.pg_collation
                  WHERE collname ILIKE 'hu-%' OR collname ILIKE 'hu\_%' OR collname = 'hu');

-- The program's tables: ordinary and partitioned tables outside the system schemas.
CREATE OR REPLACE VIEW information.tables AS
    SELECT c.relname::citext AS name
    FROM pg_catalog.pg_class c
    JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
    WHERE c.relkind IN ('r', 'p') AND c.relpersistence <> 't'
      AND n.nspname NOT IN ('pg_catalog', 'information_schema', 'configuration', 'information')
      AND n.nspname NOT LIKE 'pg\_toast%' AND n.nspname NOT LIKE 'pg\_temp%';

-- Temporary tables of the asking connection only, as a temporary table belongs to it.
CREATE OR REPLACE VIEW information.temporarytables AS
    SELECT c.relname::citext AS name
    FROM pg_catalog.pg_class c
    WHERE c.relkind IN ('r', 'p') AND c.relpersistence = 't'
      AND c.relnamespace = pg_catalog.pg_my_temp_schema();

-- The table of that name as the program's statements reach it (unquoted names fold to lower
-- case); raises undefined_table when there is none.
CREATE OR REPLACE FUNCTION configuration.table_of(table_name text) RETURNS regclass
LANGUAGE plpgsql STABLE AS $$
DECLARE
    rel regclass := pg_catalog.to_regclass(pg_catalog.quote_ident(pg_catalog.lower(table_name)));
BEGIN
    IF rel IS NULL THEN
        RAISE EXCEPTION 'Table "%" does not exist', table_name USING ERRCODE = 'undefined_table';
    END IF;
    RETURN rel;
END $$;

-- What the heap check finds wrong in the table itself: its pages, its long values and the TOAST
-- table that keeps them (its pages and its index, looked at first: checking the long values
-- through a damaged TOAST table could bring the server down). The first finding, with how many
-- there are; NULL when there is none. A file that is gone or cannot be read is a finding too
-- (the classes of internal and system errors); any other error (another user's lock, a cancel)
-- passes on. Only the checker reads the pages: nothing here reads the table's rows.
CREATE OR REPLACE FUNCTION configuration.heap_damage(rel regclass) RETURNS text
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    toast regclass;
    toast_index regclass;
    toast_sound boolean := true;
    finding text;
    findings bigint;
BEGIN
    IF rel IS NULL THEN
        RETURN NULL;
    END IF;
    SELECT NULLIF(c.reltoastrelid, 0)::regclass INTO toast
    FROM pg_catalog.pg_class c WHERE c.oid = rel;
    IF toast IS NOT NULL THEN
        SELECT pg_catalog.format('%s, block %s, offset %s: %s', toast, h.blkno, h.offnum, h.msg),
               pg_catalog.count(*) OVER ()
        INTO finding, findings
        FROM public.verify_heapam(toast) h LIMIT 1;
        toast_sound := finding IS NULL;
        -- A damaged TOAST index is index damage (a rebuild mends it), but the long values are
        -- not looked up through it.
        FOR toast_index IN
            SELECT i.indexrelid::regclass FROM pg_catalog.pg_index i
            WHERE i.indrelid = toast AND finding IS NULL
        LOOP
            BEGIN
                PERFORM public.bt_index_check(toast_index, false);
            EXCEPTION WHEN internal_error OR system_error THEN
                toast_sound := false;
            END;
        END LOOP;
    END IF;
    IF finding IS NULL THEN
        SELECT pg_catalog.format('block %s, offset %s%s: %s', h.blkno, h.offnum,
                                 ', attribute ' || h.attnum, h.msg),
               pg_catalog.count(*) OVER ()
        INTO finding, findings
        FROM public.verify_heapam(rel, check_toast => toast_sound) h LIMIT 1;
    END IF;
    IF findings > 1 THEN
        finding := finding || pg_catalog.format(' (%s findings)', findings);
    END IF;
    RETURN finding;
EXCEPTION WHEN internal_error OR system_error THEN
    RETURN SQLERRM;
END $$;

-- True when the table or one of its indexes is damaged: the table itself first (heap_damage),
-- and only when it is sound its indexes and its TOAST table's: one that is not valid, or that
-- fails the B-tree check against the heap (every heap row must have its index entry). On a
-- damaged heap an index check reads the damaged pages, and a second one can bring the server
-- down.
CREATE OR REPLACE FUNCTION configuration.table_damaged(table_name text) RETURNS boolean
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    rel regclass := configuration.table_of(table_name);
    idx record;
BEGIN
    IF configuration.heap_damage(rel) IS NOT NULL THEN
        RETURN true;
    END IF;
    FOR idx IN
        SELECT i.indexrelid::regclass AS name, i.indisvalid AND i.indisready AS usable,
               a.amname
        FROM pg_catalog.pg_class t
        JOIN pg_catalog.pg_index i ON i.indrelid IN (t.oid, t.reltoastrelid)
        JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid
        JOIN pg_catalog.pg_am a ON a.oid = c.relam
        WHERE t.oid = rel
    LOOP
        IF NOT idx.usable THEN
            RETURN true;
        END IF;
        IF idx.amname = 'btree' THEN
            BEGIN
                PERFORM public.bt_index_check(idx.name, true);
            EXCEPTION WHEN OTHERS THEN
                RETURN true;
            END;
        END IF;
    END LOOP;
    RETURN false;
END $$;

CREATE OR REPLACE FUNCTION public.verifytable(table_name text) RETURNS boolean
LANGUAGE sql VOLATILE AS $$ SELECT configuration.table_damaged(table_name) $$;

CREATE OR REPLACE FUNCTION public.verifytablestructure(table_name text) RETURNS boolean
LANGUAGE sql VOLATILE AS $$ SELECT configuration.table_damaged(table_name) $$;

-- Rebuilds every index of the table (and of its TOAST table). A table that is damaged itself
-- (heap_damage) is left as it is: rebuilding reads every row, which cannot mend the table and on
-- a damaged heap can bring the server down. It raises data_corrupted with the finding.
CREATE OR REPLACE FUNCTION public.repairtable(table_name text) RETURNS boolean
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    rel regclass := configuration.table_of(table_name);
    damage text := configuration.heap_damage(rel);
BEGIN
    IF damage IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'data_corrupted', MESSAGE = damage,
            HINT = pg_catalog.format('The table %s is damaged itself: rebuilding its indexes '
                                     'cannot mend it. Restore it from a backup.', rel);
    END IF;
    EXECUTE pg_catalog.format('REINDEX TABLE %s', rel);
    RETURN true;
END $$;
