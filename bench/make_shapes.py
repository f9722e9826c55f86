#!/usr/bin/env python3
"""Writes the crafted shapes of the memory benchmark (bench/shapes_bench.sh).

    bench/make_shapes.py [--scale 1|small] OUTDIR

Shapes, at scale 1 (the benchmark) and small (a few kilobytes, for comparing outputs):
  terminators.iso   record terminators (0x1D) only: 50 MiB of empty records
  linefeeds.iso     line feeds (0x0A) only: 100 MiB of empty lines
  tiny.iso          1,000,000 of the smallest records that make a tree node (001 and 200)
  onebyte.iso       records of one byte each ("x" and a record terminator): 10 MiB, 5,242,880 records
  huge.iso          one record whose field 200 holds 40 MiB of text
"""
import os
import sys


def tiny_record(n):
    # Leader, two directory entries (001 and 200), field terminator after the directory.
    ident = b"%d" % n
    f001 = ident + b"\x1e"
    f200 = b"\x1fa" + b"t" + b"\x1e"
    directory = b"001%04d%05d" % (len(f001), 0) + b"200%04d%05d" % (len(f200), len(f001))
    base = 24 + len(directory) + 1
    body = directory + b"\x1e" + f001 + f200 + b"\x1d"
    length = 24 + len(body)
    leader = b"%05dnam  22%05d   450 " % (length, base)
    assert len(leader) == 24
    return leader + body


def huge_record(size):
    f001 = b"huge\x1e"
    words = (b"lorem ipsum dolor sit amet " * (size // 27 + 1))[:size]
    f200 = b"\x1fa" + words + b"\x1e"
    # The directory's length and start fields cannot hold such a field: readers go by the
    # field terminators, which the directory's count matches.
    directory = b"001%04d%05d" % (len(f001), 0) + b"2009999" + b"%05d" % len(f001)
    base = 24 + len(directory) + 1
    body = directory + b"\x1e" + f001 + f200 + b"\x1d"
    leader = b"99999nam  22%05d   450 " % base
    return leader + body


def write(path, chunks):
    with open(path, "wb") as f:
        for c in chunks:
            f.write(c)


def main():
    args = sys.argv[1:]
    scale = "1"
    if len(args) >= 2 and args[0] == "--scale":
        scale = args[1]
        args = args[2:]
    if len(args) != 1 or scale not in ("1", "small"):
        sys.stderr.write(__doc__)
        return 2
    out = args[0]
    os.makedirs(out, exist_ok=True)
    small = scale == "small"
    mib = 1 << 20
    terminators = 3000 if small else 50 * mib
    linefeeds = 5000 if small else 100 * mib
    tiny = 200 if small else 1000000
    huge = 70000 if small else 40 * mib
    onebyte = 3000 if small else 10 * mib

    write(os.path.join(out, "terminators.iso"), (b"\x1d" * mib for _ in range(terminators // mib)))
    with open(os.path.join(out, "terminators.iso"), "ab") as f:
        f.write(b"\x1d" * (terminators % mib))
    write(os.path.join(out, "linefeeds.iso"), (b"\n" * mib for _ in range(linefeeds // mib)))
    with open(os.path.join(out, "linefeeds.iso"), "ab") as f:
        f.write(b"\n" * (linefeeds % mib))
    write(os.path.join(out, "tiny.iso"), (tiny_record(n) for n in range(1, tiny + 1)))
    write(os.path.join(out, "huge.iso"), [huge_record(huge)])
    write(os.path.join(out, "onebyte.iso"), [b"x\x1d" * (onebyte // 2)])
    return 0


if __name__ == "__main__":
    sys.exit(main())
