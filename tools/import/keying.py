#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Compare two independent keyings of the same tubes and keep what agrees.

Each part of the list of common tubes is keyed twice from the makers' data
sheets, as keying a and keying b, neither seeing the other. This script
compares the two keyings of every part and writes only the figures both
give alike:

    data/curated/keyings/<a|b>/part<N>/{ratings,shortdata,substitutes}.csv
        the raw keyings, kept in the repository as the audit trail
    data/curated/keyed/{ratings,shortdata,substitutes}.csv
        the agreed rows, merged by import_all.py
    data/curated/KEYING.md
        the report: per part rows matched, figures agreed, every
        disagreement with both values, rows keyed by one keying only

Run from the repository root:

    python3 tools/import/keying.py --from /work/keying   # copy finished keyings, then compare
    python3 tools/import/keying.py                        # compare the copies already here

A keying is taken from --from only once it is finished (a file DONE beside
its three tables). Output is byte-identical for identical input.

Agreement of a figure: both texts are numbers and are equal once both are
rounded (half up) to the coarser of the two precisions given (the fewer
decimals): 6.3 and 6.30 agree, so do 0.5 and 0.52 and 1.65 and 1.7; 300 and
330 differ, and so do 1.6 and 1.65. No relative tolerance is used: data
sheets print rounded figures, and two different printed figures (100 and
101) are different figures. The figure written is the common rounded value,
the precision both keyings vouch for. Texts that are not numbers agree only
when they are the same text (case and spacing aside). A blank agrees only
with a blank.
"""
import argparse
import collections
import csv
import decimal
import io
import os
import re
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import tubeimport as ti  # noqa: E402

TABLES = ('ratings.csv', 'shortdata.csv', 'substitutes.csv')
KEYINGS = ('a', 'b')
KINDS = ('identical', 'ratings', 'pinout', 'heater')
# Text columns: compared as text, or not compared at all (taken from keying a).
TEXT_COLUMNS = {'Class'}
NOT_COMPARED = {'Notes', 'source', 'designator'}
KEYED_NOTE = 'keyed twice'
# Figures the keyings disagree on and left blank: the importer must not fill
# them from the single-keyed rows either.
DISPUTED = 'disputed.csv'
DISPUTE_COLUMNS = ['table', 'designator', 'Vh', 'Class', 'Va', 'figure']

_NUMBER = re.compile(r'^-?(\d+(\.\d*)?|\.\d+)$')


# ---------------------------------------------------------------- figures

def is_number(text):
    return bool(_NUMBER.match(text))


def decimals(text):
    return len(text.split('.', 1)[1]) if '.' in text else 0


def rounded(text, places):
    q = decimal.Decimal(1).scaleb(-places)
    return decimal.Decimal(text).quantize(q, rounding=decimal.ROUND_HALF_UP)


def agree(x, y):
    """The agreed text of two keyings of one figure, or None when they differ.

    Numbers agree when equal after rounding both to the coarser precision;
    the result is that rounded value. Other texts must be the same."""
    x, y = x.strip(), y.strip()
    if x == '' or y == '':
        return x if x == y else None
    if is_number(x) and is_number(y):
        places = min(decimals(x), decimals(y))
        rx, ry = rounded(x, places), rounded(y, places)
        if rx != ry:
            return None
        return ti.number_text(format(rx, 'f')) or format(rx, 'f')
    if ' '.join(x.split()).casefold() == ' '.join(y.split()).casefold():
        return x
    return None


def bad_figure(column, text):
    """Why a figure of a numeric column is not usable, or None."""
    text = text.strip()
    if text == '' or column in TEXT_COLUMNS or column in NOT_COMPARED:
        return None
    if not is_number(text):
        return '%s %s is not a number' % (column, ascii(text))
    return None


# ---------------------------------------------------------------- reading

# Characters of data sheets that keyings type, in the tables' 7-bit spelling.
PLAIN = {'\u00b5': 'u', '\u03bc': 'u', '\u03a9': 'ohm', '\u2126': 'ohm', '\u2013': '-',
         '\u2014': '-', '\u2212': '-', '\u00d7': 'x', '\u00b0': ' deg', '\u2018': "'",
         '\u2019': "'", '\u201c': '"', '\u201d': '"', '\u00a0': ' ', '\u2009': ' ',
         '\u00b1': '+/-', '\u2264': '<=', '\u2265': '>='}


def plain_text(text):
    return ''.join(PLAIN.get(c, c) for c in text)


def read_table(path, columns, problems, where):
    """Rows of one keying table as dicts with '_line'; rows with a wrong
    shape are reported and left out (they stay in the raw copy)."""
    if not os.path.exists(path):
        problems.add(where, 'file missing')
        return []
    with open(path, newline='', encoding='utf-8-sig') as f:
        reader = csv.reader(f)
        try:
            head = next(reader)
        except StopIteration:
            problems.add(where, 'file is empty')
            return []
        head = [h.strip() for h in head]
        if head != columns:
            missing = [c for c in columns if c not in head]
            extra = [h for h in head if h not in columns]
            if missing or extra:
                problems.add(where, 'header must be %s (missing %s, unknown %s); file not used'
                             % (','.join(columns), missing, extra))
                return []
        rows = []
        for line, cells in enumerate(reader, start=2):
            if not any(c.strip() for c in cells):
                continue
            if len(cells) != len(head):
                problems.add('%s line %d' % (where, line), '%d fields, the header has %d; '
                             'row not used' % (len(cells), len(head)))
                continue
            r = {h: c.strip() for h, c in zip(head, cells)}
            for k, v in r.items():
                if not ti.text_problem(v):
                    continue
                fixed = plain_text(v) if k in TEXT_COLUMNS | NOT_COMPARED else v
                if fixed != v and not ti.text_problem(fixed):
                    problems.add('%s line %d' % (where, line), 'field %s: %s written as %s'
                                 % (k, ascii(v), ascii(fixed)))
                    r[k] = fixed
                elif k in ('designator', 'tube', 'substitute'):
                    problems.add('%s line %d' % (where, line), 'field %s: %s; row not used'
                                 % (k, ti.text_problem(v)))
                    r = None
                    break
                elif k in TEXT_COLUMNS | NOT_COMPARED:
                    problems.add('%s line %d' % (where, line), 'field %s: %s; left blank'
                                 % (k, ti.text_problem(v)))
                    r[k] = ''
                # A figure that is not plain text is caught as not a number.
            if r is None:
                continue
            if not r.get('designator', r.get('tube', '')):
                problems.add('%s line %d' % (where, line), 'no designator; row not used')
                continue
            r['_line'] = line
            rows.append(r)
        return rows


COLUMNS = {
    'ratings.csv': ti.RATING_COLUMNS,
    'shortdata.csv': ti.SHORT_COLUMNS,
    'substitutes.csv': ti.SUBSTITUTE_COLUMNS,
}


def parts_in(folder):
    """Part names (part1, part2, ...) present under folder/a or folder/b,
    in numeric order."""
    names = set()
    for k in KEYINGS:
        d = os.path.join(folder, k)
        if os.path.isdir(d):
            names |= {n for n in os.listdir(d) if re.fullmatch(r'part\d+', n)}
    return sorted(names, key=lambda n: int(n[4:]))


def finished(folder):
    return (os.path.exists(os.path.join(folder, 'DONE'))
            and all(os.path.exists(os.path.join(folder, t)) for t in TABLES))


def copy_finished(src, dest):
    """Copy every finished keying from src into dest (the repository copy).
    Returns the list of keyings copied, as 'a/part1'."""
    copied = []
    for part in parts_in(src):
        for k in KEYINGS:
            s = os.path.join(src, k, part)
            if not os.path.isdir(s) or not finished(s):
                continue
            d = os.path.join(dest, k, part)
            os.makedirs(d, exist_ok=True)
            for name in TABLES + ('DONE',):
                shutil.copyfile(os.path.join(s, name), os.path.join(d, name))
            copied.append('%s/%s' % (k, part))
    return copied


# ---------------------------------------------------------------- matching

def fold(s):
    return ' '.join(s.split()).casefold()


def match_rows(rows_a, rows_b, same, bucket):
    """Pairs (a, b) of rows with same(a, b), each row used once, in the
    order of keying a; then the rows left over in a and in b. Only rows
    with the same bucket(row) are compared."""
    by_bucket = collections.defaultdict(list)
    for i, rb in enumerate(rows_b):
        by_bucket[bucket(rb)].append(i)
    used = set()
    pairs, only_a = [], []
    for ra in rows_a:
        for i in by_bucket.get(bucket(ra), ()):
            rb = rows_b[i]
            if i not in used and same(ra, rb):
                used.add(i)
                pairs.append((ra, rb))
                break
        else:
            only_a.append(ra)
    only_b = [rb for i, rb in enumerate(rows_b) if i not in used]
    return pairs, only_a, only_b


def by_designator(r):
    return fold(r['designator'])


def same_rating_row(ra, rb):
    return fold(ra['designator']) == fold(rb['designator']) and \
        agree(ra['Vh'], rb['Vh']) is not None


def same_short_row(ra, rb):
    return (fold(ra['designator']) == fold(rb['designator'])
            and fold(ra['Class']) == fold(rb['Class'])
            and agree(ra['Va'], rb['Va']) is not None)


def same_pair(ra, rb):
    return ti.pair_key(ra) == ti.pair_key(rb)


def keyed_source(ra, rb):
    s = ra.get('source', '') or rb.get('source', '')
    if not s:
        return ''
    return s if s.endswith(KEYED_NOTE) else s + '; ' + KEYED_NOTE


class PartResult:
    def __init__(self, part):
        self.part = part
        self.matched = collections.Counter()
        self.agreed = collections.Counter()
        self.disagreed = []   # (table, key text, column, value a, value b)
        self.settled = []     # (table, key text, column, a, b, earlier value, earlier source)
        self.disputes = []    # rows of keyed/disputed.csv
        self.only = []        # (table, 'a' or 'b', key text, line)
        self.left_out = []    # (table, key text, why)
        self.bad = []         # (where, message)
        self.rows = {t: [] for t in TABLES}


def row_key_text(table, r):
    if table == 'ratings.csv':
        return '%s, Vh %s' % (r['designator'], r['Vh'] or '(blank)')
    if table == 'shortdata.csv':
        return '%s, %s, Va %s' % (r['designator'], r['Class'] or '(no class)', r['Va'] or '(blank)')
    return '%s / %s' % (r['tube'], r['substitute'])


def compare_part(part, tables_a, tables_b, earlier=None):
    """tables_x: {table name: rows}; earlier: the single-keyed rows of
    data/curated, keyed without sight of either keying. Where a and b
    disagree and the earlier keying agrees with exactly one of them, two
    independent keyings agree: the figure goes in (settled). Returns a
    PartResult."""
    res = PartResult(part)
    earlier = earlier or {}
    for table, same in (('ratings.csv', same_rating_row), ('shortdata.csv', same_short_row)):
        columns = COLUMNS[table]
        pairs, only_a, only_b = match_rows(tables_a.get(table, []), tables_b.get(table, []), same,
                                           by_designator)
        res.matched[table] = len(pairs)
        for r in only_a:
            res.only.append((table, 'a', row_key_text(table, r), r['_line']))
        for r in only_b:
            res.only.append((table, 'b', row_key_text(table, r), r['_line']))
        before = collections.defaultdict(list)
        for r in earlier.get(table, []):
            before[by_designator(r)].append(r)
        for ra, rb in pairs:
            key = row_key_text(table, ra)
            out = {'designator': ra['designator'], 'Notes': ra.get('Notes', '')}
            e = next((r for r in before.get(by_designator(ra), ()) if same(ra, r)), None)
            disputed, settled = [], []
            for c in columns:
                if c in NOT_COMPARED:
                    continue
                va, vb = ra.get(c, ''), rb.get(c, '')
                why = bad_figure(c, va) or bad_figure(c, vb)
                if why:
                    res.bad.append(('%s %s' % (table, key), why + '; figure left blank'))
                    res.disagreed.append((table, key, c, va, vb))
                    out[c] = ''
                    disputed.append(c)
                    continue
                v = agree(va, vb)
                if v is None and e is not None and not bad_figure(c, e.get(c, '')):
                    sa, sb = agree(e.get(c, ''), va), agree(e.get(c, ''), vb)
                    if (sa is None) != (sb is None) and (sa or sb):
                        v = sa if sa is not None else sb
                        res.settled.append((table, key, c, va, vb, e.get(c, ''), e['source']))
                        settled.append(c)
                        res.agreed[table] += 1
                        out[c] = v
                        continue
                if v is None:
                    res.disagreed.append((table, key, c, va, vb))
                    out[c] = ''
                    disputed.append(c)
                else:
                    out[c] = v
                    if v != '':
                        res.agreed[table] += 1
            out['source'] = keyed_source(ra, rb)
            if not out['source']:
                res.left_out.append((table, key, 'neither keying names a source'))
                continue
            if settled:
                note = '; %s as keyed earlier from %s' % (', '.join(settled), e['source'])
                if len(out['source'] + note) <= 255:
                    out['source'] += note
            out['_disputed'] = list(disputed)
            for c in disputed:
                res.disputes.append({'table': table[:-4], 'designator': out['designator'],
                                     'Vh': out.get('Vh', ''), 'Class': out.get('Class', ''),
                                     'Va': out.get('Va', ''), 'figure': c})
            res.rows[table].append(out)
    table = 'substitutes.csv'
    pairs, only_a, only_b = match_rows(tables_a.get(table, []), tables_b.get(table, []), same_pair,
                                       ti.pair_key)
    res.matched[table] = len(pairs)
    for r in only_a:
        res.only.append((table, 'a', row_key_text(table, r), r['_line']))
    for r in only_b:
        res.only.append((table, 'b', row_key_text(table, r), r['_line']))
    before = {ti.pair_key(r): r for r in earlier.get(table, [])}
    for ra, rb in pairs:
        key = row_key_text(table, ra)
        kind_a, kind_b = ra['kind'].strip().lower(), rb['kind'].strip().lower()
        src = keyed_source(ra, rb)
        if kind_a != kind_b:
            e = before.get(ti.pair_key(ra))
            kind_e = e['kind'].strip().lower() if e else ''
            if kind_e in (kind_a, kind_b) and kind_e in KINDS:
                res.settled.append((table, key, 'kind', ra['kind'], rb['kind'], e['kind'],
                                    e['source']))
                kind_a = kind_e
                src = (src or e['source']) + '; kind as keyed earlier from ' + e['source']
                if len(src) > 255:
                    src = keyed_source(ra, rb) or e['source']
            else:
                res.disagreed.append((table, key, 'kind', ra['kind'], rb['kind']))
                continue
        if kind_a not in KINDS:
            res.bad.append(('%s %s' % (table, key), 'kind %s is not one of %s; pair left out'
                            % (ascii(ra['kind']), ', '.join(KINDS))))
            continue
        if fold(ra['tube']) == fold(ra['substitute']):
            res.left_out.append((table, key, 'a tube paired with itself'))
            continue
        if not src:
            res.left_out.append((table, key, 'neither keying names a source'))
            continue
        res.agreed[table] += 1
        res.rows[table].append({'tube': ra['tube'], 'substitute': ra['substitute'],
                                'kind': kind_a, 'source': src})
    return res


# ---------------------------------------------------------------- whole run

def run(keyings_dir, problems, earlier=None):
    """Compare every part that has both keyings. Returns (results, parts
    waiting for a keying)."""
    results, waiting = [], []
    for part in parts_in(keyings_dir):
        dirs = {k: os.path.join(keyings_dir, k, part) for k in KEYINGS}
        have = [k for k in KEYINGS if os.path.isdir(dirs[k]) and finished(dirs[k])]
        if len(have) < 2:
            waiting.append((part, have))
            continue
        tabs = {}
        for k in KEYINGS:
            tabs[k] = {}
            for t in TABLES:
                where = 'keyings/%s/%s/%s' % (k, part, t)
                tabs[k][t] = read_table(os.path.join(dirs[k], t), COLUMNS[t], problems, where)
        results.append(compare_part(part, tabs['a'], tabs['b'], earlier))
    return results, waiting


class Merged:
    """The agreed rows of all parts combined, and what combining them did."""
    def __init__(self):
        self.rows = {t: [] for t in TABLES}
        self.disputes = []    # rows of keyed/disputed.csv, figures left blank
        self.conflicts = []   # (part, table, key text, figure, earlier value, part's value)
        self.settled = []     # (part, table, key text, figure, value, part disputed in)
        self.added = []       # (part, table, key text, figures)
        self.new_rows = []    # (part, table, key text)
        self.same = collections.Counter()   # (part, table) -> rows or pairs matched


def _source_with(source, figures, other):
    """The source of a row some of whose figures come from another part's
    row (source other). Keyed from the same sheet: only what the other
    source adds (figures settled by the earlier keying) is appended; from
    another sheet: "<figures> from <other>". A note that would make the
    source longer than 255 characters is left out."""
    mark = '; ' + KEYED_NOTE
    sheet, rest = other.split(mark, 1) if mark in other else (other, '')
    if fold(sheet) == fold(source.split(mark, 1)[0]):
        note = rest if rest and rest not in source else ''
    else:
        note = '; %s from %s' % (', '.join(figures), other)
    return source + note if len(source + note) <= 255 else source


def merged_rows(results):
    """Agreed rows of all parts, combined where a designator (or pair) is
    keyed in more than one part.

    Rows of one designator are matched across parts as within a part (same
    heater; same class and anode voltage). Figure by figure, a figure agreed
    in either part goes in; where both parts agreed on a figure and the
    values differ, the figure is left blank and disputed. A figure disputed
    within one part and agreed in another goes in. Rows no row of another
    part matches are kept, after the designator's earlier rows. A pair keyed
    in two parts with different kinds is left out. Returns a Merged."""
    m = Merged()
    for t, same in (('ratings.csv', same_rating_row), ('shortdata.csv', same_short_row)):
        columns = [c for c in COLUMNS[t] if c not in NOT_COMPARED]
        groups = collections.OrderedDict()   # folded designator -> entries
        for res in results:
            used = set()
            for r in res.rows[t]:
                entries = groups.setdefault(fold(r['designator']), [])
                e = next((e for e in entries if id(e) not in used and same(e['row'], r)), None)
                if e is None:
                    e = {'row': {k: v for k, v in r.items() if k != '_disputed'},
                         'disputed': {c: res.part for c in r.get('_disputed', ())},
                         'conflict': set(), 'part': res.part}
                    entries.append(e)
                    used.add(id(e))
                    if len(entries) > 1 and any(x['part'] != res.part for x in entries):
                        m.new_rows.append((res.part, t, row_key_text(t, r)))
                    continue
                used.add(id(e))
                m.same[(res.part, t)] += 1
                row, key, added = e['row'], row_key_text(t, e['row']), []
                for c in columns:
                    x, y = row.get(c, ''), r.get(c, '')
                    if c in e['conflict']:
                        continue
                    if y == '':
                        if x == '' and c in r.get('_disputed', ()):
                            e['disputed'].setdefault(c, res.part)
                        continue
                    if x == '':
                        row[c] = y
                        if c in e['disputed']:
                            m.settled.append((res.part, t, key, c, y, e['disputed'].pop(c)))
                        added.append(c)
                        continue
                    v = agree(x, y)
                    if v is None:
                        m.conflicts.append((res.part, t, key, c, x, y))
                        row[c] = ''
                        e['conflict'].add(c)
                    else:
                        row[c] = v
                if added:
                    m.added.append((res.part, t, key, added))
                    row['source'] = _source_with(row['source'], added, r['source'])
                if not row.get('Notes'):
                    row['Notes'] = r.get('Notes', '')
        for entries in groups.values():
            for e in entries:
                row = e['row']
                m.rows[t].append(row)
                for c in columns:
                    if row.get(c, '') == '' and (c in e['disputed'] or c in e['conflict']):
                        m.disputes.append({'table': t[:-4], 'designator': row['designator'],
                                           'Vh': row.get('Vh', ''), 'Class': row.get('Class', ''),
                                           'Va': row.get('Va', ''), 'figure': c})
    t = 'substitutes.csv'
    pairs = collections.OrderedDict()
    for res in results:
        for r in res.rows[t]:
            k = ti.pair_key(r)
            if k not in pairs:
                pairs[k] = dict(r, _part=res.part)
                continue
            e = pairs[k]
            m.same[(res.part, t)] += 1
            if e is not None and e['kind'] != r['kind']:
                m.conflicts.append((res.part, t, row_key_text(t, e), 'kind', e['kind'], r['kind']))
                pairs[k] = None
    m.rows[t] = [{c: v for c, v in r.items() if c != '_part'} for r in pairs.values() if r]
    return m


THIRD = os.path.join('c', 'recall.csv')
THIRD_COLUMNS = ['table', 'designator', 'Vh', 'Class', 'Va', 'figure', 'value', 'source']


def read_third(path, problems):
    """The third keying of disputed figures: {(table, key text, figure):
    (value, source)}."""
    out = {}
    if not os.path.exists(path):
        return out
    fields, rows = ti.read_csv(path)
    if fields != THIRD_COLUMNS:
        raise SystemExit('%s: columns must be %s' % (path, ','.join(THIRD_COLUMNS)))
    for line, r in enumerate(rows, start=2):
        r = {k: (v or '').strip() for k, v in r.items()}
        t = r['table'] + '.csv'
        why = bad_figure(r['figure'], r['value']) if t in COLUMNS else 'unknown table'
        if why or 'recall' not in r['source']:
            problems.add('keyings/%s line %d' % (THIRD, line),
                         (why or 'the source must say the figure is keyed from recall')
                         + '; not used')
            continue
        out[(t, row_key_text(t, r), r['figure'])] = (r['value'], r['source'])
    return out


def settle_by_third(results, merged, third):
    """A disputed figure goes in where the third keying agrees with one of
    the two values the earlier keyings (or parts) gave: two of three agree.
    Returns [(table, key text, figure, value, the earlier values, source)]."""
    earlier = collections.defaultdict(list)
    for res in results:
        for table, key, c, va, vb in res.disagreed:
            earlier[(table, key, c)] += [va, vb]
    for part, table, key, c, x, y in merged.conflicts:
        earlier[(table, key, c)] += [x, y]
    rows = {}
    for t in ('ratings.csv', 'shortdata.csv'):
        for r in merged.rows[t]:
            rows.setdefault((t, row_key_text(t, r)), r)
    settled, left = [], []
    for d in merged.disputes:
        t = d['table'] + '.csv'
        k = (t, row_key_text(t, d), d['figure'])
        got = third.get(k)
        given = [v for v in earlier.get(k, []) if v != '']
        match = [agree(got[0], v) for v in given] if got else []
        v = next((x for x in match if x), None)
        row = rows.get(k[:2])
        if v is None or row is None:
            left.append(d)
            continue
        row[d['figure']] = v
        settled.append((t, k[1], d['figure'], v, ' / '.join(given), got[1]))
    merged.disputes = left
    # The source says which figures the third keying settled, from recall.
    by_row = collections.OrderedDict()
    for t, key, c, v, _, src in settled:
        by_row.setdefault((t, key), []).append(c)
    for (t, key), figures in by_row.items():
        row = rows[(t, key)]
        note = '; %s keyed from recall, agreed by two of three keyings' % ', '.join(figures)
        if len(row['source'] + note) > 255:
            note = '; some figures keyed from recall, agreed by two of three keyings'
        row['source'] += note
    return settled


def third_report(settled, merged):
    out = ['', '## Third keying of the disputed figures (from recall)', '',
           'keyings/%s keys disputed figures a third time; no data sheet could be reached,'
           % THIRD,
           'so it is keyed from recall and says so in the source. A figure goes in where it',
           'agrees with one of the two earlier values. %d settled, %d still disputed.'
           % (len(settled), len(merged.disputes)), '',
           '| table | row | figure | taken | earlier values | third keying |',
           '|---|---|---|---|---|---|']
    out += ['| %s | %s | %s | %s | %s | %s |' % (t[:-4], md_cell(k), c, v, md_cell(e), md_cell(s))
            for t, k, c, v, e, s in settled] or ['None.']
    return '\n'.join(out) + '\n'


def md_cell(s):
    return (s or '(blank)').replace('|', '/')


def report(results, waiting, merged, problems):
    out = ['# Double keying: comparison of keyings a and b', '',
           'Generated by `tools/import/keying.py`; do not edit. Each part of the list of',
           'common tubes was keyed twice from the makers\' data sheets, neither keying',
           'seeing the other. A figure goes into `keyed/` only where both keyings agree',
           '(equal after rounding both to the coarser precision given), or where they',
           'disagree and the earlier single keying in data/curated (keyed without sight of',
           'either) agrees with exactly one of them; any other disagreeing figure stays',
           'blank and is listed in `keyed/disputed.csv`. A row keyed by one keying only',
           'does not go in, nor does a substitute pair the two keyings give with',
           'different kinds (unless settled the same way).', '']
    if not results:
        out += ['No part has both keyings finished yet.', '']
    out += ['## Summary', '',
            '| part | table | rows matched | figures agreed | of these settled by the earlier '
            'keying | figures disagreed | rows only in a | rows only in b |',
            '|---|---|---|---|---|---|---|---|']
    for res in results:
        for t in TABLES:
            dis = sum(1 for d in res.disagreed if d[0] == t)
            oa = sum(1 for o in res.only if o[0] == t and o[1] == 'a')
            ob = sum(1 for o in res.only if o[0] == t and o[1] == 'b')
            st = sum(1 for d in res.settled if d[0] == t)
            out.append('| %s | %s | %d | %d | %d | %d | %d | %d |' % (
                res.part, t[:-4], res.matched[t], res.agreed[t], st, dis, oa, ob))
    out.append('')
    if waiting:
        out += ['Waiting for a finished keying: ' + '; '.join(
            '%s (finished: %s)' % (p, ', '.join(h) or 'none') for p, h in waiting), '']
    for res in results:
        out += ['## %s' % res.part, '']
        out += ['### Figures the keyings disagree on (left blank)', '']
        if res.disagreed:
            out += ['| table | row | figure | keying a | keying b |', '|---|---|---|---|---|']
            out += ['| %s | %s | %s | %s | %s |' % (t[:-4], md_cell(k), c, md_cell(a), md_cell(b))
                    for t, k, c, a, b in res.disagreed]
        else:
            out.append('None.')
        out += ['', '### Disagreements settled by the earlier single keying (data/curated)', '']
        if res.settled:
            out += ['| table | row | figure | keying a | keying b | earlier | earlier source |',
                    '|---|---|---|---|---|---|---|']
            out += ['| %s | %s | %s | %s | %s | %s | %s |' % (
                t[:-4], md_cell(k), c, md_cell(a), md_cell(b), md_cell(e), md_cell(src))
                for t, k, c, a, b, e, src in res.settled]
        else:
            out.append('None.')
        out += ['', '### Rows keyed by one keying only (not taken)', '']
        if res.only:
            out += ['- %s, only in %s (line %d): %s' % (t[:-4], k, line, key)
                    for t, k, key, line in res.only]
        else:
            out.append('None.')
        if res.left_out or res.bad:
            out += ['', '### Left out or blanked', '']
            out += ['- %s %s: %s' % (t[:-4], k, why) for t, k, why in res.left_out]
            out += ['- %s: %s' % (w, m) for w, m in res.bad]
        out.append('')
    if merged.same or merged.new_rows:
        out += ['## Keyed in more than one part', '',
                'Rows of one designator keyed in two parts are combined figure by figure: a',
                'figure agreed in either part goes in (also where the other part\'s keyings',
                'disputed it); where both parts agreed on a figure and the values differ, it',
                'is left blank and listed in `keyed/disputed.csv`. Operating points and',
                'heater rows that no row of the other part matches are kept. A substitute',
                'pair keyed in two parts with different kinds is left out.', '',
                '| part | table | rows (pairs) keyed in an earlier part too | rows added |',
                '|---|---|---|---|']
        for res in results:
            for t in TABLES:
                n_new = sum(1 for p, tt, _ in merged.new_rows if (p, tt) == (res.part, t))
                if merged.same[(res.part, t)] or n_new:
                    out.append('| %s | %s | %d | %d |' % (res.part, t[:-4],
                                                          merged.same[(res.part, t)], n_new))
        out += ['', '### Figures the parts agreed on differently (left blank)', '']
        if merged.conflicts:
            out += ['| part | table | row | figure | earlier part | this part |',
                    '|---|---|---|---|---|---|']
            out += ['| %s | %s | %s | %s | %s | %s |' % (p, t[:-4], md_cell(k), c, md_cell(x),
                                                         md_cell(y))
                    for p, t, k, c, x, y in merged.conflicts]
        else:
            out.append('None.')
        out += ['', '### Figures disputed in one part and agreed in another (taken)', '']
        if merged.settled:
            out += ['- %s, %s %s: %s %s (disputed in %s)' % (p, t[:-4], k, c, v, q)
                    for p, t, k, c, v, q in merged.settled]
        else:
            out.append('None.')
        out += ['', '### Figures a later part adds to an earlier part\'s row', '']
        if merged.added:
            out += ['- %s, %s %s: %s' % (p, t[:-4], k, ', '.join(cs))
                    for p, t, k, cs in merged.added]
        else:
            out.append('None.')
        out += ['', '### Rows a later part adds to a designator keyed earlier', '']
        if merged.new_rows:
            out += ['- %s, %s %s' % (p, t[:-4], k) for p, t, k in merged.new_rows]
        else:
            out.append('None.')
        out.append('')
    if len(problems):
        out += ['## Problems in the keying files', '']
        out += ['- %s: %s' % (w, m) for w, m in problems]
        out.append('')
    return '\n'.join(out)


def write(path, text):
    # Reports quote the keyings' texts: anything beyond ASCII as an escape.
    with open(path, 'w', encoding='ascii', errors='backslashreplace', newline='') as f:
        f.write(text)


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--from', dest='src', help='folder with a/partN and b/partN keyings to '
                    'copy into the repository first (only finished ones)')
    ap.add_argument('--curated', default=os.path.join(HERE, '..', '..', 'data', 'curated'))
    args = ap.parse_args(argv)
    curated = os.path.normpath(args.curated)
    keyings = os.path.join(curated, 'keyings')
    if args.src:
        for k in copy_finished(args.src, keyings):
            print('copied keying %s' % k)
    problems = ti.Problems()
    earlier = {}
    for t in TABLES:
        path = os.path.join(curated, t)
        if os.path.exists(path):
            earlier[t] = [{k: (v or '').strip() for k, v in r.items() if k is not None}
                          for r in ti.read_csv(path)[1]]
    results, waiting = run(keyings, problems, earlier)
    merged = merged_rows(results)
    settled = settle_by_third(results, merged, read_third(os.path.join(keyings, THIRD), problems))
    rows = merged.rows
    keyed = os.path.join(curated, 'keyed')
    os.makedirs(keyed, exist_ok=True)
    for t in TABLES:
        write(os.path.join(keyed, t), ti.csv_text(COLUMNS[t], rows[t]))
    write(os.path.join(keyed, DISPUTED), ti.csv_text(DISPUTE_COLUMNS, merged.disputes))
    write(os.path.join(curated, 'KEYING.md'), report(results, waiting, merged, problems)
          + third_report(settled, merged))
    for w, m in problems:
        print('problem: %s: %s' % (w, m), file=sys.stderr)
    print('%d parts compared, %d waiting; agreed rows: %s' % (
        len(results), len(waiting), ', '.join('%s %d' % (t[:-4], len(rows[t])) for t in TABLES)))
    return 0


if __name__ == '__main__':
    sys.exit(main())
