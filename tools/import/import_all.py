#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Build the database tables in data/ from the sources.

Run from the repository root:  python3 tools/import/import_all.py
Inputs: the valve-tester table and the schematic symbol library under
../shared/data-sources (or $TUBE_SOURCES), the board library for
cross-checks only, hand-keyed rows in data/curated/, the double-keyed rows
in data/curated/keyed/ (written by keying.py) and hand corrections in
data/overrides.csv. Besides the tables it copies hand-keyed rows between
identical types and adds implied and derived substitute pairs (derive.py).
Output is byte-identical for identical input.
"""
import argparse
import collections
import csv
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import eagle  # noqa: E402
import kicad  # noqa: E402
import tables  # noqa: E402
import tubeimport as ti  # noqa: E402
import crosscheck  # noqa: E402
import derive  # noqa: E402
import keying  # noqa: E402
import published  # noqa: E402
import pins as pinsrc  # noqa: E402

TESTER_FILE = 'avo-vcm163/AVOcardmatic.csv'
KICAD_FILE = 'kicad-valve/Valve.kicad_sym'
EAGLE_FILE = 'eagle-tubes-lbr/tubes.lbr'
SRC_TESTER = 'import: ' + TESTER_FILE
SRC_KICAD = 'import: ' + KICAD_FILE
PUBLISHED_DIR = 'published-figures'
# The `origin` column (last, after `source`): where a ratings or short-data
# row comes from, in words the user reads. Off only for a pack writer that
# does not know the column yet.
WRITE_ORIGIN = True
# Where a tube's pins come from, in the words of the Pinout tab.
PINS_TESTER = "tester's pin table"
PINS_TESTER_MENDED = "tester's pin table, corrected from a second source"
PINS_KICAD = 'schematic symbol library (KiCad Valve)'
PINS_SHEET = "maker's data sheet"
PIN_FIELDS = set(tables.POSITIONS) | {'base'}

# Symbols of the library that are not tube types.
KICAD_SKIP = {'STABI': 'a generic stabiliser symbol, not a tube type',
              'NOS-6418': '"NOS" marks new old stock, not a type designator'}
# Symbols whose pin names are wrong and that no other source covers: their
# pinout is not taken (the tube and its sheet are).
KICAD_BAD_PINS = {
    'EF80': 'pin 3 is named as a heater end beside the heater on pins 4 and 5',
    'EF85': 'same drawing as EF80: pin 3 is named as a heater end',
    'EM84': 'the board library puts the cathode on pin 3, this one on pin 2; '
            'neither could be confirmed',
    'CK548DX': 'pins 3 and 5 are both named filament positive',
}
KICAD_BASES = {9: 'B9A'}

# Equivalent type numbers (European and American names of one type, or one
# type for another heater supply). Candidates were taken from tubes that the
# tester sets up alike and kept only where the equivalence is well known; a
# pair goes in only when both tubes are in the tables and their pinouts agree.
EQUIVALENTS = [
    ('ECC81', '12AT7', 'identical'), ('ECC82', '12AU7', 'identical'),
    ('ECC83', '12AX7', 'identical'), ('ECC83', '12AX7A', 'identical'),
    ('ECC88', '6DJ8', 'identical'), ('ECC88', 'E88CC', 'ratings'),
    ('E88CC', '6922', 'identical'), ('6DJ8', '6922', 'ratings'),
    ('EL34', '6CA7', 'identical'), ('EL84', '6BQ5', 'identical'),
    ('EL90', '6AQ5', 'identical'), ('EF95', '6AK5', 'identical'),
    ('EF91', '6AM6', 'identical'), ('EC92', '6AB4', 'identical'),
    ('ECL82', '6BM8', 'identical'), ('ECL86', '6GW8', 'identical'),
    ('ECF80', '6BL8', 'identical'), ('ECH81', '6AJ8', 'identical'),
    ('ECC85', '6AQ8', 'identical'), ('ECL84', '6DX8', 'identical'),
    ('EABC80', '6AK8', 'identical'), ('PABC80', '9AK8', 'identical'),
    ('EABC80', 'PABC80', 'heater'), ('EABC80', 'UABC80', 'heater'),
    ('6418', 'CK6418', 'identical'), ('CK6418', 'JAN6418', 'identical'),
    ('E82CC', '6189', 'identical'), ('E81CC', '6201', 'identical'),
    ('E80CC', '6085', 'identical'), ('E83CC', '7025', 'identical'),
]

# Tester rows whose name is no tube type.
TESTER_NOT_TYPES = {
    '0': 'no type is named "0"; the row repeats the settings of the next row, 00A (same '
         'selector, base, heater, Va and mutual conductance, Ia 1.0 for 1.5 mA): a '
         'truncated name of the table',
}

# Known faults of the other sources, quoted in the cross-check report.
KNOWN_FAULTS = {
    ('kicad', 'EL34'): 'its pin 8 is drawn as a heater end; pin 8 is the cathode',
    ('eagle', 'KT88'): 'its pad mapping is wrong (cathode on pin 1, anode on pin 6)',
    ('eagle', 'ECC88'): 'it reuses the 12AX7 heater with a centre tap on pin 9; '
                        'pin 9 of this type is the internal shield',
}


def load_tester(path, problems):
    """Tester rows -> tubes {designator: tube}, test points, heater rows."""
    fields, rows = ti.read_csv(path)
    tubes = collections.OrderedDict()
    points, heaters = [], []
    for line, r in enumerate(rows, start=2):
        where = '%s line %d (%s)' % (TESTER_FILE, line, r['TubeID'])
        d = r['TubeID'].strip()
        if d in TESTER_NOT_TYPES:
            problems.add(where, 'row left out: ' + TESTER_NOT_TYPES[d])
            continue
        code = r['base'].strip()
        base = tables.TESTER_BASES.get(code)
        if base is None:
            problems.add(where, 'unknown base code %r; kept as the base name' % code)
            base = code
        pins = None
        try:
            pins, msgs = ti.decode_selector(r['sw'], r['tc'])
            for m in msgs:
                problems.add(where, m)
            m = ti.place_pin13(pins)
            if m:
                problems.add(where, m)
            if not any(pins.values()):
                problems.add(where, 'selector code %s is all zeros; no pinout from this row'
                             % r['sw'])
                pins = None
        except ValueError as e:
            problems.add(where, str(e) + '; no pinout from this row')
        cls = r['class'].strip()
        if cls not in tables.CLASSES:
            problems.add(where, 'unknown class code %r' % cls)
        if d not in tubes:
            tubes[d] = {'base': base, 'pins': pins, 'class': cls, 'line': line,
                        'sw': r['sw'].strip(), 'where': where, 'classes': set()}
        else:
            t = tubes[d]
            if t['pins'] is None:
                t.update(base=base, pins=pins, line=line, sw=r['sw'].strip(), where=where)
            elif pins is not None:
                # Several rows often test one section each: together they
                # give the whole pinout.
                if base != t['base']:
                    msg = ('second base version %s (selector code %s) not kept; the first '
                           'row gives %s' % (base, r['sw'].strip(), t['base']))
                else:
                    msg = ti.merge_rows(t['pins'], pins)
                if msg:
                    problems.add(where, '%s (first row, line %d, kept)' % (msg, t['line']))
                t['sw'] += ' + ' + r['sw'].strip()
        tubes[d]['classes'].add(cls)
        # Test point
        p = {'designator': d, 'source': SRC_TESTER}
        notes = [ti.TESTER_POINT_NOTE]
        for head, raw in (('Va', r['Va']), ('Vg2', r['Vg2']), ('Ia', r['Ia']), ('S', r['gm'])):
            if raw.strip() == '':
                continue
            v = ti.number_text(raw)
            if v is None:
                problems.add(where, '%s %r is not a number; kept in Notes' % (head, raw))
                notes.append('%s given as %s' % (head, raw.strip()))
            else:
                p[head] = v
        if r['Vg1'].strip():
            v = ti.negative_bias(r['Vg1'])
            if r['Vg1'].strip().startswith('-'):
                problems.add(where, 'grid bias written with a sign (%s); taken as %s'
                             % (r['Vg1'], v))
            p['Vg1'] = v
        p['Notes'] = '; '.join(notes)
        points.append(p)
        vh = r['Vh'].strip()
        if vh:
            h = {'designator': d, 'source': SRC_TESTER}
            v = ti.number_text(vh)
            if v is None:
                first = vh.split('(')[0]
                v = ti.number_text(first)
                h['Notes'] = 'Tester heater setting given as %s' % vh
                problems.add(where, 'heater voltage %r; Vh %s, the text kept in Notes' % (vh, v))
            h['Vh'] = v or ''
            heaters.append(h)
        else:
            problems.add(where, 'no heater voltage')
    return tubes, dedupe(points), dedupe(heaters)


TESTER_INFO_COLUMNS = ['designator', 'Vh', 'class', 'source']


def tester_info(tubes, heaters, renamed):
    """The tester's heater voltage and class of every tube it lists, one row
    per heater voltage. Hand-keyed rows replace the tester's heater row in
    ratings.csv; the audit compares them with this."""
    # A class only where all rows of the name agree: a few names stand for
    # two different tubes in the tester's table (42).
    cls = {renamed.get(d, d): tables.CLASSES.get(t['class'], t['class'])
           for d, t in tubes.items() if 'line' in t and len(t['classes']) == 1}
    seen, out = set(), []
    for h in heaters:
        k = (h['designator'], h['Vh'])
        if h['Vh'] and k not in seen:
            seen.add(k)
            out.append({'designator': h['designator'], 'Vh': h['Vh'],
                        'class': cls.get(h['designator'], ''), 'source': SRC_TESTER})
    return sorted(out, key=lambda r: (r['designator'].casefold(), r['designator'],
                                      float(r['Vh'])))


def dedupe(rows):
    """Drop repeated identical rows (the tester lists some cards twice)."""
    seen, out = set(), []
    for r in rows:
        k = tuple(sorted(r.items()))
        if k not in seen:
            seen.add(k)
            out.append(r)
    return out


def kicad_pinout(sym):
    """Symbol pins -> {position: function}."""
    units_with_grid = {u for u, _, n in sym['pins'] if n in ('G', 'G1', 'GT')}
    heater = [(num, n) for u, num, n in sym['pins'] if n in ('F1', 'F2')]
    names = {'P': 'Anode', 'G': 'Grid 1', 'G1': 'Grid 1', 'G2': 'Grid 2', 'G3': 'Grid 3',
             'G2_G4': 'Grids 2 and 4', 'K': 'Cathode', 'K_G3': 'Cathode and grid 3',
             'F1': 'Heater', 'F2': 'Heater', 'F+,G3': 'Heater and grid 3',
             'S': 'Internal shield', 'L': 'Target', 'ST': 'Deflector'}
    out = {}
    for u, num, n in sym['pins']:
        if num == '~':
            continue
        if n.startswith('A'):
            f = 'Anode' if u in units_with_grid else 'Diode anode'
        else:
            f = names.get(n)
        if f is None:
            raise ValueError('pin name %s' % n)
        out[num] = f
    heater = sorted(set(heater))
    if len(heater) == 3:
        for num, n in heater:
            if sum(1 for _, m in heater if m == n) == 1:
                out[num] = 'Heater centre tap'
    return out


def full_pins(p):
    return {pos: p.get(pos, '') for pos in tables.POSITIONS}


def read_curated(folder, problems, label='curated'):
    cur = {}
    if not os.path.isdir(folder):
        return cur
    expected = {
        'tubes.csv': ti.TUBE_COLUMNS, 'basings.csv': ti.BASING_COLUMNS,
        'bases.csv': ti.BASE_COLUMNS, 'pinfunctions.csv': ti.PINFUNCTION_COLUMNS,
        'substitutes.csv': ti.SUBSTITUTE_COLUMNS, 'sites.csv': ti.SITE_COLUMNS,
        'sheets.csv': ti.SHEET_COLUMNS, 'ratings.csv': None, 'shortdata.csv': None,
    }
    for name, cols in expected.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        fields, rows = ti.read_csv(path)
        where = label + '/' + name
        if cols is None:
            heads = ti.RATING_HEADINGS if name == 'ratings.csv' else ti.SHORT_HEADINGS
            unknown = [f for f in fields if f not in ['designator', 'source'] + heads]
            if unknown:
                raise SystemExit('%s: headings %s are not in the %s heading list; '
                                 'add them there or rename them' % (where, unknown, name))
        elif set(fields) != set(cols):
            raise SystemExit('%s: columns must be %s, found %s' % (where, cols, fields))
        good = []
        for line, r in enumerate(rows, start=2):
            r = {k: (v or '').strip() for k, v in r.items() if k is not None}
            bad = [k for k, v in r.items() if ti.text_problem(v)]
            if bad:
                problems.add('%s line %d' % (where, line),
                             'field %s: %s; row skipped' % (bad[0], ti.text_problem(r[bad[0]])))
                continue
            r['_line'] = line
            good.append(r)
        cur[name] = good
    return cur


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--sources', default=os.environ.get(
        'TUBE_SOURCES', os.path.join(HERE, '..', '..', '..', 'shared', 'data-sources')))
    ap.add_argument('--data', default=os.path.join(HERE, '..', '..', 'data'))
    ap.add_argument('--no-origin', action='store_true',
                    help='leave out the origin column of tubes.csv, ratings.csv and '
                         'shortdata.csv')
    args = ap.parse_args(argv)
    src, data = os.path.normpath(args.sources), os.path.normpath(args.data)
    problems = ti.Problems()

    tubes, points, heaters = load_tester(os.path.join(src, TESTER_FILE), problems)
    tester_view = {d: (t['base'], dict(t['pins'])) for d, t in tubes.items() if t['pins']}

    # Symbol library: descriptions for the report, data sheets, and the
    # pinouts of types the tester lacks.
    symbols = kicad.read_symbols(os.path.join(src, KICAD_FILE))
    kicad_view, sheets, sites = {}, [], {}
    for name in sorted(symbols):
        sym = symbols[name]
        if name in KICAD_SKIP:
            problems.add(KICAD_FILE, 'symbol %s skipped: %s' % (name, KICAD_SKIP[name]))
            continue
        pins = kicad_pinout(sym)
        npins = max(int(p) for p in pins)
        if name not in KICAD_BAD_PINS:
            kicad_view[name] = (KICAD_BASES.get(npins), pins)
        if name not in tubes:
            base = KICAD_BASES.get(npins)
            ok = name not in KICAD_BAD_PINS and base is not None
            tubes[name] = {'base': base, 'pins': full_pins(pins) if ok else None,
                           'class': '', 'kicad': sym['description'], 'source': SRC_KICAD}
        else:
            tubes[name]['kicad'] = sym['description']
        url = sym['datasheet']
        if url:
            host = url.split('/')[2]
            site = host[4:] if host.startswith('www.') else host
            sites[site] = url.split('/')[0] + '//' + host + '/'
            sheets.append({'designator': name, 'site': site, 'format': 'pdf',
                           'address': url, 'source': SRC_KICAD})

    eagle_view = {}
    for name, pads in eagle.read_devices(os.path.join(src, EAGLE_FILE)).items():
        d = name[:-2] if name.endswith('-P') else name
        eagle_view[d] = eagle.pinout(pads)

    # Hand corrections.
    ov_path = os.path.join(data, 'overrides.csv')
    overrides = ti.read_overrides(ov_path) if os.path.exists(ov_path) else []
    applied, stale = ti.apply_tube_overrides(tubes, overrides)
    a2, s2 = ti.apply_row_overrides('shortdata', points, overrides, ti.SHORT_HEADINGS)
    a3, s3 = ti.apply_row_overrides('ratings', heaters, overrides, ti.RATING_HEADINGS)
    applied += a2 + a3
    stale += s2 + s3
    for o in overrides:
        if o['table'] not in ('tubes', 'shortdata', 'ratings'):
            stale.append((o, 'unknown table %s' % o['table']))
    # A heater row an override emptied, and the test points of a row whose
    # pinout an override dropped: the tester row was another type's.
    heaters = [h for h in heaters if any(h.get(k) for k in ti.RATING_HEADINGS)]
    not_this_type = {o['key'] for o in applied if o['field'] == 'pinout'}
    points = [p for p in points if p['designator'] not in not_this_type]
    renamed = {o['key']: o['new'] for o in applied if o['field'] == 'designator'}
    for r in points + heaters:
        r['designator'] = renamed.get(r['designator'], r['designator'])

    # Pins beyond the base: the stated base is doubtful, so no pinout.
    for d, t in tubes.items():
        if t['pins'] and t['base'] in tables.BASES:
            n = tables.BASES[t['base']][1]
            beyond = [p for p in map(str, range(n + 1, 13)) if t['pins'][p]]
            if beyond:
                problems.add(t.get('where', d), 'selector code %s uses pin(s) %s beyond the %d '
                             'pins of %s; pinout left out' % (t['sw'], ', '.join(beyond), n, t['base']))
                t['pins'] = None

    # Basings from the distinct arrangements.
    arrs = [(t['base'], t['pins']) for t in tubes.values() if t['pins']]
    names = ti.name_basings(arrs)
    basing_rows, members = {}, collections.defaultdict(list)
    tube_rows = []
    for d, t in tubes.items():
        bname = ''
        if t['pins']:
            bname = names[ti.arrangement_key(t['base'], t['pins'])]
            members[bname].append(t)
            if bname not in basing_rows:
                row = {'basing': bname, 'base': t['base']}
                row.update(t['pins'])
                basing_rows[bname] = row
        src_text = t.get('source', SRC_TESTER)
        if t.get('overridden'):
            src_text += '; data/overrides.csv'
        pins_from = ''
        if bname:
            pins_from = PINS_KICAD if src_text.startswith(SRC_KICAD) else \
                PINS_TESTER_MENDED if any(o['field'] in PIN_FIELDS
                                          for o in t.get('overridden', ())) else PINS_TESTER
        tube_rows.append({'designator': d, 'basing': bname, 'source': src_text,
                          'origin': pins_from})
    for bname, row in basing_rows.items():
        counts = collections.Counter(
            tables.CLASSES.get(t['class']) or t.get('kicad', '').capitalize()
            for t in members[bname])
        counts.pop('', None)
        descs = sorted(counts, key=lambda c: (-counts[c], c))
        row['description'] = ' / '.join(descs[:3])
        srcs = sorted({SRC_KICAD if t.get('source') == SRC_KICAD else SRC_TESTER
                       for t in members[bname]})
        row['source'] = '; '.join(srcs)
        if any(t.get('overridden') for t in members[bname]):
            row['source'] += '; data/overrides.csv'

    used_bases = sorted({r['base'] for r in basing_rows.values()})
    base_rows = [{'base': b, 'layout': tables.BASES[b][0], 'pins': str(tables.BASES[b][1]),
                  'source': 'import: tools/import/tables.py'} for b in used_bases]
    used_functions = {r[p] for r in basing_rows.values() for p in tables.POSITIONS if r[p]}
    fn_rows = [{'function': f, 'abbreviation': a} for f, a in tables.PIN_FUNCTIONS.items()
               if f in used_functions]

    # Substitutes: checked equivalents whose pinouts agree.
    subs = []
    final_basing = {r['designator']: r['basing'] for r in tube_rows}
    for a, b, kind in EQUIVALENTS:
        if a not in final_basing or b not in final_basing:
            continue
        if final_basing[a] and final_basing[b] and final_basing[a] != final_basing[b]:
            problems.add('substitutes', '%s and %s left out: pinouts differ (%s, %s)'
                         % (a, b, final_basing[a], final_basing[b]))
            continue
        subs.append({'tube': a, 'substitute': b, 'kind': kind,
                     'source': 'import: equivalent type numbers, tester settings compared'})

    # Curated rows win.
    curated = read_curated(os.path.join(data, 'curated'), problems)
    def cur(name):
        return curated.get(name, [])
    cur_tubes = {ti.fold(r['designator']): r for r in cur('tubes.csv')}
    for r in tube_rows:
        c = cur_tubes.get(ti.fold(r['designator']))
        if c is not None and not c['basing'] and r['basing']:
            problems.add('curated/tubes.csv line %d' % c['_line'],
                         '%s has no basing there; the imported %s is kept'
                         % (c['designator'], r['basing']))
            c['basing'] = r['basing']
            c['origin'] = r['origin']
    tube_rows = ti.merge_keyed(tube_rows, cur('tubes.csv'), lambda r: r['designator'])
    basings = ti.merge_keyed(list(basing_rows.values()), cur('basings.csv'), lambda r: r['basing'])
    bases = ti.merge_keyed(base_rows, cur('bases.csv'), lambda r: r['base'])
    fns = ti.merge_keyed(fn_rows, cur('pinfunctions.csv'), lambda r: r['function'])
    # Double-keyed rows (data/curated/keyed, written by keying.py) win over
    # the older single-keyed curated rows of the same tube and table.
    keyed = read_curated(os.path.join(data, 'curated', 'keyed'), problems, 'curated/keyed')
    keyed = {name: keyed.get(name, []) for name in ('ratings.csv', 'shortdata.csv',
                                                    'substitutes.csv')}
    add_keyed_tubes(tube_rows, keyed, problems)
    # Every name of the list of common types is a tube, whatever else
    # knows it: a user looks these up first.
    known_names = {ti.fold(r['designator']) for r in tube_rows}
    for r in read_common(os.path.join(data, 'curated', 'common.csv')):
        if ti.fold(r) not in known_names:
            tube_rows.append({'designator': r, 'basing': '',
                              'source': 'list of common types (data/curated/common.csv)'})
            known_names.add(ti.fold(r))
    disputes = read_disputes(os.path.join(data, 'curated', 'keyed', keying.DISPUTED))
    hand_shorts = ti.overlay_keyed(cur('shortdata.csv'), keyed['shortdata.csv'],
                                   same_section_point, ti.SHORT_HEADINGS,
                                   lambda r, h: ('shortdata', ti.fold(r['designator']), r['Class'],
                                                 r['Va'], h) in disputes)
    hand_ratings = ti.overlay_keyed(cur('ratings.csv'), keyed['ratings.csv'],
                                    same_section_rating_row, ti.RATING_HEADINGS,
                                    lambda r, h: ('ratings', ti.fold(r['designator']), r['Vh'],
                                                  h) in disputes)
    shorts = ti.merge_keyed(points, hand_shorts, lambda r: r['designator'])
    ratings = ti.merge_keyed(heaters, hand_ratings, lambda r: r['designator'])
    subs = ti.merge_keyed(ti.merge_keyed(subs, cur('substitutes.csv'), ti.pair_key),
                          keyed['substitutes.csv'], ti.pair_key)

    # Identical types share their hand-keyed data.
    spelling = {ti.fold(r['designator']): r['designator'] for r in tube_rows}
    tester_vh = collections.defaultdict(set)
    for h in heaters:
        if h['source'] == SRC_TESTER and h.get('Vh'):
            tester_vh[ti.fold(h['designator'])].add(h['Vh'])
    ratings, shorts, copied, refused = derive.propagate(ratings, shorts, subs, tester_vh, spelling)

    # Published figures: rows of their own, each origin apart, only figures
    # no better row gives.
    pub = published.Result()
    pub_names = published.Names([r['designator'] for r in tube_rows],
                                [(r['tube'], r['substitute']) for r in subs
                                 if r['kind'] == 'identical'])
    published.build(published.read(os.path.join(src, PUBLISHED_DIR)), pub_names,
                    [r for r in ratings if derive.is_hand(r)],
                    [r for r in shorts if derive.is_hand(r)], pub)
    for d, why in pub.new_tubes.items():
        tube_rows.append({'designator': d, 'basing': '', 'source': why})
    spelling = {ti.fold(r['designator']): r['designator'] for r in tube_rows}
    ratings = drop_tester_heaters(ratings, pub.ratings) + pub.ratings
    shorts = shorts + pub.shorts
    subs = add_published_pairs(subs, pub, pub_names, tube_rows, final_basing_of(tube_rows),
                               problems)
    spelling = {ti.fold(r['designator']): r['designator'] for r in tube_rows}
    for r in pub.sheets:
        sites.setdefault(r['site'], r.pop('_site_address'))
        r.pop('_site_address', None)
        if not any(x['designator'] == r['designator'] and x['address'] == r['address']
                   for x in sheets):
            sheets.append(r)

    # Substitute pairs proposed from the tester's table, by rules measured
    # against the hand-checked pairs.
    truth_pairs = [(r['tube'], r['substitute'], r['kind'])
                   for r in cur('substitutes.csv') + keyed['substitutes.csv']]
    final_basing = {r['designator']: r['basing'] for r in tube_rows}
    truth_pairs += [(a, b, k) for a, b, k in EQUIVALENTS if a in final_basing and b in final_basing]
    hand_basing = {ti.fold(r['designator']): r['basing'] for r in cur('tubes.csv') if r['basing']}
    truth = derive.Truth(truth_pairs, derive.hand_facts(ratings, shorts, hand_basing))
    settings = collections.defaultdict(set)
    for p in points:
        settings[p['designator']].add(tuple(p.get(h, '') for h in ('Va', 'Vg2', 'Vg1', 'Ia', 'S')))
    tester = {}
    for d, b in final_basing.items():
        vh = tester_vh.get(ti.fold(d))
        if b and vh and settings.get(d):
            tester[d] = (b, tuple(sorted(vh)), tuple(sorted(settings[d])))
    # Pairs the hand-checked pairs imply (identical types share their pairs).
    known = {ti.fold(r['designator']) for r in tube_rows}
    have = {ti.pair_key(r) for r in subs}
    implied_check = derive.measure_implied(truth_pairs)
    for a, b, kind, why in derive.implied(truth_pairs):
        r = {'tube': a, 'substitute': b, 'kind': kind, 'source': why}
        if ti.fold(a) in known and ti.fold(b) in known and ti.pair_key(r) not in have:
            subs.append(r)
            have.add(ti.pair_key(r))
    # The handbook's pairs join in: its variant grades are one type with
    # their base type, so they share its pairs.
    book = [(r['tube'], r['substitute'], r['kind']) for r in subs
            if r['source'].startswith('published:')]
    for a, b, kind, why in derive.implied(truth_pairs + book) if book else []:
        r = {'tube': a, 'substitute': b, 'kind': kind,
             'source': why.replace('implied by hand-checked pairs',
                                   'implied by hand-checked and handbook pairs')}
        if ti.fold(a) in known and ti.fold(b) in known and ti.pair_key(r) not in have:
            subs.append(r)
            have.add(ti.pair_key(r))
    cands = derive.candidates(tester)
    measured = derive.measure(cands, truth)
    # A second figure from the double-keyed pairs alone, which came after
    # the rules were written.
    keyed_truth = derive.Truth([(r['tube'], r['substitute'], r['kind'])
                                for r in keyed['substitutes.csv']], truth.facts)
    for rule, m in derive.measure(cands, keyed_truth).items():
        measured[rule]['keyed'] = m
    derived = derive.derive_pairs(cands, measured, truth, have, spelling)
    subs = subs + derived
    # The identical types of names that only published figures cover.
    ratings, shorts, copied2, refused2 = derive.propagate(ratings, shorts, subs, tester_vh,
                                                          spelling, keep_imported=True)
    copied += copied2
    ratings, copied3 = derive.share_capacitances(ratings, subs, spelling)
    copied += copied3
    refused = sorted(set(refused) | set(refused2))
    # Heater variants share their electrode data, if measured to agree.
    heater_check = derive.heater_agreement(ratings, shorts, subs)
    heater_copied = []
    if heater_check['figures'] and \
            heater_check['agree'] >= derive.MIN_PRECISION * heater_check['figures']:
        ratings, shorts, heater_copied = derive.heater_copies(ratings, shorts, subs, spelling)
    sheet_rows = ti.merge_keyed(sheets, cur('sheets.csv'), lambda r: r['designator'])
    sheet_rows += sheets_of_named_types(sheet_rows, spelling)
    site_rows = ti.merge_keyed([{'site': s, 'address': a} for s, a in sorted(sites.items())],
                               cur('sites.csv'), lambda r: r['site'])

    # Bases and functions that curated basings need but did not define.
    have_bases = {ti.fold(r['base']) for r in bases}
    have_fns = {r['function'] for r in fns}
    for r in basings:
        if ti.fold(r['base']) not in have_bases and r['base'] in tables.BASES:
            b = r['base']
            bases.append({'base': b, 'layout': tables.BASES[b][0], 'pins': str(tables.BASES[b][1]),
                          'source': 'import: tools/import/tables.py'})
            have_bases.add(ti.fold(b))
        for p in tables.POSITIONS:
            f = r.get(p, '')
            if f and f not in have_fns and tables.abbreviation(f):
                fns.append({'function': f, 'abbreviation': tables.abbreviation(f)})
                have_fns.add(f)
        check_curated_basing(r, basing_rows, problems)

    # Tubes without a pinout take the basing of a type the hand-checked
    # pairs make identical or the same electrodes with another heater.
    basing_copies = share_basings(tube_rows, subs)
    # Then the other sources of pins, and their identical types once more.
    by_basing = {r['basing']: r for r in basings}
    reference = {}
    for r in tube_rows:
        b = by_basing.get(r['basing'])
        if b is not None and r['source'].startswith(SRC_TESTER) and 'basing as' not in r['source']:
            reference[ti.fold(r['designator'])] = (b['base'], {p: b.get(p, '') for p in tables.POSITIONS})
    pin_report = pinsrc.add_pins(tube_rows, basings, reference, src, data, eagle_view, problems)
    basing_copies += share_basings(tube_rows, subs)
    for r in basings:
        if ti.fold(r['base']) not in have_bases and r['base'] in tables.BASES:
            b = r['base']
            bases.append({'base': b, 'layout': tables.BASES[b][0], 'pins': str(tables.BASES[b][1]),
                          'source': 'import: tools/import/tables.py'})
            have_bases.add(ti.fold(b))
        for p in tables.POSITIONS:
            f = r.get(p, '')
            if f and f not in have_fns and tables.abbreviation(f):
                fns.append({'function': f, 'abbreviation': tables.abbreviation(f)})
                have_fns.add(f)

    # One row per operating point and per set of limits: a row whose figures
    # another row of the tube already gives goes.
    tester_row = lambda r: r['source'] == SRC_TESTER  # noqa: E731
    shorts, rep_s = ti.drop_repeats(shorts, ti.SHORT_HEADINGS, tester_row)
    ratings, rep_r = ti.drop_repeats(ratings, ti.RATING_HEADINGS, tester_row)
    repeats = [('shortdata',) + x for x in rep_s] + [('ratings',) + x for x in rep_r]

    # Stable orders.
    keyf = lambda s: (s.casefold(), s)  # noqa: E731
    tube_rows.sort(key=lambda r: keyf(r['designator']))
    basings.sort(key=lambda r: keyf(r['basing']))
    bases.sort(key=lambda r: keyf(r['base']))
    fns.sort(key=lambda r: keyf(r['function']))
    subs.sort(key=lambda r: (keyf(r['tube']), keyf(r['substitute'])))
    site_rows.sort(key=lambda r: keyf(r['site']))
    # Rows of one designator keep their order (file order is meaningful).
    shorts = stable_by_designator(shorts)
    ratings = stable_by_designator(ratings)
    sheet_rows = stable_by_designator(sheet_rows)

    for r in ratings + shorts:
        r['Notes'] = marked_notes(r.get('Notes', ''))
    sectioned = section_from_partners(ratings, subs)
    origin_column = [] if args.no_origin or not WRITE_ORIGIN else ['origin']
    for r in ratings + shorts:
        if not r.get('origin'):
            r['origin'] = origin_of(r)
        if 'from recall' in r['source'] and 'keying from memory' not in r['origin']:
            # A figure keyed from recall says so wherever it is shown.
            r['origin'] = (r['origin'] + '; ' + recall_words(r['source']))[:255]
    for r in tube_rows:
        r['origin'] = pin_origin(r)
    tube_columns = ti.TUBE_COLUMNS + origin_column
    errors = validate(tube_rows, basings, bases, fns, shorts, ratings, subs, sheet_rows, site_rows)

    outputs = {
        'tubes.csv': (tube_columns, tube_rows),
        'basings.csv': (ti.BASING_COLUMNS, basings),
        'bases.csv': (ti.BASE_COLUMNS, bases),
        'pinfunctions.csv': (ti.PINFUNCTION_COLUMNS, fns),
        'shortdata.csv': (ti.SHORT_COLUMNS + origin_column, shorts),
        'ratings.csv': (ti.RATING_COLUMNS + origin_column, ratings),
        'substitutes.csv': (ti.SUBSTITUTE_COLUMNS, subs),
        'sites.csv': (ti.SITE_COLUMNS, site_rows),
        'sheets.csv': (ti.SHEET_COLUMNS, sheet_rows),
        'testerinfo.csv': (TESTER_INFO_COLUMNS, tester_info(tubes, heaters, renamed)),
    }
    if errors:
        for e in errors:
            print('error: ' + e, file=sys.stderr)
        print('import stopped: %d errors, no table written' % len(errors), file=sys.stderr)
        return 1
    for name, (cols, rows) in outputs.items():
        with open(os.path.join(data, name), 'w', encoding='ascii', newline='') as f:
            f.write(ti.csv_text(cols, rows))

    # The origins' own spellings (Cyrillic for the handbook), for the
    # record: UTF-8, not read by tubepack.
    with open(os.path.join(data, 'published_names.csv'), 'w', encoding='utf-8',
              newline='') as f:
        f.write(ti.csv_text(['designator', 'source_name', 'origin'], [
            {'designator': d, 'source_name': n, 'origin': o}
            for d, n, o in sorted(pub.source_names, key=lambda x: (x[0].casefold(), x))]))
    report = crosscheck.report(tester_view, kicad_view, eagle_view, tubes, tube_rows,
                               basings, overrides, applied, stale, problems, KNOWN_FAULTS,
                               KICAD_BAD_PINS, {n: len(r) for n, (_, r) in outputs.items()})
    report += derived_report(copied, refused, measured, implied_check, subs)
    report += published_report(pub, heater_check, heater_copied)
    report += repeats_report(repeats)
    report += pins_report(pin_report)
    report += '\n## Sections taken from an identical type\n\n' + ('\n'.join(
        '- %s: %s, as the same figures of %s' % x for x in sectioned) or '- none') + '\n'
    report += '\n## Basings shared with identical types\n\n' + '\n'.join(
        '- %s: %s %s' % x for x in basing_copies) + '\n'
    report += names_report(os.path.join(data, 'name_exceptions.csv'))
    report += doubts_report(os.path.join(data, 'doubts.csv'),
                            {ti.fold(r['designator']) for r in tube_rows})
    with open(os.path.join(data, 'CROSSCHECK.md'), 'w', encoding='ascii', newline='') as f:
        f.write(report)
    for o, why in stale:
        print('override no longer applies: overrides.csv line %d (%s %s %s): %s'
              % (o['line'], o['table'], o['key'], o['field'], why), file=sys.stderr)
    print('%d tubes, %d basings, %d bases; %d source problems, %d stale overrides '
          '(see data/CROSSCHECK.md)' % (len(tube_rows), len(basings), len(bases),
                                         len(problems), len(stale)))
    return 0


def final_basing_of(tube_rows):
    return {ti.fold(r['designator']): r['basing'] for r in tube_rows}


def drop_tester_heaters(ratings, pub_rows):
    """The tester's heater row of a tube goes where a published row gives
    the same heater: one row says it, with its origin."""
    pub_vh = collections.defaultdict(set)
    for r in pub_rows:
        if r.get('Vh'):
            pub_vh[ti.fold(r['designator'])].add(r['Vh'])
    return [r for r in ratings
            if not (r['source'] == SRC_TESTER and r.get('Vh') and
                    any(derive.same_number(r['Vh'], v) or
                        abs(float(r['Vh']) - float(v)) <= 0.025 * float(v)
                        for v in pub_vh.get(ti.fold(r['designator']), ())))]


def add_published_pairs(subs, pub, names, tube_rows, basing, problems):
    """Variant grades and foreign analogues of the handbook as substitute
    pairs; a hand-checked pair of the same two names wins. A variant grade
    the tables lack becomes a tube; an analogue the tables lack is left
    out. Analogues whose pinouts differ in our tables are pinout pairs."""
    have = {ti.pair_key(r) for r in subs}
    out = list(subs)
    for r in pub.subs:
        other, how = names.match(r['substitute'])
        if other is None:
            if r['kind'] != 'identical':
                pub.unmatched.append(('soviet-handbook-1981.csv', r['substitute'],
                                      'analogue of %s not in the tables' % r['tube']))
                continue
            other = r['substitute']
            given = r.get('_given', '')
            if given and ti.fold(other).startswith(ti.fold(given)) and \
                    ti.fold(given) == ti.fold(r['tube']):
                # A grade is spelt as the tables spell its type (6ZH1P-EV),
                # unless the tables spell the type otherwise (6C33C for the
                # handbook's 6S33S): then as the handbook spells it.
                other = r['tube'] + other[len(given):]
            names.add(other)
            tube_rows.append({'designator': other, 'basing': '', 'source': r['source']})
            basing[ti.fold(other)] = ''
        r = dict(r, substitute=other)
        ba, bb = basing.get(ti.fold(r['tube'])), basing.get(ti.fold(other))
        if r['kind'] != 'identical' and ba and bb and ba != bb:
            r['kind'] = 'pinout'
            r['source'] = r['source'].replace('close foreign analogue',
                                              'close foreign analogue, pinouts differ')
        k = ti.pair_key(r)
        if k in have or ti.fold(r['tube']) == ti.fold(other):
            continue
        have.add(k)
        r.pop('origin', None)
        r.pop('_given', None)
        out.append(r)
    return out


def pin_origin(r):
    """Where a tube's pins come from, in the user's words; empty without
    a basing. The importer's steps that give a basing say it on the way;
    a hand-keyed basing comes from the maker's documents."""
    if not r['basing']:
        return ''
    if r.get('origin'):
        return r['origin'][:255]
    # Hand-keyed: in the words the ratings use for the same documents.
    return PINS_SHEET


def origin_of(r):
    """Where a row comes from, in the user's words."""
    s = r.get('source', '')
    if s.startswith('import: avo'):
        return 'tester setting'
    if s.startswith('import: kicad'):
        return 'symbol library'
    if s.startswith('as ') and ')' in s:
        # A copy: whose, and where the copied row came from.
        head, rest = s[:s.index(')') + 1], s[s.index(')') + 1:].lstrip(': ')
        if not rest:
            return head
        return (head + ', ' + origin_of(dict(r, source=rest)))[:255]
    if s.startswith('published: '):
        return published.words_for(r) or s
    if 'from recall' in s:
        return "maker's data sheet, keyed twice; " + recall_words(s)
    if 'keyed twice' in s and 'keyed earlier' in s:
        return "maker's data sheet, keyed twice; some figures settled by an earlier keying"
    if 'keyed twice' in s and 'keyed once' in s:
        return "maker's data sheet, keyed twice; some figures keyed once"
    if 'keyed twice' in s:
        return "maker's data sheet, keyed twice"
    return "maker's data sheet, keyed once"


# Headings as the user reads them.
HEADING_WORDS = {'VaMax': 'Va max', 'Vg2Max': 'Vg2 max', 'VhkMax': 'Vhk max', 'PaMax': 'Pa max',
                 'Pg2Max': 'Pg2 max', 'IkMax': 'Ik max'}
RECALL = re.compile(r'([A-Za-z0-9]+(?:, [A-Za-z0-9]+)*) keyed from recall, agreed by two of three')


def recall_words(source):
    """Which figures a third keying from memory settled, in the user's words."""
    figs = []
    for m in RECALL.finditer(source):
        for f in m.group(1).split(', '):
            w = HEADING_WORDS.get(f, f)
            if w not in figs:
                figs.append(w)
    if not figs:
        return 'some figures settled by a third keying from memory'
    text = ', '.join(figs[:-1]) + (' and ' if len(figs) > 1 else '') + figs[-1]
    return text + ' settled by a third keying from memory'


GLASS_SUFFIX = re.compile(r'^(.*?\d)(GT|G)?$')
SOVIET_NAME = re.compile(r'^(\d+)([NS])(\d+)([SP])$')


def share_basings(tube_rows, subs):
    """A tube without a basing gets the one basing its partners agree on:
    identical and heater pairs that are hand-checked, implied by them or
    from the handbook (not the derived ones), then the same name in another
    glass envelope (6V6G, 6V6GT). Returns [(name, basing, how)]."""
    basing = {ti.fold(r['designator']): r['basing'] for r in tube_rows}
    spelled = {ti.fold(r['designator']): r['designator'] for r in tube_rows}
    pins_from = {ti.fold(r['designator']): pin_origin(r) for r in tube_rows}
    partners = collections.defaultdict(lambda: collections.defaultdict(set))
    for r in subs:
        if r['kind'] in ('identical', 'heater') and not r['source'].startswith('derived'):
            a, b = ti.fold(r['tube']), ti.fold(r['substitute'])
            partners[a][r['kind']].add(b)
            partners[b][r['kind']].add(a)
    by_key = collections.defaultdict(set)
    for k in basing:
        by_key[published.search_key(k)].add(k)
    envelope = collections.defaultdict(set)
    for k in basing:
        m = GLASS_SUFFIX.match(k.upper())
        if m:
            envelope[m.group(1)].add(k)
    out = []
    for r in tube_rows:
        k = ti.fold(r['designator'])
        if r['basing']:
            continue
        found = None
        for kind, how in (('identical', 'identical type'),
                          ('heater', 'same electrodes, other heater')):
            got = {basing[p] for p in partners[k][kind] if basing.get(p)}
            if len(got) == 1:
                p = sorted(x for x in partners[k][kind] if basing.get(x))[0]
                found = (got.pop(), 'as %s (%s)' % (spelled[p], how), p)
                break
        if found is None:
            # The same name under the program's search key (7027A and the
            # tester's 7027(A)), or a Soviet name in the Latin look-alikes
            # the tester writes (6N13S as 6H13C).
            same = sorted(x for x in by_key.get(published.search_key(k), ())
                          if x != k and basing.get(x))
            look = SOVIET_NAME.match(k.upper())
            if not same and look:
                alike = look.group(1) + look.group(2).replace('N', 'H').replace('S', 'C') + \
                    look.group(3) + look.group(4).replace('S', 'C')
                same = [x for x in by_key.get(alike, ()) if basing.get(x)]
            if len({basing[x] for x in same}) == 1:
                found = (basing[same[0]], 'as %s (the same name spelt otherwise)' % spelled[same[0]],
                         same[0])
        if found is None:
            m = GLASS_SUFFIX.match(k.upper())
            others = sorted(x for x in envelope.get(m.group(1), ()) if x != k and basing.get(x)) \
                if m else []
            if others and len({basing[x] for x in others}) == 1:
                found = (basing[others[0]], 'as %s (same type, other glass envelope)'
                         % spelled[others[0]], others[0])
        if found:
            r['basing'] = found[0]
            r['source'] += '; basing ' + found[1]
            r['origin'] = (found[1] + ', ' + pins_from[found[2]])[:255]
            out.append((r['designator'], found[0], found[1]))
    return out


def pins_report(rep):
    """The pinouts of the other sources: what went in, what stayed out and
    the measured rules."""
    out = ['', '## Pinouts from published maps, the board library, keyings and near names', '']
    out += ['Published pin maps taken (%d):' % len(rep['published']), '']
    out += ['- %s: %s (%s)' % x for x in rep['published']]
    out += ['', 'Published pin maps left out (%d):' % len(rep['published_out']), '']
    out += ['- %s: %s' % x for x in rep['published_out']]
    out += ['', 'Published pin maps of types with a tester pinout that disagree with it:', '']
    out += ['- %s (%s): %s' % x for x in rep['published_cmp']] or ['- none']
    out += ['', 'Board library packages taken (%d):' % len(rep['eagle']), '']
    out += ['- %s: %s (%s)' % x for x in rep['eagle']]
    out += ['', 'Keyings from memory measured on the types the tester table covers:', '',
            '| rule | basings given | match the tester | do not | precision | 95 % lower bound '
            '| names it gives pins (of all keyed) |', '|---|---|---|---|---|---|---|']
    for rule in (r.name for r in pinsrc.RULES):
        if rule in rep['measured']:
            h, m = rep['measured'][rule]
            out.append('| %s | %d | %d | %d | %s | %s | %d |' % (
                rule, len(h) + len(m), len(h), len(m),
                '%.1f %%' % (100.0 * len(h) / (len(h) + len(m))) if h or m else '-',
                '%.1f %%' % (100.0 * pinsrc.lower_bound(len(h), len(h) + len(m)))
                if h or m else '-', rep['gives'].get(rule, 0)))
    out += ['', 'Rule taken: %s' % (rep['rule'] or 'none'), '']
    for rule in (r.name for r in pinsrc.RULES):
        if rule in rep['measured'] and rep['measured'][rule][1]:
            out.append('- misses of "%s": %s' % (rule, ', '.join(rep['measured'][rule][1])))
    out += ['', 'Basings from the keyings (%d):' % len(rep['keyed']), '']
    out += ['- %s: %s' % x for x in rep['keyed']]
    out += ['', 'Keyings that agree only in part (two or more give the same pins, but not as the '
            'rule taken asks), left without a pinout (keyings alike / keyings giving other pins):', '']
    out += ['- %s: %d / %d' % x for x in rep['short_of_rule']] or ['- none']
    out += ['', 'Keyed types that have a basing from another source (not replaced):', '']
    out += ['- %s: %s' % (d, b) for d, b, g in rep['keyed_cmp']] or ['- none']
    h, m = rep['near_measured']
    out += ['', 'Near names (a version letter A-D): of %d pairs whose two names both have a pinout '
            'of their own, %d have the same basing, %d not%s.' % (
                len(h) + len(m), len(h), len(m),
                ' (%s)' % ', '.join('%s/%s' % x for x in m) if m else ''), '']
    out += ['- %s: as %s (%s)' % x for x in rep['near']]
    return '\n'.join(out) + '\n'


def names_report(path):
    """The names `tubepack audit` still lists (what the name says against
    the data), each with its reason, from data/name_exceptions.csv."""
    out = ['', '## Names the naming rule does not cover', '',
           '`tubepack audit` compares what a name says (heater, base) with the data. Faults of',
           'the import are mended in data/overrides.csv; the names left on its list are these',
           '(data/name_exceptions.csv). The tester row named "0", first in the list at start-up',
           'before, was not a type: %s; it is left out.' % TESTER_NOT_TYPES['0'], '']
    rows = ti.read_csv(path)[1] if os.path.exists(path) else []
    by_reason = collections.OrderedDict()
    for r in rows:
        by_reason.setdefault(r['reason'], []).append(r['designator'])
    out += ['- %s: %s' % (', '.join(names), why) for why, names in by_reason.items()] or ['None.']
    return '\n'.join(out) + '\n'


def doubts_report(path, known):
    """Suspected faults that no source at hand settles, kept as imported,
    each with its reason, from data/doubts.csv."""
    out = ['', '## Suspected faults left as imported', '',
           'Comparing types the hand-checked pairs make one found these; no source at hand',
           'settles them, so the values stay as imported (data/doubts.csv).', '']
    rows = ti.read_csv(path)[1] if os.path.exists(path) else []
    out += ['- %s, %s%s: %s' % (r['designator'], r['what'],
                                '' if ti.fold(r['designator']) in known
                                else ' (no tube of this name in the tables)', r['reason'])
            for r in rows] or ['None.']
    return '\n'.join(out) + '\n'


def repeats_report(repeats):
    out = ['', '## Rows that repeated another row', '',
           'A row whose every figure another row of the tube gives (same section, same',
           'class or none) is left out; the row kept is named.', '']
    out += ['- %s, %s: %s (kept: %s)' % x for x in sorted(
        repeats, key=lambda x: (x[1].casefold(), x[0]))] or ['None.']
    return '\n'.join(out) + '\n'


def published_report(pub, heater, heater_copied):
    out = ['', '## Published figures', '',
           'From ../shared/data-sources/published-figures (see data/SOURCES.md). Each',
           "origin's figures for a tube form rows of their own. A figure a better row",
           'already gives is left out: within 10 % as a repeat, else listed below.', '',
           '| origin | tubes with rows | figures taken | repeats of a better figure |',
           '|---|---|---|---|']
    for rk in published.RANKS:
        out.append('| %s | %d | %d | %d |' % (rk, len(pub.tubes_by_origin.get(rk, ())),
                                             pub.taken.get(rk, 0), pub.repeats.get(rk, 0)))
    out += ['', '### Disagreements over 10 %', '',
            'The better figure stands (hand rows, then a handbook, rating tables, a curve',
            "tracer's limits, a calculator's table, a model); the other is left out.", '',
            '| tube | figure | left out | from | kept | from |', '|---|---|---|---|---|---|']
    out += ['| %s | %s | %s | %s | %s | %s |' % d for d in sorted(
        pub.disagreements, key=lambda d: (d[0].casefold(), d[1], d[3]))] or ['None.']
    out += ['', '### Figures not taken', '']
    out += ['- %s, %s %s %s: %s' % x for x in sorted(
        pub.left_out, key=lambda x: (x[0], x[1].casefold(), x[2]))] or ['None.']
    out += ['', '### Names matched to other spellings, and new tubes', '']
    out += ['- %s: %s as %s (%s)' % m for m in sorted(set(pub.matched))
            if m[3] != 'same name'] or ['None.']
    out += ['', '### Names not taken', '']
    out += ['- %s: %s (%s)' % u for u in sorted(set(pub.unmatched))] or ['None.']
    out += ['', '## Heater variants', '',
            'Pairs of kind heater whose two names both have hand-keyed rows of their own:',
            '%d pairs, %d figures compared, %d equal (%s), %d within 10 %%.' % (
                heater['pairs'], heater['figures'], heater['agree'],
                ('%.1f %%' % (100.0 * heater['agree'] / heater['figures']))
                if heater['figures'] else '-', heater['within10']),
            'The copies are made only when at least %d %% are equal.'
            % round(derive.MIN_PRECISION * 100), '']
    out += ['- %s / %s: %s %s and %s' % x for x in heater['differ']]
    out += ['', '### Copied to heater variants', '']
    out += ['- %s: %d %s rows as %s' % (n, c, t, f) for n, f, t, c in heater_copied] or ['None.']
    return '\n'.join(out) + '\n'


def read_disputes(path):
    """Figures the two keyings disagree on (written by keying.py)."""
    out = set()
    if os.path.exists(path):
        for r in ti.read_csv(path)[1]:
            if r['table'] == 'ratings':
                out.add(('ratings', ti.fold(r['designator']), r['Vh'], r['figure']))
            else:
                out.add(('shortdata', ti.fold(r['designator']), r['Class'], r['Va'], r['figure']))
    return out


TWO_TUBES = re.compile(r'[,;]?\s*(push-pull[,;]\s*)?values for two tubes[,;]?\s*', re.I)
NAMED_SECTION = re.compile(r'(?<![\w-])(triode|pentode|tetrode|diode|hexode|heptode|power|preamp) '
                           r'section(?![\w-])|(?<![\w-])section [123](?![\w-])', re.I)
# The markers the program reads (data/README.md): a row for two tubes
# begins its Notes with "Two tubes"; a row of one named section of a
# compound tube begins them with that section ("Triode section").
TWO_TUBES_MARK = 'Two tubes'


def marked_notes(notes):
    """Notes with the pair and section markers put first, in one spelling."""
    if TWO_TUBES.search(notes):
        push = 'push-pull' in notes.lower()
        rest = TWO_TUBES.sub('; ', notes).strip('; ,')
        rest = re.sub(r'^push-pull[,;]?\s*', '', rest, flags=re.I)
        head = TWO_TUBES_MARK + (', push-pull' if push else '')
        return head + ('; ' + rest if rest else '')
    m = NAMED_SECTION.search(notes)
    if m and not notes.lower().startswith(('per section', 'each section')) and \
            'sections in' not in notes.lower():
        sec = m.group(0)[0].upper() + m.group(0)[1:].lower()
        rest = (notes[:m.start()] + notes[m.end():]).strip(' ;,')
        rest = re.sub(r'\s*;\s*;\s*', '; ', rest)
        return sec + ('; ' + rest if rest else '')
    return notes


SECTION_MARK = re.compile(r'^((Triode|Pentode|Tetrode|Diode|Hexode|Heptode|Power|Preamp) section'
                          r'|Section \d)')
CAPS = ('Cgk', 'Cak', 'Cga')


def section_from_partners(ratings, subs):
    """A compound tube's row of capacitances that names no section (a model
    written for one section) gets the section whose figures an identical
    type's sectioned row gives, so it is never read as the other section's.
    Returns [(designator, section, partner)]."""
    by = collections.defaultdict(list)
    for r in ratings:
        by[ti.fold(r['designator'])].append(r)
    partners = collections.defaultdict(set)
    for p in subs:
        if p['kind'] == 'identical':
            a, b = ti.fold(p['tube']), ti.fold(p['substitute'])
            partners[a].add(b)
            partners[b].add(a)
    out = []
    for k, rows in sorted(by.items()):
        if not any(SECTION_MARK.match(r['Notes']) for r in rows):
            continue
        for r in rows:
            if r['Notes'] or not all(r.get(c) for c in CAPS):
                continue
            found = sorted({(m.group(0), x['designator']) for p in partners[k] for x in by.get(p, ())
                            for m in [SECTION_MARK.match(x['Notes'])]
                            if m and all(ti.number(x.get(c)) == ti.number(r[c]) for c in CAPS)})
            if len({f[0] for f in found}) == 1:
                r['Notes'] = found[0][0]
                out.append((r['designator'], found[0][0], found[0][1]))
    return out


def sheets_of_named_types(sheets, spelling):
    """A sheet filed under one name whose file is named after another type
    of the tables (6V6GT.pdf under 6V6) is that type's own sheet too, so the
    program does not offer it as a substitute's."""
    have = {(ti.fold(r['designator']), r['address']) for r in sheets}
    out = []
    for r in sheets:
        stem = r['address'].rsplit('/', 1)[-1].rsplit('.', 1)[0]
        k = ti.fold(stem)
        if k in spelling and k != ti.fold(r['designator']) and (k, r['address']) not in have:
            x = dict(r, designator=spelling[k])
            x['source'] = r['source'] + '; file named after ' + spelling[k]
            out.append(x)
            have.add((k, r['address']))
    return out


def same_section_point(ra, rb):
    """One operating point of one section: named sections must agree."""
    sa, sb = ti.section_of_row(ra), ti.section_of_row(rb)
    return ti.same_point(ra, rb) and (sa == sb or not sa or not sb)


def same_section_rating_row(ra, rb):
    """Rows of limits of one tube, heater and section: a triode section's
    row never takes the pentode section's figures (PCL82's Pa max)."""
    sa, sb = ti.section_of_row(ra), ti.section_of_row(rb)
    if sa and sb:
        # One section's rows: a row giving no heater is of that heater too.
        return sa == sb and ti.fold(ra['designator']) == ti.fold(rb['designator']) and \
            (not ra.get('Vh') or not rb.get('Vh') or keying.same_rating_row(ra, rb))
    return keying.same_rating_row(ra, rb)


def read_common(path):
    if not os.path.exists(path):
        return []
    with open(path, newline='', encoding='utf-8') as f:
        return [r['designator'] for r in csv.DictReader(f)]


def add_keyed_tubes(tube_rows, keyed, problems):
    """Keyed rows use the designator as written in tubes.csv; a name both
    keyings give that no table has yet becomes a tube without a basing."""
    spelling = {ti.fold(r['designator']): r['designator'] for r in tube_rows}
    for name, col in (('ratings.csv', 'designator'), ('shortdata.csv', 'designator'),
                      ('substitutes.csv', 'tube'), ('substitutes.csv', 'substitute')):
        for r in keyed[name]:
            d = r[col]
            k = ti.fold(d)
            if k not in spelling:
                spelling[k] = d
                tube_rows.append({'designator': d, 'basing': '', 'source': r['source']})
                problems.add('curated/keyed/%s line %d' % (name, r['_line']),
                             '%s is in no other table; added as a tube without a basing' % d)
            r[col] = spelling[k]


def derived_report(copied, refused, measured, implied_check, subs):
    out = ['', '## Data copied between identical types', '',
           'A name without hand-keyed rows in a table gets the rows of the nearest type it',
           'is identical to (substitute pairs of kind identical, followed through chains).', '']
    out += ['- %s: %d %s rows as %s' % (n, c, t, f) for n, f, t, c in copied] or ['None.']
    out += ['', '### Not copied: heater differs from the tester\'s', '']
    out += ['- %s not given the rows of %s: %s' % r for r in refused] or ['None.']
    n_implied = sum(1 for r in subs if r['source'].startswith('implied'))
    m = implied_check
    out += ['', '## Substitute pairs implied by the hand-checked pairs', '',
            '%d pairs: names of one type (chains of identical pairs) are identical to each'
            % n_implied,
            'other, and a pair of another kind holds for every name of both types.',
            'Leave-one-out check (each hand-checked pair taken away in turn, the others',
            'asked what they imply for its names): %d pairs, %d implied again with the same'
            % (m['candidates'], m['hits']),
            'kind, %d with another kind, %d not implied by the others.' % (m['misses'], m['unjudged'])]
    out += ['- %s / %s: %s' % x for x in m['missed']]
    out += ['', '## Derived substitute pairs', '',
            'Candidates from the tester table, judged against the hand-checked pairs',
            '(data/curated, data/curated/keyed and the equivalents listed in import_all.py).',
            'A rule goes in only with precision >= %d %% on at least %d judged candidates;'
            % (round(derive.MIN_PRECISION * 100), derive.MIN_JUDGED),
            'see data/SOURCES.md for how a candidate is judged.', '',
            '| rule | kind | candidates | hits | misses | not judged | precision | taken | '
            'on the double-keyed pairs alone |',
            '|---|---|---|---|---|---|---|---|---|']
    for rule in sorted(measured):
        m = measured[rule]
        prec = '%.1f %%' % (100 * m['precision']) if m['precision'] is not None else '-'
        k = m.get('keyed')
        alone = '-'
        if k and k['precision'] is not None:
            alone = '%d hits, %d misses (%.1f %%)' % (k['hits'], k['misses'], 100 * k['precision'])
        out.append('| %s | %s | %d | %d | %d | %d | %s | %s | %s |' % (
            rule, derive.RULES[rule][0], m['candidates'], m['hits'], m['misses'],
            m['unjudged'], prec, 'yes' if m['accepted'] else 'no', alone))
    for rule in sorted(measured):
        if measured[rule]['missed']:
            out += ['', '### Misses of %s (%s)' % (rule, derive.RULES[rule][1]), '']
            out += ['- %s / %s: the hand-checked pairs say %s' % m
                    for m in measured[rule]['missed']]
    return '\n'.join(out) + '\n'


def unsectioned(f):
    """Function without its section, filament counted as heater: what the
    tester can tell apart."""
    if f.endswith(')') and ' (' in f:
        f = f[:f.rindex(' (')]
    return {'Filament': 'Heater', 'Filament centre tap': 'Heater centre tap'}.get(f, f)


def check_curated_basing(cur, imported, problems):
    """A hand-keyed basing that replaces an imported one of the same name
    must describe the same arrangement, sections aside."""
    imp = imported.get(cur['basing'])
    if imp is None or cur.get('_line') is None:
        return
    diff = [p for p in tables.POSITIONS
            if unsectioned(cur.get(p, '')) != unsectioned(imp.get(p, ''))]
    if diff or cur['base'] != imp['base']:
        problems.add('curated/basings.csv line %d' % cur['_line'],
                     'basing %s differs from the imported arrangement of that name at %s; '
                     'the curated row is used' % (cur['basing'], ', '.join(diff) or 'base'))


def stable_by_designator(rows):
    return sorted(rows, key=lambda r: (r['designator'].casefold(), r['designator']))


def validate(tube_rows, basings, bases, fns, shorts, ratings, subs, sheets, sites):
    errors = []
    seen = {}
    for r in tube_rows:
        d = r['designator']
        k = ti.fold(d)
        if k in seen:
            errors.append('designators %r and %r differ only in case' % (seen[k], d))
        seen[k] = d
        if not any(c.isalnum() for c in d):
            errors.append('designator %r has no letter or digit' % d)
    base_names = {ti.fold(b['base']): b for b in bases}
    basing_names = {ti.fold(b['basing']) for b in basings}
    for b in basing_names & set(base_names):
        errors.append('basing and base share the name %s' % b)
    fn_names = {r['function'] for r in fns}
    folded = collections.Counter(ti.fold(f) for f in fn_names)
    errors += ['pin functions differ only in case: %s' % f for f, n in folded.items() if n > 1]
    folded = collections.Counter(ti.fold(r['base']) for r in bases)
    errors += ['bases differ only in case: %s' % f for f, n in folded.items() if n > 1]
    for r in fns:
        if len(r['abbreviation']) > 4 or not r['abbreviation']:
            errors.append('abbreviation %r of %s is empty or longer than 4' % (r['abbreviation'], r['function']))
    for b in basings:
        if ti.fold(b['base']) not in base_names:
            errors.append('basing %s: base %s is not in bases.csv' % (b['basing'], b['base']))
        else:
            n = int(base_names[ti.fold(b['base'])]['pins'])
            for p in range(n + 1, 13):
                if b[str(p)]:
                    errors.append('basing %s uses pin %d of a %d-pin base' % (b['basing'], p, n))
        for p in tables.POSITIONS:
            if b[p] and b[p] not in fn_names:
                errors.append('basing %s: function %r has no abbreviation; add it to '
                              'data/curated/pinfunctions.csv' % (b['basing'], b[p]))
    for r in tube_rows:
        if r['basing'] and ti.fold(r['basing']) not in basing_names:
            errors.append('tube %s: basing %s is not in basings.csv' % (r['designator'], r['basing']))
    for name, rows in (('shortdata', shorts), ('ratings', ratings), ('sheets', sheets)):
        for r in rows:
            if ti.fold(r['designator']) not in seen:
                errors.append('%s: %s is not in tubes.csv' % (name, r['designator']))
    site_names = {ti.fold(s['site']) for s in sites}
    for r in sheets:
        if ti.fold(r['site']) not in site_names:
            errors.append('sheet of %s: site %s is not in sites.csv' % (r['designator'], r['site']))
    for r in subs:
        for d in (r['tube'], r['substitute']):
            if ti.fold(d) not in seen:
                errors.append('substitute pair %s/%s: %s is not in tubes.csv' % (r['tube'], r['substitute'], d))
        if r['kind'] not in ('identical', 'ratings', 'pinout', 'heater'):
            errors.append('substitute pair %s/%s: kind %r' % (r['tube'], r['substitute'], r['kind']))
    for rows in (tube_rows, basings, bases, fns, shorts, ratings, subs, sheets, sites):
        for r in rows:
            for k, v in r.items():
                if k.startswith('_'):
                    continue
                if ti.text_problem(v or ''):
                    errors.append('%r in column %s: %s' % (v, k, ti.text_problem(v)))
    return errors


if __name__ == '__main__':
    sys.exit(main())
