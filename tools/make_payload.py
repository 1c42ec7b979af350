#!/usr/bin/env python3
"""Builds the sample payload: the seven files that the updater carries, of the real kinds and
exact sizes, for building and testing when no real payload folder is given.

    make_payload.py --program SAMPLE.exe --out FOLDER

    ledgprg.exe    25,654,000  the sample program (a real PE image) with padding appended
    ledgprg.chm     1,138,888  compiled help: ITSF header, directory, uncompressed content
    uzem.chm        1,117,463  the same kind
    ini.txt            48,247  SYS.INI key descriptions, Windows-1250, CR LF
    ini_data.txt        9,343  DATA.INI key descriptions, the same kind
    GYSE2026.ZIP      317,379  deflate zip: C260101/C260201 .DBF (FoxPro, 0xF5) + .FPT
    TCSOP.ZIP          51,350  deflate zip: TCSOP.DBF + TCSOP.FPT

Everything is derived from fixed seeds, so the output depends only on this script and the
sample program. Python standard library only.
"""
import argparse
import datetime
import os
import random
import struct
import sys
import uuid
import zipfile
import zlib
from pathlib import Path

YEAR = 2026

PROGRAM_SIZE = 25_654_000
LEDGCHM_SIZE = 1_138_888
UZEMCHM_SIZE = 1_117_463
INITXT_SIZE = 48_247
INIDATATXT_SIZE = 9_343
GYSE_ZIP_SIZE = 317_379
TCSOP_ZIP_SIZE = 51_350
GYSE_MEMBERS = {"C260101.DBF": 2_319_027, "C260101.FPT": 512,
                "C260201.DBF": 2_334_575, "C260201.FPT": 512}
TCSOP_MEMBERS = {"TCSOP.DBF": 389_274, "TCSOP.FPT": 267_828}

STAMP = datetime.datetime(YEAR, 1, 2, 8, 0, 0)


def cp1250(text):
    return text.encode("cp1250")


# ---------------------------------------------------------------- program

def program_file(sample: bytes) -> bytes:
    """The sample executable with deterministic padding appended after the PE image (an
    overlay, which loaders ignore), up to the real program's size."""
    if sample[:2] != b"MZ":
        raise SystemExit("sample program is not a Windows executable")
    if len(sample) > PROGRAM_SIZE:
        raise SystemExit("sample program is larger than the program it stands for")
    return sample + random.Random(1).randbytes(PROGRAM_SIZE - len(sample))


# ---------------------------------------------------------------- compiled help

CHM_GUID_1 = uuid.UUID("7C01FD10-7BAA-11D0-9E0C-00A0C922E6EC").bytes_le
CHM_GUID_2 = uuid.UUID("7C01FD11-7BAA-11D0-9E0C-00A0C922E6EC").bytes_le
ITSP_GUID = uuid.UUID("5D02926A-212E-11D0-9DF9-00A0C922E6EC").bytes_le
LANG_HUNGARIAN = 0x040E
CHUNK = 0x1000


def encint(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def chm_file(size, title, seed):
    """An ITSF container: header, header section 0, an ITSP directory with one PMGL chunk
    listing uncompressed files of content section 0, then the content."""
    rng = random.Random(seed)
    page = cp1250(
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1250\">"
        f"<title>{title}</title></head><body><h1>{title}</h1>"
        "<p>A súgó témakörei: számlázás, készletkezelés, árazás, tördelés, év végi zárás.</p>"
        "</body></html>\r\n")
    system = struct.pack("<HHI", 3, 0, 0) + cp1250(title) + b"\0"
    names = [("/", 0), ("/#SYSTEM", len(system)), ("/index.htm", len(page))]
    dir_offset = 0x60 + 0x18
    content_offset = dir_offset + 0x54 + CHUNK
    data_size = size - content_offset - sum(n for _, n in names)
    if data_size <= 0:
        raise SystemExit("help file too small")
    names.append(("/data.bin", data_size))

    entries = bytearray()
    offset = 0
    for name, length in names:
        raw = name.encode("utf-8")
        entries += encint(len(raw)) + raw + encint(0) + encint(offset) + encint(length)
        offset += length
    free = CHUNK - 0x14 - len(entries)
    chunk = b"PMGL" + struct.pack("<IIii", free, 0, -1, -1) + entries
    chunk += bytes(CHUNK - len(chunk) - 2) + struct.pack("<H", len(names))

    itsp = b"ITSP" + struct.pack("<IIIIIIiIIiII", 1, 0x54, 0x0A, CHUNK, 2, 1, -1, 0, 0, -1, 1,
                                 LANG_HUNGARIAN)
    itsp += ITSP_GUID + struct.pack("<Iiii", 0x54, -1, -1, -1)
    section0 = struct.pack("<IIQII", 0x01FE, 0, size, 0, 0)
    header = b"ITSF" + struct.pack("<III", 3, 0x60, 1) + struct.pack(">I", 0x5A3B2C1D)
    header += struct.pack("<I", LANG_HUNGARIAN) + CHM_GUID_1 + CHM_GUID_2
    header += struct.pack("<QQQQQ", 0x60, 0x18, dir_offset, 0x54 + CHUNK, content_offset)
    out = header + section0 + itsp + chunk + system + page + rng.randbytes(data_size)
    assert len(out) == size
    return out


# ---------------------------------------------------------------- INI descriptions

PHRASES = [
    "az érték megadása nem kötelező",
    "üresen hagyva a program az alapértelmezést használja",
    "a beállítás a következő indításkor lép életbe",
    "csak a rendszergazda módosítsa",
    "az elérési út végén fordított perjel áll",
    "értéke 0 (kikapcsolva) vagy 1 (bekapcsolva)",
    "hálózati telepítésnél minden munkaállomáson azonos legyen",
    "a számla nyomtatásakor érvényesül",
    "a készletkezelés és a bevételezés is figyelembe veszi",
    "hibás érték esetén a program figyelmeztető üzenetet küld",
    "a gyógyászati segédeszközök forgalmazásához szükséges",
    "az árfolyam négy tizedesjegyig adható meg",
    "a mező hossza legfeljebb 255 karakter",
    "ékezetes betűk (ő, ű, Ő, Ű) is használhatók",
    "a tördelés a nyomtatási képen látható",
]
KEY_PARTS = ["ADAT", "UT", "NYOMT", "SZAMLA", "KESZLET", "AR", "AFA", "MENTES", "HALO",
             "LOG", "EV", "KASSZA", "VONALKOD", "TB", "GYSE", "PENZTAR", "RAKTAR", "FONT"]


def ini_text(size, file_title, sections, seed):
    """Key descriptions: comment header, sections, "KEY=value ; description" lines, CR LF."""
    rng = random.Random(seed)
    lines = [f"; {file_title}",
             "; A beállítóablakban nem szereplő kulcsok leírása.",
             "; Módosítás előtt készítsen biztonsági másolatot a fájlról!",
             ""]
    body = bytearray(b"".join(cp1250(s) + b"\r\n" for s in lines))
    index = 0
    while len(body) < size - 400:
        if index % 25 == 0:
            body += cp1250(f"[{sections[(index // 25) % len(sections)]}]\r\n")
        key = "_".join(rng.sample(KEY_PARTS, 2)) + f"{index % 7 or ''}"
        value = rng.choice(["0", "1", "C:\\LEDGPRG\\", "127.0.0.1", "12010", "Igen", "Nem", ""])
        text = "; ".join(rng.sample(PHRASES, rng.randint(1, 3)))
        body += cp1250(f"{key}={value}\r\n;   {text[0].upper()}{text[1:]}.\r\n")
        index += 1
    while len(body) < size - 120:
        body += cp1250("; " + "-" * 60 + "\r\n")
    closing = "; Vége a leírásnak; kérdés esetén hívja az ügyfélszolgálatot."
    rest = size - len(body) - 2 - len(cp1250(closing))
    body += cp1250(closing + " " * rest) + b"\r\n"
    assert len(body) == size
    return bytes(body)


# ---------------------------------------------------------------- FoxPro tables

def dbf_header_date(d):
    return bytes([d.year - 1900, d.month, d.day])


def dbf_table(size, fields, make_record):
    """A FoxPro 2.x table with memo (version 0xF5). fields: [(name, type, width, dec)];
    make_record(i) gives the field values of record i. As many records as fit; the header
    area after the field list's terminator takes up the remainder (readers find the first
    record by the header length), so that the file comes to exactly size bytes."""
    rec_len = 1 + sum(w for _, _, w, _ in fields)
    minimal = 32 + 32 * len(fields) + 1
    count = (size - minimal - 1) // rec_len
    header_len = size - 1 - count * rec_len
    head = bytearray(struct.pack("<B3sIHH", 0xF5, dbf_header_date(STAMP), count, header_len,
                                 rec_len))
    head += bytes(16) + bytes([0x00, 0xC8]) + bytes(2)  # 0xC8: Windows-1250
    pos = 1
    for name, ftype, width, dec in fields:
        head += struct.pack("<11scIBB14s", name.encode("ascii"), ftype.encode("ascii"), pos,
                            width, dec, bytes(14))
        pos += width
    head += b"\r" + bytes(header_len - minimal)

    out = bytearray(head)
    for i in range(count):
        out += b" "
        for (name, ftype, width, dec), value in zip(fields, make_record(i), strict=True):
            if ftype == "N":
                raw = cp1250(f"{value:{width}.{dec}f}" if value is not None else " " * width)
            elif ftype == "D":
                raw = cp1250(value.strftime("%Y%m%d") if value else " " * 8)
            elif ftype == "M":
                raw = cp1250(f"{value:>{width}}" if value else " " * width)
            else:
                raw = cp1250(value)[:width].ljust(width, b" ")
            assert len(raw) == width, (name, raw)
            out += raw
    out += b"\x1a"
    assert len(out) == size
    return bytes(out)


MEMO_BLOCK = 64


def fpt_file(size, memos):
    """A FoxPro memo file: 512-byte header, then text memos in 64-byte blocks. The memos are
    stored in order until the file is full; the last one is cut or lengthened to end exactly at
    size. Returns (bytes, block number of each stored memo)."""
    out = bytearray(512)
    blocks = []
    for text in memos:
        if len(out) + 8 + 64 > size:
            break
        if len(out) + 8 + len(text) + 2 * MEMO_BLOCK > size:
            text = (text + b" " * size)[: size - len(out) - 8]
        blocks.append(len(out) // MEMO_BLOCK)
        out += struct.pack(">II", 1, len(text)) + text
        if len(out) < size:
            out += bytes(-len(out) % MEMO_BLOCK)
    if len(out) != size:
        raise SystemExit("memos do not fill the memo file")
    next_free = -(-size // MEMO_BLOCK)
    out[0:8] = struct.pack(">IHH", next_free, 0, MEMO_BLOCK)
    return bytes(out), blocks


PRODUCTS = ["Járókeret", "Kerekesszék", "Gyógycipő", "Inzulinpumpa", "Vércukormérő csík",
            "Hallókészülék", "Kompressziós harisnya", "Sztómazsák", "Inkontinencia betét",
            "Mankó", "Térdortézis", "Nyakrögzítő", "Ágytál", "Szemüveglencse", "Fecskendő"]
MAKERS = ["Medicor Zrt.", "Rehab-Ő Kft.", "Ortopéd Műhely Bt.", "Gyógyár Kft.",
          "Sanitas Hungária", "Észak-Med Kft.", "Pécsi Segédeszköz Zrt."]
PACKS = ["1 db", "10 db", "30 db", "1 pár", "50 db", "100 db", "1 csomag"]


def gazette_fields():
    return [("TTT_KOD", "C", 9, 0), ("MEGNEV", "C", 60, 0), ("KISZ", "C", 20, 0),
            ("GYARTO", "C", 40, 0), ("VONALKOD", "C", 13, 0), ("AR", "N", 12, 2),
            ("TAMOGATAS", "N", 12, 2), ("TAM_KAT", "C", 4, 0), ("ERV_KEZD", "D", 8, 0),
            ("ERV_VEGE", "D", 8, 0), ("MEGJ", "M", 10, 0), ("LEIRAS", "M", 10, 0),
            ("KOD_EXT", "C", 24, 0)]


def fill_column(table, column, text):
    """The table with text written into a character column, record by record (the extra code
    column is the knob that sets how well a table compresses)."""
    out = bytearray(table)
    count, header_len, rec_len = struct.unpack_from("<IHH", out, 4)
    pos = 32
    while out[pos] != 0x0D:
        if out[pos:pos + 11].rstrip(b"\0").decode("ascii") == column:
            offset, width = struct.unpack_from("<IB", out, pos + 12)
            break
        pos += 32
    else:
        raise KeyError(column)
    raw = text.encode("ascii")
    for i in range(min(count, -(-len(raw) // width))):
        piece = raw[i * width:(i + 1) * width]
        start = header_len + i * rec_len + offset
        out[start:start + len(piece)] = piece
    return bytes(out)


def gazette_table(size, edition):
    """One edition of the gazette table, with its extra code column empty."""
    rng = random.Random(edition)
    start = datetime.date(YEAR, edition, 1)
    end = datetime.date(YEAR, 12, 31)
    templates = []
    for t in range(60):
        price = rng.randint(300, 250_000)
        templates.append([f"{rng.randint(0, 99_999_999):09d}",
                          f"{rng.choice(PRODUCTS)} {rng.choice(['S', 'M', 'L', 'XL', 'normál'])}",
                          rng.choice(PACKS), rng.choice(MAKERS), f"599{t:010d}", price / 1,
                          round(price * rng.choice([0.5, 0.7, 0.8, 0.9, 0.98]), 2),
                          rng.choice(["A", "B", "C", "GYSE"]), start, end, None, None])

    def record(i):
        return templates[rng.randrange(len(templates))] + [""]

    return dbf_table(size, gazette_fields(), record)


def tcsop_tables(dbf_size, fpt_size):
    """The subsidy-group table, its extra code column empty, and its memo file."""
    rng = random.Random(77)
    memo_texts = [cp1250((". ".join(rng.sample(PHRASES, rng.randint(2, 4)))).capitalize() + ".")
                  for _ in range(400)]
    memos = [memo_texts[rng.randrange(len(memo_texts))] for _ in range(20_000)]
    fpt, blocks = fpt_file(fpt_size, memos)
    fields = [("TCSOP", "C", 6, 0), ("MEGNEV", "C", 80, 0), ("TAMSZAZ", "N", 6, 2),
              ("ERV_KEZD", "D", 8, 0), ("ERV_VEGE", "D", 8, 0), ("LEIRAS", "M", 10, 0),
              ("KOD_EXT", "C", 16, 0)]

    def record(i):
        return [f"{i + 1:06d}", f"{rng.choice(PRODUCTS)} támogatási csoport {i % 97 + 1}",
                rng.choice([50.0, 70.0, 80.0, 90.0, 98.0, 100.0]), datetime.date(YEAR, 1, 1),
                None, blocks[i] if i < len(blocks) else None, ""]

    dbf = dbf_table(dbf_size, fields, record)
    if len(blocks) > struct.unpack_from("<I", dbf, 4)[0]:
        raise SystemExit("more memos than records")
    return dbf, fpt


# ---------------------------------------------------------------- zip

def dos_time(t):
    return ((t.hour << 11) | (t.minute << 5) | (t.second // 2),
            ((t.year - 1980) << 9) | (t.month << 5) | t.day)


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    return c.compress(data) + c.flush()


def zip_archive(members, pads=None):
    """A zip with deflated members and no comment. pads[i] bytes of extra field (an unknown
    header id, skipped by readers) go into the local header of member i only."""
    mtime, mdate = dos_time(STAMP)
    local, central = bytearray(), bytearray()
    for i, (name, data, packed) in enumerate(members):
        raw = name.encode("ascii")
        pad = (pads or {}).get(i, 0)
        extra = struct.pack("<HH", 0x4C47, pad - 4) + bytes(pad - 4) if pad else b""
        crc = zlib.crc32(data)
        fixed = struct.pack("<HHHHHIII", 20, 0, 8, mtime, mdate, crc, len(packed), len(data))
        central += struct.pack("<IH", 0x02014B50, 20) + fixed
        central += struct.pack("<HHHHHII", len(raw), 0, 0, 0, 0, 0x20, len(local)) + raw
        local += struct.pack("<I", 0x04034B50) + fixed + struct.pack("<HH", len(raw), len(extra))
        local += raw + extra + packed
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central),
                      len(local), 0)
    return bytes(local + central + end)


def tuned_zip(size, build, noise_max):
    """Finds the noise amount for which the deflated members come just under size, then fills
    the rest with local-header padding. build(noise) -> [(name, data)]."""
    cache = {}

    def members(noise):
        if noise not in cache:
            cache[noise] = [(name, data, deflate(data)) for name, data in build(noise)]
        return cache[noise]

    def length(noise):
        return len(zip_archive(members(noise)))

    capacity = 4 * (65535 - 4)  # at most four padded local headers
    lo, hi = 0, noise_max
    if length(lo) > size - 4:
        raise SystemExit("archive members compress too badly for %d bytes" % size)
    if length(hi) <= size - 4:
        lo = hi
    step = 0
    while hi - lo > 1:  # the largest noise that still leaves room for a padding field
        # The length grows about linearly with the noise: interpolate, and bisect every other
        # step so that a bad guess cannot stall the search.
        if step % 2 == 0:
            mid = lo + (size - 4 - length(lo)) * (hi - lo) // max(1, length(hi) - length(lo))
            mid = min(max(mid, lo + 1), hi - 1)
        else:
            mid = (lo + hi) // 2
        step += 1
        if length(mid) <= size - 4:
            lo = mid
        else:
            hi = mid
    gap = size - length(lo)
    if gap > capacity:
        raise SystemExit("archive members compress too well for %d bytes" % size)
    pads, i = {}, 0
    while gap:
        pad = min(gap, 65535 - 4)
        if 0 < gap - pad < 4:
            pad -= 4
        pads[i] = pad
        gap -= pad
        i += 1
    out = zip_archive(members(lo), pads)
    assert len(out) == size
    return out


# ---------------------------------------------------------------- checks and main

def check_zip(path, expected):
    with zipfile.ZipFile(path) as z:
        if z.comment or z.testzip() is not None:
            raise SystemExit(f"{path}: bad archive")
        got = {i.filename: i.file_size for i in z.infolist()
               if i.compress_type == zipfile.ZIP_DEFLATED}
        if got != expected:
            raise SystemExit(f"{path}: members {got}")
        for name in expected:
            data = z.read(name)
            if name.endswith(".DBF") and (data[0] != 0xF5 or b"M" not in data[32:data.index(b"\r")]):
                raise SystemExit(f"{path}: {name} is not a FoxPro table with memo")


def write(folder, name, data):
    part = folder / (name + ".part")
    part.write_bytes(data)
    os.replace(part, folder / name)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--program", required=True, type=Path, help="the sample program (.exe)")
    ap.add_argument("--out", required=True, type=Path, help="the payload folder to fill")
    args = ap.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)

    write(args.out, "ledgprg.exe", program_file(args.program.read_bytes()))
    write(args.out, "ledgprg.chm", chm_file(LEDGCHM_SIZE, "Ledgora+ súgó", 11))
    write(args.out, "uzem.chm", chm_file(UZEMCHM_SIZE, "Üzemeltetői kézikönyv", 12))
    write(args.out, "ini.txt", ini_text(INITXT_SIZE, "SYS.INI kulcsai",
                                        ["SYS", "NYOMTATAS", "HALOZAT", "SZAMLA"], 21))
    write(args.out, "ini_data.txt", ini_text(INIDATATXT_SIZE, "DATA.INI kulcsai",
                                             ["DATA", "ARCHIV"], 22))

    noise_chars = "".join(random.Random(5).choices("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                                   k=24 * 12_000))

    edition1 = gazette_table(GYSE_MEMBERS["C260101.DBF"], 1)
    edition2 = gazette_table(GYSE_MEMBERS["C260201.DBF"], 2)
    empty_memos = fpt_file(512, [])[0]

    def gyse(noise):
        return [("C260101.DBF", fill_column(edition1, "KOD_EXT", noise_chars[:noise])),
                ("C260101.FPT", empty_memos),
                ("C260201.DBF", fill_column(edition2, "KOD_EXT", noise_chars[:noise])),
                ("C260201.FPT", empty_memos)]

    data = tuned_zip(GYSE_ZIP_SIZE, gyse, len(noise_chars))
    write(args.out, f"GYSE{YEAR}.ZIP", data)

    subsidy, memos = tcsop_tables(TCSOP_MEMBERS["TCSOP.DBF"], TCSOP_MEMBERS["TCSOP.FPT"])

    def tcsop(noise):
        return [("TCSOP.DBF", fill_column(subsidy, "KOD_EXT", noise_chars[:noise])),
                ("TCSOP.FPT", memos)]

    data = tuned_zip(TCSOP_ZIP_SIZE, tcsop, 16 * 3000)
    write(args.out, "TCSOP.ZIP", data)

    check_zip(args.out / f"GYSE{YEAR}.ZIP", GYSE_MEMBERS)
    check_zip(args.out / "TCSOP.ZIP", TCSOP_MEMBERS)
    sizes = {"ledgprg.exe": PROGRAM_SIZE, "ledgprg.chm": LEDGCHM_SIZE, "uzem.chm": UZEMCHM_SIZE,
             "ini.txt": INITXT_SIZE, "ini_data.txt": INIDATATXT_SIZE,
             f"GYSE{YEAR}.ZIP": GYSE_ZIP_SIZE, "TCSOP.ZIP": TCSOP_ZIP_SIZE}
    for name, size in sizes.items():
        if (args.out / name).stat().st_size != size:
            raise SystemExit(f"{name}: wrong size")
    return 0


if __name__ == "__main__":
    sys.exit(main())
