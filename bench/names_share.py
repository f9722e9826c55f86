#!/usr/bin/env python3
"""Share of field rows the record view names, by record format, over record files.

    bench/names_share.py DUMP [FILE|FOLDER]...

Runs DUMP (a corvella-dump) with --all-records over each file, once with the RUSMARC names for
every record and once with --names-by-format, and prints per format the field rows (the leader
row left out) and how many of them got a name each way. Without files it takes
../shared/corpus. The format of a record is the one the viewer decides (the dump's --codes).

Then it counts per format the subfield lines of the detail pane ("$a ...") and how many of them
carry a name from the code tables ("$a NAME: ...").
"""
import json
import os
import subprocess
import sys

FORMATS = ["UNIMARC bibliographic", "UNIMARC authority", "MARC 21 bibliographic", "MARC 21 authority", "unknown"]

TEXTS = {
    "RUSMARC/UNIMARC, библиографическая запись": ("UNIMARC bibliographic", "unimarc-bibliographic"),
    "RUSMARC/UNIMARC, авторитетная запись": ("UNIMARC authority", "unimarc-authority"),
    "MARC 21, библиографическая запись": ("MARC 21 bibliographic", "marc21-bibliographic"),
    "MARC 21, авторитетная запись": ("MARC 21 authority", "marc21-authority"),
}


def grids(dump, path, extra):
    data_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Setting")
    out = subprocess.run([dump, "--all-records", "--summary", "--codes", "--data", data_dir, *extra, path],
                         capture_output=True).stdout.decode("utf-8", "replace")
    shown = [(TEXTS.get(o["format"], ("unknown",))[0], o["rows"])
             for o in map(json.loads, out.splitlines()) if o.get("type") == "grid"]
    # The first grid is the record the open shows; each node's record follows.
    return shown[1:]


def subfield_names(folder):
    """{(format word, tag): {code: name}} of the first reading of each format and tag."""
    names = {}
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".txt"):
            continue
        formats, tag, subfields = [], None, None
        for line in open(os.path.join(folder, name), encoding="utf-8"):
            words = line.split()
            if not words or line[0] in " \t" or words[0].startswith(";"):
                continue
            if words[0] == "reading":
                formats, tag, subfields = [], None, {}
            elif words[0] == "format":
                formats = words[1:]
            elif words[0] == "field":
                tag = words[1]
                for f in formats:
                    names.setdefault((f, tag), subfields)
            elif words[0] == "subfield" and subfields is not None:
                subfields.setdefault(words[1], " ".join(words[2:]).split(" : ")[0])
    return names


def subfield_shares(dump, files):
    data_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "Setting")
    names = subfield_names(os.path.join(data_dir, "codes"))
    totals = {f: [0, 0] for f in FORMATS}  # subfield lines, named
    for path in files:
        out = subprocess.run([dump, "--all-records", "--summary", "--codes", "--data", data_dir, path],
                             capture_output=True).stdout.decode("utf-8", "replace")
        shown = [o for o in map(json.loads, out.splitlines()) if o.get("type") == "grid"][1:]
        for grid in shown:
            fmt, word = TEXTS.get(grid["format"], ("unknown", None))
            for row, reading in zip(grid["rows"][1:], grid["readings"]):
                named = names.get((word, row[2]), {})
                for line in reading.split("\n"):
                    if len(line) > 2 and line[0] == "$" and line[2] == " ":
                        totals[fmt][0] += 1
                        code = line[1]
                        totals[fmt][1] += code in named and line.startswith(f"${code} {named[code]}: ")
    print(f"{'format':24} {'subfield lines':>14} {'named':>8}")
    for fmt, (lines, named) in totals.items():
        if lines:
            print(f"{fmt:24} {lines:14} {100 * named / lines:7.1f}%")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    dump = sys.argv[1]
    inputs = sys.argv[2:] or [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "shared", "corpus")]
    files = []
    for i in inputs:
        if os.path.isdir(i):
            files += sorted(os.path.join(i, n) for n in os.listdir(i) if not n.endswith((".md", ".txt")))
        else:
            files.append(i)
    totals = {f: [0, 0, 0, 0] for f in FORMATS}  # records, rows, named (RUSMARC lists), named (by format)
    for path in files:
        old = list(grids(dump, path, []))
        new = list(grids(dump, path, ["--names-by-format"]))
        for (fmt, a), (_, b) in zip(old, new):
            t = totals[fmt]
            t[0] += 1
            for ra, rb in zip(a[2:], b[2:]):
                t[1] += 1
                t[2] += bool(ra[1])
                t[3] += bool(rb[1])
    print(f"{'format':24} {'records':>8} {'field rows':>10} {'RUSMARC lists':>14} {'by format':>10}")
    for fmt, (records, rows, named_old, named_new) in totals.items():
        if rows:
            print(f"{fmt:24} {records:8} {rows:10} {100 * named_old / rows:13.1f}% {100 * named_new / rows:9.1f}%")
    print()
    subfield_shares(dump, files)
    return 0


if __name__ == "__main__":
    sys.exit(main())
