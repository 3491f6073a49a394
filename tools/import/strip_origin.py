#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Copy a data folder with the origin column of tubes.csv, ratings.csv and
shortdata.csv left out, for a pack writer that does not know the column:
    python3 tools/import/strip_origin.py data /tmp/data-plain
"""
import csv
import shutil
import sys


def main(src, dst):
    shutil.rmtree(dst, ignore_errors=True)
    shutil.copytree(src, dst)
    for name in ('tubes.csv', 'ratings.csv', 'shortdata.csv'):
        with open('%s/%s' % (src, name), newline='', encoding='utf-8') as f:
            rows = list(csv.reader(f))
        if rows and rows[0][-1] == 'origin':
            rows = [r[:-1] for r in rows]
        with open('%s/%s' % (dst, name), 'w', newline='', encoding='ascii') as f:
            csv.writer(f, lineterminator='\n').writerows(rows)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
