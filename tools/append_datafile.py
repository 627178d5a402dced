#!/usr/bin/env python3
"""Appends a datafile to a program with Allegro's exedat, and stores in front of it a mark and
the BLAKE2b digest of everything appended, which the game checks when it reads the bytes.

usage: append_datafile.py --exedat EXEDAT --password PASSWORD PROGRAM DATAFILE
"""
import argparse
import hashlib
import subprocess
import sys

MARK = b"QUORBDIG"
DIGEST_SIZE = 32


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exedat", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("program")
    parser.add_argument("datafile")
    args = parser.parse_args()

    # The digest goes where it stays put: exedat's encryption depends on where bytes lie in
    # the file, so nothing may be inserted once the datafile is appended.
    with open(args.program, "ab") as program:
        start = program.tell()
        program.write(MARK + bytes(DIGEST_SIZE))
    result = subprocess.run([args.exedat, "-007", args.password, args.program, args.datafile])
    if result.returncode != 0:
        sys.exit(f"append_datafile.py: exedat failed on {args.program}")
    with open(args.program, "r+b") as program:
        program.seek(start + len(MARK) + DIGEST_SIZE)
        digest = hashlib.blake2b(program.read(), digest_size=DIGEST_SIZE).digest()
        program.seek(start + len(MARK))
        program.write(digest)


if __name__ == "__main__":
    main()
