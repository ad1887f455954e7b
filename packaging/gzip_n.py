#!/usr/bin/python3
"""gzip -9n: IN compressed to OUT at the best level, with no file name and no time in
the header, so that the same input always gives the same bytes (Debian's form for
manual pages and changelogs).

    gzip_n.py IN OUT
"""
import gzip
import shutil
import sys

with open(sys.argv[1], "rb") as source, open(sys.argv[2], "wb") as raw:
    with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0) as out:
        shutil.copyfileobj(source, out)
