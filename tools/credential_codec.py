#!/usr/bin/env python3
"""The program's credential codec, for set-up scripts that prepare a database login.

Reads the codec's constants and the encoded default password from a build's CMakeCache.txt.
  default-password       prints the decoded built-in default password
  encode KEY TEXT        prints TEXT encoded with KEY (as stored in the registry)
"""
import argparse
import re
import sys


def cache_value(cache, name):
    m = re.search(r"^" + re.escape(name) + r":[A-Z]+=(.*)$", cache, re.M)
    if not m:
        sys.exit(f"credential_codec: {name} not in the build cache")
    return m.group(1)


def codec(direction, key, data, addend, modulus):
    out = bytearray()
    n = len(key)
    for p, byte in enumerate(data, start=1):
        r = key[(p - 1) % n] % modulus
        if direction == "be":
            out.append((byte - addend - n + p - r) % 256)
        else:
            out.append((byte + addend + n - p + r) % 256)
    return bytes(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cache", required=True)
    ap.add_argument("command", choices=["default-password", "encode"])
    ap.add_argument("args", nargs="*")
    a = ap.parse_args()
    cache = open(a.cache, encoding="utf-8").read()
    addend = int(cache_value(cache, "LEDG_CODEC_ADDEND"))
    modulus = int(cache_value(cache, "LEDG_CODEC_MODULUS"))
    if a.command == "default-password":
        enc = cache_value(cache, "LEDG_DB_DEFAULT_PASSWORD_ENCODED").encode("cp1252")
        print(codec("ki", b"kavu", enc, addend, modulus).decode("cp1252"))
    else:
        key, text = a.args
        print(codec("be", key.encode("cp1252"), text.encode("cp1252"), addend, modulus).decode("cp1252"))


if __name__ == "__main__":
    main()
