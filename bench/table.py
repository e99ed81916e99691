#!/usr/bin/env python3
"""Reads the RESULT lines of the benchmark programs (bench/measure.h) and prints one table."""
import sys


def main():
    rows = []
    for path in sys.argv[1:]:
        with open(path, encoding="utf-8") as f:
            rows += [line.rstrip("\n").split("\t")[1:] for line in f if line.startswith("RESULT\t")]
    header = ["figure", "measured: median (min-max)", "reference: median (min-max)", "ratio", "target", "met"]
    table = [header]
    notes = []
    for r in rows:
        figure, unit, med, lo, hi, ref_name, ref_med, ref_lo, ref_hi, ratio, target, met = r[:12]
        note = r[12] if len(r) > 12 else ""
        table.append([figure, f"{float(med):.4g} ({float(lo):.4g}-{float(hi):.4g}) {unit}",
                      f"{ref_name} {float(ref_med):.4g} ({float(ref_lo):.4g}-{float(ref_hi):.4g})",
                      f"{float(ratio):.3g}", target, met])
        if note:
            notes.append(f"{figure}: {note}")
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for i, row in enumerate(table):
        print("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))
    for note in notes:
        print("  note - " + note)
    missing = 6 - len(rows)
    if missing > 0:
        print(f"  {missing} figure(s) missing: see the logs in build/bench/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
