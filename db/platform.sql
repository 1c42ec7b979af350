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

-- True when the table or one of its indexes is damaged: an index that is not valid or fails
-- the B-tree check against the heap (every heap row must have its index entry), or heap pages
-- that fail the heap check.
CREATE OR REPLACE FUNCTION configuration.table_damaged(table_name text) RETURNS boolean
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    rel regclass := configuration.table_of(table_name);
    idx record;
BEGIN
    FOR idx IN
        SELECT i.indexrelid::regclass AS name, i.indisvalid AND i.indisready AS usable,
               a.amname
        FROM pg_catalog.pg_index i
        JOIN pg_catalog.pg_class c ON c.oid = i.indexrelid
        JOIN pg_catalog.pg_am a ON a.oid = c.relam
        WHERE i.indrelid = rel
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
    BEGIN
        IF EXISTS (SELECT 1 FROM public.verify_heapam(rel)) THEN
            RETURN true;
        END IF;
    EXCEPTION WHEN OTHERS THEN
        RETURN true;
    END;
    RETURN false;
END $$;

CREATE OR REPLACE FUNCTION public.verifytable(table_name text) RETURNS boolean
LANGUAGE sql VOLATILE AS $$ SELECT configuration.table_damaged(table_name) $$;

CREATE OR REPLACE FUNCTION public.verifytablestructure(table_name text) RETURNS boolean
LANGUAGE sql VOLATILE AS $$ SELECT configuration.table_damaged(table_name) $$;

-- Rebuilds every index of the table.
CREATE OR REPLACE FUNCTION public.repairtable(table_name text) RETURNS boolean
LANGUAGE plpgsql VOLATILE AS $$
DECLARE
    rel regclass := configuration.table_of(table_name);
BEGIN
    EXECUTE pg_catalog.format('REINDEX TABLE %s', rel);
    RETURN true;
END $$;
