# SPDX-License-Identifier: GPL-3.0-or-later
"""Pinouts of the types the tester table does not cover.

In order, for a tube that has no basing after the tester, the symbol
library, the hand-keyed rows and its identical types:
1. a published pin map (published-pins/), unless flagged suspect and not
   confirmed by a second source;
2. a socket package of the board library, only where a second source (a
   published map or the keyings' agreement) gives the same pins;
3. the keyings from memory (data/keyings/), under the agreement rule whose
   precision, measured on the types the tester table covers, is at least
   MIN_PRECISION;
4. its near name (6146A as 6146), under a rule measured the same way.
Every step writes its origin into the tube's source.
"""
import collections
import csv
import os
import re

import tables
import tubeimport as ti

MIN_PRECISION = 0.97
PUBLISHED_DIR = 'published-pins'
KEYERS = ('k1', 'k2', 'k3')

# Words of the published maps and the keyings that are not ours.
WORDS = {
    'No connection': '', 'Metal shell': '', 'Shell': '',
    'Heater + Cathode': 'Heater and cathode', 'Heater; Cathode': 'Heater and cathode',
    'Grid 3 + Grid 5': 'Grids 3 and 5', 'Grid 3; Grid 5': 'Grids 3 and 5',
    'Cathode; Grid 3': 'Cathode and grid 3', 'Cathode + Grid 3': 'Cathode and grid 3',
    'Cathode; Beam plates': 'Cathode and beam plates',
    'Cathode + Beam plates': 'Cathode and beam plates',
    'Anode; Deflector (ray control electrode)': 'Anode and deflector',
}
# Base names of the published maps and the keyings -> ours.
BASE_NAMES = {
    'Noval': 'B9A', 'Noval B9A': 'B9A', 'B9A': 'B9A', 'Octal': 'Octal',
    'International octal': 'Octal', 'B7G': 'B7G', 'Miniature 7-pin': 'B7G',
    'Loctal': 'Loctal', 'B8B': 'Loctal', 'Rimlock': 'Rimlock', 'B8A': 'Rimlock',
    'Magnoval': 'Magnoval', 'B9D': 'Magnoval', 'UX4': 'UX4', 'UX5': 'UX5', 'UX6': 'UX6',
    'UX7': 'UX7', 'Jumbo 4-pin': 'Jumbo 4-pin', 'Mazda octal': 'Mazda octal',
    'B8G': 'B8G', 'Side contact': 'Side contact', 'Decal': 'Decal',
}

# Maps their finder flags as suspect (published-pins/SOURCES.md): they go in
# only where a second source gives the same pins.
PUBLISHED_SUSPECT = {
    '6F3P': 'pins 2 and 3 exchanged against the ECL82 it resembles',
    '6TS4P': 'second anode on pin 6 where the 9-pin rectifiers of its family have pin 7',
    '6N7S': 'heater and cathode unlike the 8B layout of the 6N7',
    '6S3P': 'the same map as 6S45P, perhaps a copied template',
    '6S19P': 'the same map as 6S45P, perhaps a copied template',
    '6S45P': 'its map was copied to 6S3P and 6S19P; not checked',
    '6P45S': 'not checked against a data sheet',
}
# Published maps of types the tester covers that disagree with it: which stands.
PUBLISHED_AGAINST_TESTER = {
    '6N2P': 'the tester stands: the double-keyed sheet gives a 12.6 V series heater, which needs '
            'the centre tap on pin 9 the tester heats through; the map\'s shield there is wrong',
    '6P1P': 'the map is the 7-pin 6AQ5 layout written onto a 9-pin base; the tester stands',
}
# Published maps left out whatever a second source says, with the reason.
PUBLISHED_REFUSED = {
    '35Z5GT': 'the symbol numbers only pins 2, 3, 5 and 7: the cathode is not drawn',
    'GU-50': 'its special base is not one the program draws; the map could not be checked',
    '6C33C': 'its special base is not one the program draws; the map could not be checked',
    '6P1P': 'a 7-pin map (the 6AQ5 layout) written onto a 9-pin base',
}

ORIGIN_PUBLISHED = 'pins from a published pin map (%s)'
ORIGIN_EAGLE = 'pins from the board library\'s socket package, confirmed by %s'
ORIGIN_KEYED = 'pins keyed from memory, %s; check a data sheet before wiring'
ORIGIN_NEAR = 'basing as %s (near name, same electrodes on the same pins)'


def our_function(word):
    """A word of the maps or keyings in our vocabulary, or None."""
    word = word.strip()
    if word in WORDS:
        return WORDS[word]
    if not word or tables.abbreviation(word):
        return word
    return None


def arrangement(row):
    """{position: function} in our words, or None when a word is not ours."""
    out = {}
    for p in tables.POSITIONS:
        f = our_function(row.get(p, '') or '')
        if f is None:
            return None
        out[p] = f
    if not any(f.startswith('Grid') for f in out.values()):
        # A rectifier's anodes are diode anodes, as the tester writes them.
        out = {p: re.sub(r'^Anode', 'Diode anode', f) for p, f in out.items()}
    return out


def unsection(f):
    return f[:-1].rsplit(' (', 1)[0] if f.endswith(')') and ' (' in f else f


# The tester's resolution: what a tester-derived pinout can say.
_AS_TESTER = {'Filament': 'Heater', 'Filament centre tap': 'Heater centre tap',
              'Internal connection': '', 'Grids 2 and 4': 'Grid 2',
              'Heater and cathode': 'Heater', 'Heater tap': 'Heater',
              'Grids 3 and 5': 'Grid 2', 'Cathode and beam plates': 'Cathode',
              'Anode and deflector': 'Anode'}
# A tester pin given as the first, and a pin keyed as any of the second: the
# tester ties suppressors, beam plates and shields to the cathode, leaves
# shields open and names every control grid grid 1.
_TESTER_ALSO = {'Cathode': {'Grid 3', 'Beam plates', 'Internal shield', 'Cathode and grid 3'},
                '': {'Internal shield'}, 'Grid 1': {'Grid 3', 'Grid 4'},
                'Heater': {'Heater and grid 3'}}


def as_tester(f):
    f = unsection(f)
    return _AS_TESTER.get(f, f)


def matches_tester(base, pins, ref_base, ref_pins):
    """Whether a keyed arrangement says what the tester's pinout says."""
    if base != ref_base:
        return False
    for p in tables.POSITIONS:
        r, k = as_tester(ref_pins.get(p, '')), as_tester(pins.get(p, ''))
        if r != k and k not in _TESTER_ALSO.get(r, ()):
            return False
    return True


# Bases of one layout that keyers name either way.
_SAME_BASE = {'Jumbo 4-pin': 'UX4'}


def same_arrangement(a, b):
    return a is not None and b is not None and \
        _SAME_BASE.get(a[0], a[0]) == _SAME_BASE.get(b[0], b[0]) and all(
        unsection(a[1].get(p, '')) == unsection(b[1].get(p, '')) for p in tables.POSITIONS)


# ------------------------------------------------------------ published maps

def read_published(folder):
    """{designator: {'base', 'pins', 'origin', 'suspect', 'file'}} from the
    one-row-per-pin files; base None when it is not one of ours."""
    maps = {}
    if not os.path.isdir(folder):
        return maps
    for name in sorted(os.listdir(folder)):
        if not name.endswith('.csv'):
            continue
        with open(os.path.join(folder, name), newline='', encoding='utf-8') as f:
            for r in csv.DictReader(f):
                m = maps.setdefault(r['designator'], {
                    'base': BASE_NAMES.get(r['base']), 'pins': {p: '' for p in tables.POSITIONS},
                    'origin': r['origin'], 'suspect': '', 'file': name, 'bad': []})
                fn = our_function(r['function'])
                if fn is None:
                    m['bad'].append(r['function'])
                    continue
                pos = r['pin'].upper() if r['pin'].upper().startswith('TC') else r['pin']
                m['pins'][pos] = fn
                if 'SUSPECT' in r['note']:
                    m['suspect'] = r['note'].split('SUSPECT:', 1)[1].split(';')[0].strip()
    for d, m in maps.items():
        m['suspect'] = m['suspect'] or PUBLISHED_SUSPECT.get(d, '')
        if not any(f.startswith('Grid') for f in m['pins'].values()):
            m['pins'] = {p: re.sub(r'^Anode', 'Diode anode', f) for p, f in m['pins'].items()}
    return maps


def map_maker(origin):
    """Whose map it is, by name, for the Pinout tab: the repository or
    the Debian package."""
    first = origin.split()[1] if origin.startswith('Debian ') and len(origin.split()) > 1 \
        else origin.split()[0] if origin.split() else ''
    if origin.startswith('Debian '):
        return first.rstrip(',:;') + ' symbol'
    return first.split('/')[-1].rstrip(',:;') or 'unnamed'


def short_origin(origin):
    """The maker of a published map in a few words the user reads."""
    if origin.startswith('Debian '):
        return 'a symbol of the Debian package ' + origin.split()[1]
    return 'an open tube CAD program\'s database'


# --------------------------------------------------------------- keyings

def read_keyings(folder):
    """{keyer: {fold(name): (designator, base, pins or None, sure)}}; a row
    left blank is no keying. Unknown words and bases make pins None."""
    out = {}
    for k in KEYERS:
        path = os.path.join(folder, k + '.csv')
        if not os.path.exists(path):
            continue
        rows = {}
        with open(path, newline='', encoding='utf-8') as f:
            for r in csv.DictReader(f):
                if not any((r.get(p) or '').strip() for p in tables.POSITIONS):
                    continue
                base = BASE_NAMES.get((r.get('base') or '').strip())
                pins = arrangement(r)
                rows[ti.fold(r['designator'].strip())] = (
                    r['designator'].strip(), base, pins if base else None,
                    (r.get('sure') or '').strip().lower() == 'yes')
        out[k] = rows
    return out


RULES = [
    ('two of three agree', 2, False),
    ('two of three agree, both sure', 2, True),
    ('all three agree', 3, False),
    ('all three agree, all sure', 3, True),
]


def agreed(keyings, name, need, sure):
    """The arrangement at least `need` keyings give alike (sections as the
    majority wrote them), or None."""
    got = [keyings[k][name] for k in KEYERS if k in keyings and name in keyings[k]]
    got = [g for g in got if g[2] is not None and (g[3] or not sure)]
    for i, g in enumerate(got):
        alike = [h for h in got if same_arrangement((g[1], g[2]), (h[1], h[2]))]
        if len(alike) >= need:
            # Where keyers name one layout either way, the named large base
            # (a 211's jumbo base has the UX4 layout) is the one meant.
            base = next((h[1] for h in alike if h[1] in _SAME_BASE), g[1])
            exact = collections.Counter(tuple(h[2][p] for p in tables.POSITIONS) for h in alike)
            pins, n = exact.most_common(1)[0]
            if n >= need:
                return base, dict(zip(tables.POSITIONS, pins)), len(alike)
            return base, {p: unsection(g[2][p]) for p in tables.POSITIONS}, len(alike)
    return None


def measure_keyings(keyings, names, reference):
    """For each rule: (candidates, hits, misses) on the names whose pinout the
    tester table gives (reference: {fold(name): (base, pins)})."""
    out = {}
    for rule, need, sure in RULES:
        hits, misses = [], []
        for n in names:
            ref = reference.get(n)
            if ref is None:
                continue
            got = agreed(keyings, n, need, sure)
            if got is None:
                continue
            (hits if matches_tester(got[0], got[1], ref[0], ref[1]) else misses).append(n)
        out[rule] = (hits, misses)
    return out


def chosen_rule(measured):
    """A rule measured at MIN_PRECISION or better on at least 20 types:
    three keyings before two (the tester's faults were found by the keyings
    themselves, so their figures flatter a majority of two, which one
    keying's slip away from a wrong basing), then the one giving most."""
    best = None
    for rule, need, sure in RULES:
        hits, misses = measured[rule]
        judged = len(hits) + len(misses)
        if judged >= 20 and len(hits) >= MIN_PRECISION * judged:
            mine = (need, len(hits))
            if best is None or mine > best[0]:
                best = (mine, rule)
    return best[1] if best else None


# ------------------------------------------------------------ near names

NEAR = re.compile(r'^(.*\d)([A-D])$')


def near_names(names):
    """(name, near name) pairs: a version letter A-D after the number, the
    other spelling without it (6146A, 6146)."""
    out = []
    for n in names:
        m = NEAR.match(n.upper())
        if m and ti.fold(m.group(1)) in names:
            out.append((n, ti.fold(m.group(1))))
    return out


def measure_near(pairs, basing, own):
    """Hits and misses of "same pins" on the pairs whose two names both have
    a pinout of their own (not one shared from another name)."""
    hits, misses = [], []
    for a, b in pairs:
        if a in own and b in own and basing.get(a) and basing.get(b):
            (hits if basing[a] == basing[b] else misses).append((a, b))
    return hits, misses


# ------------------------------------------------------------ the import step

class Basings:
    """The basings of the tables, found by arrangement; new arrangements get
    their established code or a generated name."""

    def __init__(self, basings):
        self.rows = basings
        self.by_key = {}
        for r in basings:
            pins = {p: unsection(r.get(p, '')) for p in tables.POSITIONS}
            self.by_key.setdefault(ti.arrangement_key(r['base'], pins), r['basing'])
        self.names = {ti.fold(r['basing']) for r in basings}
        self.created = {}

    def name_for(self, base, pins, description, source):
        flat = {p: unsection(pins.get(p, '')) for p in tables.POSITIONS}
        key = ti.arrangement_key(base, flat)
        sectioned = any(pins[p] != flat[p] for p in tables.POSITIONS)
        if key in self.by_key and not sectioned:
            return self.by_key[key]
        # A sectioned arrangement is a row of its own (its name from its
        # own pins), as the hand-keyed ones are.
        key = ti.arrangement_key(base, pins)
        for r in self.rows:
            if r['base'] == base and all(r.get(p, '') == pins[p] for p in tables.POSITIONS):
                return r['basing']
        name = ti.code_for(base, pins) or ti.generated_name(base, pins)
        if ti.fold(name) in self.names:
            name = ti.generated_name(base, pins, 7)
        row = {'basing': name, 'base': base, 'description': description, 'source': source}
        row.update(pins)
        self.rows.append(row)
        self.created[name] = row
        self.names.add(name.casefold())
        self.by_key.setdefault(ti.arrangement_key(base, flat), name)
        return name


def describe(pins):
    """A plain description from the electrodes."""
    fs = {unsection(f) for f in pins.values() if f}
    if 'Target' in fs:
        return 'Tuning indicator'
    if not any(f.startswith('Grid') for f in fs):
        flat = [unsection(f) for f in pins.values()]
        if sum(f.startswith('Cathode') for f in flat) >= 2:
            return 'Double diode'
        return 'Full-wave rectifier' if flat.count('Diode anode') == 2 else 'Rectifier'
    sections = {f[:-1].rsplit(' (', 1)[1] for f in pins.values() if f.endswith(')') and ' (' in f}
    grids = {f for f in fs if f.startswith('Grid')}
    if 'Grid 4' in grids:
        return 'Multigrid tube'
    if sections >= {'triode', 'pentode'}:
        return 'Triode pentode'
    if sections >= {'1', '2'} and grids == {'Grid 1'}:
        return 'Double triode'
    if grids == {'Grid 1'}:
        return 'Triode'
    return 'Pentode' if 'Grid 3' in grids else 'Tetrode or pentode'


def add_pins(tube_rows, basings, reference, sources, data, eagle_view, problems):
    """Fill the basing of tubes that have none (see the module text).
    reference: {fold(name): (base, pins)} of the tester-derived pinouts.
    Returns a report dict for CROSSCHECK.md and SOURCES.md."""
    book = Basings(basings)
    rows = {ti.fold(r['designator']): r for r in tube_rows}
    report = {'published': [], 'published_out': [], 'published_cmp': [], 'eagle': [],
              'eagle_out': [], 'keyed': [], 'near': [], 'measured': {}, 'rule': None,
              'near_measured': ([], []), 'keyed_cmp': [], 'short_of_rule': []}
    maps = read_published(os.path.join(sources, PUBLISHED_DIR))
    keyings = read_keyings(os.path.join(data, 'keyings'))
    names_path = os.path.join(data, 'keyings', 'names.txt')
    key_names = []
    if os.path.exists(names_path):
        with open(names_path, encoding='utf-8') as f:
            key_names = [ti.fold(x.strip()) for x in f if x.strip()]
    measured = measure_keyings(keyings, key_names, reference) if len(keyings) == 3 else {}
    rule = chosen_rule(measured) if measured else None
    report['measured'], report['rule'] = measured, rule
    need, sure = next(((n, s) for r, n, s in RULES if r == rule), (None, None))
    majority = {}
    for n in key_names:
        got = agreed(keyings, n, 2, False) if len(keyings) == 3 else None
        if got:
            majority[n] = got

    origins = collections.defaultdict(list)

    def give(k, base, pins, how, origin, words=None):
        r = rows[k]
        r['basing'] = book.name_for(base, pins, describe(pins), origin)
        r['source'] += '; pins: ' + how
        r['origin'] = (words or origin)[:255]
        if origin not in origins[r['basing']]:
            origins[r['basing']].append(origin)
        return r['basing']

    # 1. Published maps.
    for d in sorted(maps):
        m = maps[d]
        k = ti.fold(d)
        have = rows.get(k)
        if have is not None and have['basing']:
            ref = reference.get(k)
            if ref and not matches_tester(m['base'], m['pins'], ref[0], ref[1]):
                report['published_cmp'].append((d, have['basing'], PUBLISHED_AGAINST_TESTER.get(
                    d, 'not settled')))
            continue
        why = PUBLISHED_REFUSED.get(d)
        second = majority.get(k)
        if why is None and (m['base'] is None or m['bad']):
            why = 'base or pin words not ours (%s)' % ', '.join(m['bad'] or ['base'])
        if why is None and m['suspect']:
            if second and same_arrangement((m['base'], m['pins']), second):
                m['suspect_ok'] = second[2]
            else:
                why = 'flagged by its finder (%s) and no second source agrees' % m['suspect']
        if why is None and second and not same_arrangement((m['base'], m['pins']), second):
            why = 'the keyings from memory agree on other pins'
        if have is None:
            why = why or 'not a type of the tables'
        if why:
            report['published_out'].append((d, why))
            continue
        origin = ORIGIN_PUBLISHED % short_origin(m['origin'])
        if m.get('suspect_ok'):
            origin += ', confirmed by %d of 3 keyings from memory' % m['suspect_ok']
        words = 'published pin map (%s)' % map_maker(m['origin'])
        if m.get('suspect_ok'):
            words += ', confirmed by %d of 3 keyings from memory' % m['suspect_ok']
        report['published'].append((d, give(k, m['base'], m['pins'], '%s: %s' % (origin, m['origin']),
                                                 origin, words), origin))

    # 2. The board library's packages, where a second source agrees.
    for d in sorted(eagle_view):
        k = ti.fold(d)
        r = rows.get(k)
        if r is None or r['basing']:
            continue
        pins = {p: eagle_view[d].get(p, '') for p in tables.POSITIONS}
        second = majority.get(k)
        if second and matches_tester(second[0], second[1], second[0], pins):
            how = 'board library tubes.lbr package, keyings from memory agree'
            report['eagle'].append((d, give(k, second[0], second[1], how,
                                            ORIGIN_EAGLE % 'keyings from memory'), how))
        else:
            report['eagle_out'].append((d, 'no second source' if not second
                                        else 'the keyings from memory give other pins'))

    # 3. Keyings from memory, under the measured rule.
    report['short_of_rule'] = sorted(
        rows[n]['designator'] for n in majority
        if n in rows and not rows[n]['basing'] and n not in reference and
        (rule is None or agreed(keyings, n, need, sure) is None))
    if rule:
        words = 'three keyings agree' if need == 3 else 'two of three keyings agree'
        if sure:
            words += ', all sure'
        origin = ORIGIN_KEYED % words
        for n in key_names:
            r = rows.get(n)
            got = agreed(keyings, n, need, sure)
            if got is None:
                continue
            ref = reference.get(n)
            if ref is not None:
                continue
            if r is None or r['basing']:
                if r is not None:
                    report['keyed_cmp'].append((r['designator'], r['basing'], got))
                continue
            report['keyed'].append((r['designator'], give(n, got[0], got[1], origin, origin)))

    # A basing only these sources give says where its pins come from where
    # the user reads its description, beside the picture.
    for name, row in book.created.items():
        row['description'] = (row['description'] + '; ' + '; or '.join(origins[name]))[:255]
        row['source'] = '; '.join(origins[name])

    # 4. Near names, where measured to share their pins.
    basing = {k: r['basing'] for k, r in rows.items()}
    pairs = near_names(set(rows))
    own = {k for k, r in rows.items() if '; basing as' not in r['source']
           and '; pins:' not in r['source']}
    hits, misses = measure_near(pairs, basing, own)
    report['near_measured'] = (hits, misses)
    if hits and len(hits) >= MIN_PRECISION * (len(hits) + len(misses)):
        for a, b in pairs:
            if not basing.get(a) and basing.get(b) and b in own:
                r = rows[a]
                r['basing'] = basing[b]
                r['source'] += '; ' + ORIGIN_NEAR % rows[b]['designator']
                r['origin'] = ((ORIGIN_NEAR % rows[b]['designator'])[len('basing '):] + ', ' +
                               (rows[b].get('origin') or 'its own source'))[:255]
                report['near'].append((r['designator'], rows[b]['designator'], basing[b]))
    return report
