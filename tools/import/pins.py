# SPDX-License-Identifier: GPL-3.0-or-later
"""Pinouts of the types the tester table does not cover.

In order, for a tube that has no basing after the tester, the symbol
library, the hand-keyed rows and its identical types:
1. a published pin map (published-pins/), unless flagged suspect and not
   confirmed by a second source;
2. a socket package of the board library, only where a second source (a
   published map or the keyings' agreement) gives the same pins;
3. the keyings from memory (data/keyings/, two rounds of three keyers),
   under the agreement rule whose precision, measured on the types the
   tester table covers, is at least MIN_PRECISION;
4. its near name (6146A as 6146), under a rule measured the same way.
Every step writes its origin into the tube's source.
"""
import collections
import csv
import math
import os
import re

import tables
import tubeimport as ti

MIN_PRECISION = 0.97
PUBLISHED_DIR = 'published-pins'
# Two rounds of three keyers, none of whom saw the others' work.
ROUNDS = (('k1', 'k2', 'k3'), ('k4', 'k5', 'k6'))
KEYERS = ROUNDS[0] + ROUNDS[1]

# Words of the published maps and the keyings that are not ours.
WORDS = {
    'No connection': '', 'Metal shell': '', 'Shell': '',
    'Heater + Cathode': 'Heater and cathode', 'Heater; Cathode': 'Heater and cathode',
    'Grid 3 + Grid 5': 'Grids 3 and 5', 'Grid 3; Grid 5': 'Grids 3 and 5',
    'Cathode; Grid 3': 'Cathode and grid 3', 'Cathode + Grid 3': 'Cathode and grid 3',
    'Cathode; Beam plates': 'Cathode and beam plates',
    'Cathode + Beam plates': 'Cathode and beam plates',
    'Anode; Deflector (ray control electrode)': 'Anode and deflector',
    'Filament; Grid 3': 'Filament and grid 3', 'Filament + Grid 3': 'Filament and grid 3',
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
              'Anode and deflector': 'Anode', 'Filament and grid 3': 'Heater'}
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


def section(f):
    return f[:-1].rsplit(' (', 1)[1] if f.endswith(')') and ' (' in f else None


def same_sections(a, b):
    """Whether two pin maps of the same electrodes number their sections
    alike but for a consistent exchange (one keyer's section 1 is the
    other's section 2 on every pin); pins one of them leaves unnumbered do
    not count."""
    there, back = {}, {}
    for p in tables.POSITIONS:
        x, y = section(a.get(p, '')), section(b.get(p, ''))
        if x is None or y is None:
            continue
        if there.setdefault(x, y) != y or back.setdefault(y, x) != x:
            return False
    return True


# A pin that carries two electrodes tied inside, as the one the circuit
# connects to it: a keyer who names only that one says the same about the
# wiring (6L6GB's pin 8 as cathode, or as cathode and beam plates).
_AS_WIRED = {'Cathode and beam plates': 'Cathode', 'Cathode and grid 3': 'Cathode',
             'Grids 3 and 5': 'Grid 3', 'Grids 2 and 4': 'Grid 2',
             'Anode and deflector': 'Anode', 'Heater and cathode': 'Heater',
             'Heater and grid 3': 'Heater', 'Filament and grid 3': 'Filament'}


def as_wired(f):
    f = unsection(f)
    return _AS_WIRED.get(f, f)


def same_arrangement(a, b):
    """Whether two keyings give the same pins: the same base, and on every
    pin the same electrode as wired, the section numbers aside but for a
    consistent exchange."""
    return a is not None and b is not None and \
        _SAME_BASE.get(a[0], a[0]) == _SAME_BASE.get(b[0], b[0]) and all(
        as_wired(a[1].get(p, '')) == as_wired(b[1].get(p, '')) for p in tables.POSITIONS) \
        and same_sections(a[1], b[1])


def normalised(pins):
    """Section numbers that pair nothing (a rectifier's two anodes beside
    one cathode) are left out, so that keyers who number them either way
    give the same basing."""
    marked = [unsection(f) for f in pins.values() if section(f)]
    if marked and all(f in ('Anode', 'Diode anode') for f in marked):
        return {p: unsection(f) for p, f in pins.items()}
    return pins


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


Rule = collections.namedtuple('Rule', 'name groups sure whole')
Rule.__doc__ = """An agreement rule: the same arrangement from at least `need` keyings
of each (keyers, need) of `groups` (all of them sure when `sure`); with
`whole`, no readable keying of those keyers gives another."""

_R1, _R2 = ROUNDS
RULES = [
    Rule('two of three agree', ((_R1, 2),), False, ()),
    Rule('two of three agree, both sure', ((_R1, 2),), True, ()),
    Rule('all three agree', ((_R1, 3),), False, ()),
    Rule('all three agree, all sure', ((_R1, 3),), True, ()),
    Rule('round 2: two of three agree', ((_R2, 2),), False, ()),
    Rule('round 2: all three agree', ((_R2, 3),), False, ()),
    Rule('round 2: all three agree, all sure', ((_R2, 3),), True, ()),
    Rule('all three of a round agree, none of six contradicts',
         ((_R1, 3),), False, KEYERS),
    Rule('two rounds\' majorities agree', ((_R1, 2), (_R2, 2)), False, ()),
    Rule('three or more of six agree, none contradicts', ((KEYERS, 3),), False, KEYERS),
    Rule('four or more of six agree, none contradicts', ((KEYERS, 4),), False, KEYERS),
    Rule('five or more of six agree', ((KEYERS, 5),), False, ()),
    Rule('three or more of six agree and none contradicts, or five or more agree',
         ((KEYERS, 3),), False, KEYERS),
]
# Rules met where either of two others is.
_EITHER = {'three or more of six agree and none contradicts, or five or more agree':
           ('three or more of six agree, none contradicts', 'five or more of six agree')}
_BY_NAME = {r.name: r for r in RULES}
# A rule as the user reads it in a basing's description.
USER_WORDS = {
    'all three agree': 'three keyings agree',
    'round 2: all three agree': 'three keyings agree',
    'all three of a round agree, none of six contradicts':
        'three or more of six keyings agree, none gives other pins',
    'three or more of six agree, none contradicts':
        'three or more of six keyings agree, none gives other pins',
    'four or more of six agree, none contradicts':
        'four or more of six keyings agree, none gives other pins',
    'five or more of six agree': 'five or six of six keyings agree',
    'three or more of six agree and none contradicts, or five or more agree':
        'three or more of six keyings agree (five where one gives other pins)',
    'two rounds\' majorities agree': 'two of three keyings agree in each of two rounds',
}
NUMBERS = {2: 'two', 3: 'three', 4: 'four', 5: 'five', 6: 'six'}


def agreed(keyings, name, need, sure, keyers=ROUNDS[0]):
    """The arrangement at least `need` of `keyers` give alike, or None."""
    return agreed_by(keyings, name, Rule('', ((keyers, need),), sure, ()))


def _either_round(keyings, name):
    got = agreed_by(keyings, name, _BY_NAME['all three agree'])
    return got or agreed_by(keyings, name, _BY_NAME['round 2: all three agree'])


def agreed_by(keyings, name, rule):
    """The arrangement the keyings give under `rule`, as
    (base, pins, how many keyings give it), or None. A keying left blank, or
    written in words that are not ours, is no vote."""
    if rule.name in _EITHER:
        for other in _EITHER[rule.name]:
            got = agreed_by(keyings, name, _BY_NAME[other])
            if got:
                return got
        return None
    if rule.name == 'all three of a round agree, none of six contradicts':
        got = _either_round(keyings, name)
        rule = Rule('', ((KEYERS, 3),), False, KEYERS)
        return agreed_by(keyings, name, rule) if got else None
    got = [(k, keyings[k][name]) for k in KEYERS if k in keyings and name in keyings[k]]
    got = [(k, g) for k, g in got if g[2] is not None]
    for _, g in got:
        alike = [(k, h) for k, h in got if same_arrangement((g[1], g[2]), (h[1], h[2]))]
        if any(k in rule.whole for k, h in got if (k, h) not in alike):
            continue
        if not all(sum(1 for k, h in alike if k in keyers and (h[3] or not rule.sure)) >= need
                   for keyers, need in rule.groups):
            continue
        # Where keyers name one layout either way, the named large base
        # (a 211's jumbo base has the UX4 layout) is the one meant.
        base = next((h[1] for k, h in alike if h[1] in _SAME_BASE), g[1])
        # Sections as most of them number them (the first keyer's on a tie).
        exact = collections.Counter(tuple(h[2][p] for p in tables.POSITIONS) for k, h in alike)
        best = max(exact.values())
        pins = next(t for t in (tuple(h[2][p] for p in tables.POSITIONS) for k, h in alike)
                    if exact[t] == best)
        return base, normalised(dict(zip(tables.POSITIONS, pins))), len(alike)
    return None


def most_alike(keyings, name):
    """A second source for a map: the arrangement most keyings give alike,
    where at least two do and no other arrangement has as many; or None."""
    got = [(k, keyings[k][name]) for k in KEYERS if k in keyings and name in keyings[k]]
    got = [g for _, g in got if g[2] is not None]
    counts = []
    for g in got:
        n = sum(1 for h in got if same_arrangement((g[1], g[2]), (h[1], h[2])))
        if not any(same_arrangement((g[1], g[2]), (c[1], c[2])) for _, c in counts):
            counts.append((n, g))
    counts.sort(key=lambda c: -c[0])
    if not counts or counts[0][0] < 2 or (len(counts) > 1 and counts[1][0] == counts[0][0]):
        return None
    return agreed(keyings, name, counts[0][0], False, KEYERS)


def measure_keyings(keyings, names, reference):
    """For each rule: (hits, misses) on the names whose pinout the tester
    table gives (reference: {fold(name): (base, pins)})."""
    out = {}
    for rule in RULES:
        if any(k not in keyings for keyers, _ in rule.groups for k in keyers):
            continue
        hits, misses = [], []
        for n in names:
            ref = reference.get(n)
            if ref is None:
                continue
            got = agreed_by(keyings, n, rule)
            if got is None:
                continue
            (hits if matches_tester(got[0], got[1], ref[0], ref[1]) else misses).append(n)
        out[rule.name] = (hits, misses)
    return out


def lower_bound(hits, judged, confidence=0.95):
    """The one-sided exact (Clopper-Pearson) lower confidence bound of a
    precision measured as hits of judged."""
    if hits == 0:
        return 0.0

    def at_least(p):   # P(X >= hits) for X ~ Bin(judged, p)
        return sum(math.comb(judged, i) * p ** i * (1 - p) ** (judged - i)
                   for i in range(hits, judged + 1))
    lo, hi = 0.0, 1.0
    for _ in range(60):
        mid = (lo + hi) / 2
        if at_least(mid) < 1 - confidence:
            lo = mid
        else:
            hi = mid
    return lo


def uses(rule):
    return {k for keyers, _ in rule.groups for k in keyers} | set(rule.whole)


def chosen_rule(measured, present=None, gives=None):
    """A rule measured at MIN_PRECISION or better on at least 20 types; of
    those, the one judged on most types (its figure is the surest), then at
    equal figures the one giving a pinout to most names (`gives`: {rule:
    count}), then one that no keying contradicts. With the keyers `present`
    given, only a rule that hears all of them: one that ignores a keying
    cannot see it contradict."""
    best = None
    for rule in RULES:
        if rule.name not in measured or (present and not uses(rule) >= set(present)):
            continue
        hits, misses = measured[rule.name]
        judged = len(hits) + len(misses)
        if judged >= 20 and len(hits) >= MIN_PRECISION * judged:
            mine = (judged, len(hits), (gives or {}).get(rule.name, 0), bool(rule.whole))
            if best is None or mine > best[0]:
                best = (mine, rule.name)
    return best[1] if best else None


# ------------------------------------------------------------ near names

NEAR = re.compile(r'^(.*\d)([A-D])$')


def near_names(names):
    """(name, near name) pairs: a version letter A-D after the number, the
    other spelling without it (6146A, 6146)."""
    out = []
    for n in sorted(names):   # the report's order the same on every run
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
        for r in self.rows:
            if r['base'] == base and all(unsection(r.get(p, '')) == flat[p]
                                         for p in tables.POSITIONS) and \
                    same_sections(r, pins) and \
                    all(bool(section(r.get(p, ''))) == bool(section(pins[p]))
                        for p in tables.POSITIONS):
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
        if not any(f.startswith(('Heater', 'Filament')) for f in flat):
            # No heater: a gas regulator, its cathode on two pins.
            return 'Cold-cathode diode'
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
              'near_measured': ([], []), 'keyed_cmp': [], 'short_of_rule': [], 'gives': {}}
    maps = read_published(os.path.join(sources, PUBLISHED_DIR))
    keyings = read_keyings(os.path.join(data, 'keyings'))
    key_names = []
    for list_name in ('names.txt', 'names2.txt'):
        path = os.path.join(data, 'keyings', list_name)
        if os.path.exists(path):
            with open(path, encoding='utf-8') as f:
                key_names += [n for n in (ti.fold(x.strip()) for x in f if x.strip())
                              if n not in key_names]
    measured = measure_keyings(keyings, key_names, reference) if len(keyings) >= 3 else {}
    gives = {r.name: sum(1 for n in key_names if agreed_by(keyings, n, r))
             for r in RULES if r.name in measured}
    rule = chosen_rule(measured, keyings, gives) if measured else None
    report['gives'] = gives
    report['measured'], report['rule'] = measured, rule
    majority = {}
    for n in key_names:
        got = most_alike(keyings, n)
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
            origin += ', confirmed by %d of %d keyings from memory' % (m['suspect_ok'], len(keyings))
        words = 'published pin map (%s)' % map_maker(m['origin'])
        if m.get('suspect_ok'):
            words += ', confirmed by %d of %d keyings from memory' % (m['suspect_ok'], len(keyings))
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
    # Where two or more keyings agree but the rule does not take it: how
    # many gave the arrangement and how many gave other pins.
    for n in key_names:
        r = rows.get(n)
        if r is None or r['basing'] or n in reference:
            continue
        if rule and agreed_by(keyings, n, _BY_NAME[rule]):
            continue
        got = agreed(keyings, n, 2, False, KEYERS)
        if got:
            given = sum(1 for k in KEYERS if n in keyings.get(k, {}) and keyings[k][n][2])
            report['short_of_rule'].append((r['designator'], got[2], given - got[2]))
    report['short_of_rule'].sort()
    if rule:
        for n in key_names:
            r = rows.get(n)
            got = agreed_by(keyings, n, _BY_NAME[rule])
            if got is None:
                continue
            ref = reference.get(n)
            if ref is not None:
                continue
            if r is None or r['basing']:
                if r is not None:
                    report['keyed_cmp'].append((r['designator'], r['basing'], got))
                continue
            how = ORIGIN_KEYED % ('%s keyings agree' % NUMBERS[got[2]])
            report['keyed'].append((r['designator'], give(n, got[0], got[1], how, ORIGIN_KEYED %
                                                          USER_WORDS.get(rule, 'keyings agree'), how)))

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
