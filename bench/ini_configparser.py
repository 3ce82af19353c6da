#!/usr/bin/env python3
"""Python's configparser on the same catalogue and the same reads as
bench_ini_profile, as a yardstick.

Each read parses the file afresh, as the INI service does on every call:
list the sections, and read IsOnlineCheck of the tenth section from the end.
configparser is set up to read such a file at all: no interpolation (values
hold "%"), duplicates tolerated, Windows-1252.

    ini_configparser.py CATALOGUE            median milliseconds, as JSON
    ini_configparser.py CATALOGUE --once     the reads once (whole-process timing)
"""

import argparse
import configparser
import json
import statistics
import time

KEY = "IsOnlineCheck"


def parse(path):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.read(path, encoding="cp1252")
    return parser


def list_sections(path):
    return parse(path).sections()


def read_value(path, section):
    return parse(path).get(section, KEY, fallback="")


def median_ms(call, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times) * 1000.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("catalogue")
    parser.add_argument("--once", action="store_true")
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()

    # The section the reads look up; finding it is not timed.
    section = list_sections(args.catalogue)[-10]

    if args.once:
        names = list_sections(args.catalogue)
        value = read_value(args.catalogue, section)
        print(len(names), value)
        return

    print(json.dumps({
        "sections": median_ms(lambda: list_sections(args.catalogue), args.repeat),
        "read": median_ms(lambda: read_value(args.catalogue, section), args.repeat),
    }))


if __name__ == "__main__":
    main()
