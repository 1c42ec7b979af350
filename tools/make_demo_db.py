#!/usr/bin/env python3
"""Creates a sample shop database "data<year>" holding the tables of the index catalogue.

Every catalogue table gets a primary key "id", every field that its catalogue indexes name, a
few more columns, and --rows rows of plausible data. No index is created besides the primary
keys: the caller decides which indexes exist (the index check creates the missing ones).

The catalogue is read from src/maintenance/catalogue.cpp, the program's own copy, so the two
cannot drift apart: rows there stand one a line as {L"TABLE", L".index-field+field."}.

    tools/make_demo_db.py --host 127.0.0.1 --port 5432 --user ledg_test --year 2015
    tools/make_demo_db.py ... --template "$LEDG_PG_TEMPLATE" --rows 10000 --replace

The password is psql's own business: PGPASSWORD, ~/.pgpass, or LEDG_PG_PASSWORD (handed to
psql as PGPASSWORD when that is not set). Table and column names are lower case, unquoted in
the program's statements.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CATALOGUE_SOURCE = ROOT / "src" / "maintenance" / "catalogue.cpp"
CATALOGUE_ROWS = 67
CATALOGUE_ENTRIES = 150

ROW_RE = re.compile(r'\{\s*L"([A-Za-z_][A-Za-z0-9_]*)"\s*,\s*L"([^"]*)"\s*\}')
IDENT_RE = re.compile(r"^[a-z_][a-z0-9_]*$")

# Column types by field name; every other field is a short code text.
DATE_FIELDS = {"datum", "kelt", "telj", "erv", "lezardat", "bevalt"}
SERIAL_FIELDS = {"sorsz", "sorszam", "szsorsz", "tsorsz", "vsorsz", "kmsorsz", "sztsorsz",
                 "ersorsz", "azon"}
SMALL_INT_FIELDS = {"rend": 50, "rkod": 9, "raktkod": 9, "penztarkod": 4, "szav": 20,
                    "focsop": 30, "alcsop": 12, "kh": 12, "szulokod": 40, "sajatkod": 400,
                    "indent": 8, "tipkod": 25, "locking": 2, "kat": 10, "stat": 6, "megye": 20}
BOOL_FIELDS = {"aktiv"}
PERSON_FIELDS = {"nev", "neve", "onev", "partnev", "felh"}
ITEM_FIELDS = {"megnev", "rnev", "leiras", "munkasz"}

FAMILY = ["Kovács", "Nagy", "Tóth", "Szabó", "Horváth", "Varga", "Kiss", "Molnár", "Németh",
          "Farkas", "Balogh", "Papp", "Takács", "Juhász", "Lakatos", "Mészáros", "Oláh"]
GIVEN = ["Anna", "Péter", "Katalin", "László", "Éva", "Zoltán", "Mária", "Gábor", "Erzsébet",
         "István", "Ildikó", "Tamás", "Zsófia"]
ITEMS = ["Vérnyomásmérő", "Kötszer", "Mankó", "Gyógycipő", "Inhalátor", "Hallókészülék",
         "Szemüvegkeret", "Kompressziós harisnya", "Járókeret", "Vércukorszintmérő",
         "Tesztcsík", "Sztómazsák", "Ortézis", "Párna"]

# Columns every table has besides the catalogue's fields (skipped where a field has the name).
EXTRA_COLUMNS = [
    ("megjegyzes", "varchar(100)",
     "CASE WHEN i % 5 = 0 THEN 'Megjegyzés ' || i ELSE NULL END"),
    ("osszeg", "numeric(12,2)", "round(((i::bigint * 7919) % 100000) / 100.0, 2)"),
    ("rogzitve", "timestamp",
     "timestamp '{year}-01-01 08:00' + (i % 360) * interval '1 day' + (i % 540) * interval '1 minute'"),
    ("rogzito", "varchar(20)", "'FELH' || (i % 7 + 1)"),
]


def fail(message):
    print(f"make_demo_db: {message}", file=sys.stderr)
    sys.exit(1)


def read_catalogue(path):
    """[(table, [(index name, [fields])])] in catalogue order, names lower case."""
    try:
        text = path.read_text(encoding="utf-8")
    except OSError as e:
        fail(f"cannot read the catalogue {path}: {e.strerror}")
    rows = []
    for table, notation in ROW_RE.findall(text):
        notation = notation.lower()
        if not notation.startswith(".") or not notation.endswith("."):
            fail(f"{table}: index notation {notation!r} is not in the dotted notation")
        entries = []
        for entry in notation[1:-1].split("."):
            name, dash, fields = entry.partition("-")
            field_list = fields.split("+")
            if not dash or not all(IDENT_RE.match(n) for n in [name, *field_list]):
                fail(f"{table}: index entry {entry!r} is not 'name-field+field'")
            entries.append((name, field_list))
        rows.append((table.lower(), entries))
    count = sum(len(e) for _, e in rows)
    if len(rows) != CATALOGUE_ROWS or count != CATALOGUE_ENTRIES:
        fail(f"{path}: found {len(rows)} rows with {count} index entries; expected "
             f"{CATALOGUE_ROWS} and {CATALOGUE_ENTRIES} (has the row layout changed?)")
    for table, _ in rows:
        if not IDENT_RE.match(table):
            fail(f"table name {table!r} is not a plain name")
    return rows


def sql_text_array(values):
    return "ARRAY[" + ", ".join("'" + v.replace("'", "''") + "'" for v in values) + "]"


def seed(name):
    """A number of a column's own, so that columns do not repeat each other's values."""
    return sum((k + 1) * ord(c) for k, c in enumerate(name)) % 9973


def spread(name, modulus):
    """0 .. modulus-1, scattered over the rows (row number i) in a column's own way."""
    return f"(abs(hashint8(i::bigint * 131 + {seed(name)})) % {modulus})"


def pick(name, words):
    return f"({sql_text_array(words)})[1 + {spread(name, len(words))}]"


def column(name, year, serial):
    """(type, value expression over the row number i) of a catalogue field."""
    if name in DATE_FIELDS:
        return "date", f"date '{year}-01-01' + {spread(name, 365)}::integer"
    if name in SERIAL_FIELDS:
        # The table's first running number counts the rows; others run with gaps.
        return "integer", "i" if serial else f"(i * 3 + {seed(name) % 50})"
    if name in SMALL_INT_FIELDS:
        return "integer", f"({spread(name, SMALL_INT_FIELDS[name])}::integer + 1)"
    if name in BOOL_FIELDS:
        return "boolean", f"({spread(name, 9)} <> 0)"
    if name in PERSON_FIELDS:
        return "varchar(60)", f"{pick(name, FAMILY)} || ' ' || {pick(name + '_', GIVEN)}"
    if name in ITEM_FIELDS:
        return "varchar(60)", f"{pick(name, ITEMS)} || ' ' || ({spread(name + '_', 97)} + 1)"
    if name == "taj":
        return "varchar(9)", "lpad(((i::bigint * 104729) % 1000000000)::text, 9, '0')"
    if name in ("adoszam", "kadosz"):
        return "varchar(13)", (f"lpad({spread(name, 100000000)}::text, 8, '0') || '-' || "
                               f"({spread(name, 5)} + 1) || '-' || lpad((i % 20 + 1)::text, 2, '0')")
    if name == "irsz":
        return "varchar(4)", "(1000 + (i * 37) % 9000)::text"
    if name == "nyelv":
        return "varchar(2)", "(ARRAY['HU','EN','DE','SK','RO'])[1 + i % 5]"
    if name == "dev":
        return "varchar(3)", "(ARRAY['HUF','EUR','USD','CHF','GBP'])[1 + i % 5]"
    if name in ("kod", "kod10", "vkod", "ikod", "bkod", "f_kod", "pkod"):
        # Distinct over the first million rows: 1000003 is a prime.
        step = seed(name) % 1000 + 7
        return "varchar(20)", f"'{name[:1].upper()}' || lpad(((i::bigint * {step}) % 1000003)::text, 7, '0')"
    return "varchar(30)", f"'{name.upper()}-' || ({spread(name, 997)} + 1)"


def table_sql(table, entries, rows, year):
    fields = []
    for _, field_list in entries:
        for f in field_list:
            if f not in fields and f != "id":
                fields.append(f)
    serial_seen = False
    columns = [("id", "integer PRIMARY KEY", "i")]
    for f in fields:
        serial = f in SERIAL_FIELDS and not serial_seen
        serial_seen = serial_seen or serial
        sql_type, expr = column(f, year, serial)
        columns.append((f, sql_type, expr))
    for name, sql_type, expr in EXTRA_COLUMNS:
        if name not in fields:
            columns.append((name, sql_type, expr.format(year=year)))
    defs = ",\n    ".join(f'"{n}" {t}' for n, t, _ in columns)
    names = ", ".join(f'"{n}"' for n, _, _ in columns)
    values = ",\n       ".join(e for _, _, e in columns)
    return (f'CREATE TABLE "{table}" (\n    {defs}\n);\n'
            f'INSERT INTO "{table}" ({names})\nSELECT {values}\n'
            f"FROM generate_series(1, {rows}) AS g(i);\n")


def find_psql(given):
    if given:
        return given
    return shutil.which("psql") or "/usr/lib/postgresql/15/bin/psql"


def run_psql(args, database, sql):
    env = dict(os.environ)
    if "PGPASSWORD" not in env and env.get("LEDG_PG_PASSWORD"):
        env["PGPASSWORD"] = env["LEDG_PG_PASSWORD"]
    env["PGCLIENTENCODING"] = "UTF8"  # the statements hold accented letters
    cmd = [find_psql(args.psql), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", args.host,
           "-p", str(args.port), "-U", args.user, "-d", database, "-f", "-"]
    try:
        done = subprocess.run(cmd, input=sql, text=True, encoding="utf-8", env=env, capture_output=True)
    except OSError as e:
        fail(f"cannot start psql ({cmd[0]}): {e.strerror}")
    if done.returncode != 0:
        fail(f"psql on database {database} failed:\n{done.stderr.strip()}")
    return done.stdout


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--host", default=os.environ.get("LEDG_PG_HOST", "127.0.0.1"),
                   help="server host or socket folder (default: $LEDG_PG_HOST or 127.0.0.1)")
    p.add_argument("--port", type=int, default=int(os.environ.get("LEDG_PG_PORT", "5432")),
                   help="server port (default: $LEDG_PG_PORT or 5432)")
    p.add_argument("--user", default=os.environ.get("LEDG_PG_USER", "postgres"),
                   help="login (default: $LEDG_PG_USER or postgres)")
    p.add_argument("--year", required=True, help="four digits: the database is data<year>")
    p.add_argument("--rows", type=int, default=1000, help="rows per table (default 1000)")
    p.add_argument("--template", help="database to copy, e.g. one with the platform script")
    p.add_argument("--replace", action="store_true",
                   help="drop an existing data<year> first (otherwise it is an error)")
    p.add_argument("--maintenance-db", default="postgres",
                   help="database to connect to for CREATE DATABASE (default postgres)")
    p.add_argument("--catalogue", type=Path, default=CATALOGUE_SOURCE,
                   help="source holding the catalogue rows (default: the program's)")
    p.add_argument("--psql", help="psql to run (default: psql on the PATH)")
    p.add_argument("--print-sql", action="store_true",
                   help="print the table statements and touch no server")
    args = p.parse_args(argv)
    if not re.fullmatch(r"[0-9]{4}", args.year):
        p.error(f"--year must be four digits, not {args.year!r}")
    if args.rows < 0:
        p.error("--rows must not be negative")
    if args.template is not None and not IDENT_RE.match(args.template):
        p.error(f"--template must be a plain lower-case database name, not {args.template!r}")
    return args


def main(argv):
    args = parse_args(argv)
    catalogue = read_catalogue(args.catalogue)
    database = f"data{args.year}"
    tables_sql = "".join(table_sql(t, e, args.rows, args.year) for t, e in catalogue)
    if args.print_sql:
        sys.stdout.write(tables_sql)
        return 0

    started = time.monotonic()
    exists = run_psql(args, args.maintenance_db,
                      f"\\pset tuples_only on\nSELECT 1 FROM pg_database WHERE datname = '{database}';\n")
    if exists.strip():
        if not args.replace:
            fail(f"database {database} exists already (use --replace to drop it first)")
        run_psql(args, args.maintenance_db, f'DROP DATABASE "{database}";\n')
    template = f' TEMPLATE "{args.template}"' if args.template else ""
    run_psql(args, args.maintenance_db, f'CREATE DATABASE "{database}"{template};\n')
    run_psql(args, database, "BEGIN;\n" + tables_sql + "COMMIT;\nANALYZE;\n")
    print(f"{database}: {len(catalogue)} tables, {args.rows} rows each, "
          f"{time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
