# SPDX-License-Identifier: GPL-3.0-or-later
"""Core of the tube database importer: decoding, merging, naming, overrides.

import_all.py wires these together and writes the tables; the pieces live
here so that test_import.py can exercise them on small inputs.
"""
import csv
import hashlib
import io
import re

import tables

TUBE_COLUMNS = ['designator', 'basing', 'source']
BASING_COLUMNS = ['basing', 'base', 'description'] + list(tables.POSITIONS) + ['source']
BASE_COLUMNS = ['base', 'layout', 'pins', 'source']
PINFUNCTION_COLUMNS = ['function', 'abbreviation']
RATING_HEADINGS = ['Vh', 'Ih', 'VaMax', 'Vg2Max', 'VhkMax', 'PaMax', 'Pg2Max',
                   'IkMax', 'Cgk', 'Cak', 'Cga', 'Notes']
SHORT_HEADINGS = ['Class', 'Va', 'Vg2', 'Vg1', 'Ia', 'Ig2', 'Ra', 'S', 'Rk', 'Zout',
                  'Pout', 'THD', 'RMSin', 'IRect', 'Cout', 'RSer', 'Notes']
RATING_COLUMNS = ['designator'] + RATING_HEADINGS + ['source']
SHORT_COLUMNS = ['designator'] + SHORT_HEADINGS + ['source']
SUBSTITUTE_COLUMNS = ['tube', 'substitute', 'kind', 'source']
SITE_COLUMNS = ['site', 'address']
SHEET_COLUMNS = ['designator', 'site', 'format', 'address', 'source']
OVERRIDE_COLUMNS = ['table', 'key', 'field', 'old', 'new', 'reason']

TESTER_POINT_NOTE = 'Tester test point'


class Problems:
    """Collects messages about bad input; nothing is dropped silently."""

    def __init__(self):
        self.items = []

    def add(self, where, message):
        self.items.append((where, message))

    def __iter__(self):
        return iter(self.items)

    def __len__(self):
        return len(self.items)


# ---------------------------------------------------------------- numbers

def number_text(raw):
    """'40.0' -> '40', '0.66' -> '0.66'; None when not a plain number."""
    raw = raw.strip()
    if not re.fullmatch(r'-?\d+(\.\d+)?', raw):
        return None
    if '.' in raw:
        raw = raw.rstrip('0').rstrip('.')
    if raw in ('-0', ''):
        raw = '0'
    return raw


def negative_bias(raw):
    """The tester lists the grid bias as a magnitude; we store it signed."""
    text = number_text(raw)
    if text is None:
        return None
    if text.startswith('-'):
        text = text[1:]
    return '0' if text == '0' else '-' + text


# ------------------------------------------------------------ pin decoding

def decode_selector(sw, tc):
    """Tester selector code (13 characters, spaces ignored) and top-cap code
    (2 characters) -> (dict position -> function, list of problems).

    Position '13' is returned when the 13th selector character is used; the
    caller decides where it goes.
    """
    problems = []
    codes = sw.replace(' ', '').upper()
    if not re.fullmatch(r'[0-9XY]{13}', codes):
        raise ValueError('selector code %r is not 13 characters of 0-9, X, Y' % sw)
    tc = tc.strip()
    if not re.fullmatch(r'[0-9XY]{2}', tc):
        raise ValueError('top-cap code %r is not 2 characters of 0-9, X, Y' % tc)
    pins = {'TC1': tables.TESTER_CODES[tc[0]], 'TC2': tables.TESTER_CODES[tc[1]]}
    for i, c in enumerate(codes):
        pins[str(i + 1)] = tables.TESTER_CODES[c]
    # A centre-tapped heater is wired in parallel by the tester: both ends on
    # one side of the supply, the tap on the other. So with exactly three
    # heater pins, the one whose code occurs once is the centre tap.
    heater = [(str(i + 1), c) for i, c in enumerate(codes) if c in tables.HEATER_CODES]
    heater += [(('TC1', 'TC2')[i], c) for i, c in enumerate(tc) if c in tables.HEATER_CODES]
    if len(heater) == 3:
        for pos, c in heater:
            if sum(1 for _, d in heater if d == c) == 1:
                pins[pos] = 'Heater centre tap'
    if len(heater) < 2:
        problems.append('no heater pair in selector code %s' % sw.strip())
    return pins, problems


def merge_rows(pins, more):
    """Fill the empty positions of pins from another row of the same tube.
    When the rows name different functions for one position they describe
    different things: nothing is merged and the clash is returned as text."""
    clash = []
    for pos, f in more.items():
        g = pins.get(pos, '')
        # One row may see a tapped heater, another the plain heater.
        if f and g and f != g and {f, g} != {'Heater', 'Heater centre tap'}:
            clash.append('%s: %s or %s' % (pos, g, f))
    if clash:
        return 'rows disagree at ' + '; '.join(clash) + '; second row not merged'
    for pos, f in more.items():
        if f and (not pins.get(pos) or f == 'Heater centre tap'):
            pins[pos] = f
    return None


def place_pin13(pins):
    """Our tables hold pins 1-12 and two top caps. The tester's 13th position
    is the envelope contact of metal nuvistors; the one row that uses it has
    its grid there, so it becomes TC2 with the function 'Grid 1 on shell'.
    Returns a problem text when it cannot be placed."""
    f = pins.pop('13', '')
    if not f:
        return None
    if f == 'Grid 1' and not pins['TC2']:
        pins['TC2'] = 'Grid 1 on shell'
        return None
    return 'position 13 holds %s, which has no place in our pin columns' % f


def arrangement_key(base, pins):
    return base + '|' + '|'.join(pins.get(p, '') for p in tables.POSITIONS)


_B32 = '23456789ABCDEFGHJKLMNPQRSTUVWXYZ'


def generated_name(base, pins, length=5):
    """Stable name from the arrangement itself: base prefix and a short hash,
    so a re-import gives every arrangement the same name whatever the row
    order or which other tubes are present."""
    digest = hashlib.sha1(arrangement_key(base, pins).encode('ascii')).digest()
    n = int.from_bytes(digest, 'big')
    chars = []
    for _ in range(length):
        n, r = divmod(n, 32)
        chars.append(_B32[r])
    return tables.BASES[base][2] + '-' + ''.join(chars)


def code_for(base, pins):
    for code, (cbase, cpins) in tables.BASING_CODES.items():
        if cbase == base and all(cpins.get(p, '') == pins.get(p, '') for p in tables.POSITIONS):
            return code
    return None


def name_basings(arrangements):
    """arrangements: iterable of (base, pins). Returns {key: name}.

    A known code wins; otherwise a generated name, lengthened for both
    arrangements in the rare case two share a hash prefix."""
    names = {}
    generated = {}
    for base, pins in arrangements:
        key = arrangement_key(base, pins)
        if key in names or key in generated:
            continue
        code = code_for(base, pins)
        if code:
            names[key] = code
        else:
            generated[key] = (base, pins)
    length = 5
    pending = dict(generated)
    while pending:
        by_name = {}
        for key, (base, pins) in pending.items():
            by_name.setdefault(generated_name(base, pins, length), []).append(key)
        pending = {}
        for name, keys in by_name.items():
            if len(keys) == 1:
                names[keys[0]] = name
            else:
                for key in keys:
                    pending[key] = generated[key]
        length += 1
    return names


# ---------------------------------------------------------------- overrides

def read_overrides(path):
    rows = []
    with open(path, newline='', encoding='utf-8') as f:
        reader = csv.DictReader(f)
        if reader.fieldnames != OVERRIDE_COLUMNS:
            raise ValueError('%s: header must be %s' % (path, ','.join(OVERRIDE_COLUMNS)))
        for line, row in enumerate(reader, start=2):
            row['line'] = line
            rows.append(row)
    return rows


def apply_tube_overrides(tubes, overrides):
    """Apply overrides of table 'tubes' to imported tubes.

    tubes: {designator: {'base', 'pins', 'class', ...}}. Fields: 'base',
    'class', a pin position (TC1, TC2, 1..12), 'designator' (rename) or
    'pinout' (old: the tester's selector code, new empty: the row's
    pinout is not this type's and is dropped).
    An override applies only while the imported value equals 'old'; the
    others are returned as stale with the reason, so a re-import tells when
    the source changed under a fix.
    """
    applied, stale = [], []
    for o in overrides:
        if o['table'] != 'tubes':
            continue
        t = tubes.get(o['key'])
        field = o['field']
        if t is None:
            stale.append((o, 'no imported tube %s' % o['key']))
            continue
        if field in tables.POSITIONS:
            current = t['pins'].get(field, '')
        elif field in ('base', 'class'):
            current = t[field]
        elif field == 'designator':
            current = o['key']
        elif field == 'pinout' and o['new'] == '':
            current = t.get('sw', '') if t['pins'] else ''
        else:
            stale.append((o, 'unknown field %s' % field))
            continue
        if current != o['old']:
            stale.append((o, 'imported value is %r, not %r' % (current, o['old'])))
            continue
        if field in tables.POSITIONS:
            t['pins'][field] = o['new']
        elif field == 'pinout':
            t['pins'] = None
        elif field == 'designator':
            if o['new'] in tubes:
                stale.append((o, 'a tube %s already exists' % o['new']))
                continue
            tubes[o['new']] = tubes.pop(o['key'])
        else:
            t[field] = o['new']
        t.setdefault('overridden', []).append(o)
        applied.append(o)
    return applied, stale


def apply_row_overrides(table, rows, overrides, headings):
    """Overrides of a per-designator table (shortdata, ratings): every
    imported row of the designator whose field equals 'old' gets 'new'."""
    applied, stale = [], []
    for o in overrides:
        if o['table'] != table:
            continue
        if o['field'] not in headings:
            stale.append((o, 'unknown heading %s' % o['field']))
            continue
        hit = False
        for r in rows:
            if r['designator'] == o['key'] and r[o['field']] == o['old']:
                r[o['field']] = o['new']
                hit = True
        if hit:
            applied.append(o)
        else:
            stale.append((o, 'no imported %s row of %s with %s = %r'
                          % (table, o['key'], o['field'], o['old'])))
    return applied, stale


# ---------------------------------------------------------------- merging

def fold(s):
    return s.casefold()


def merge_keyed(imported, curated, key):
    """Rows keyed by key(row): curated rows replace every imported row with
    the same key (case-insensitive); order: imported order with replacements
    in place of the first replaced row, then new curated keys."""
    cur_by = {}
    for r in curated:
        cur_by.setdefault(fold(key(r)), []).append(r)
    out, done = [], set()
    for r in imported:
        k = fold(key(r))
        if k in cur_by:
            if k not in done:
                out.extend(cur_by[k])
                done.add(k)
        else:
            out.append(r)
    for r in curated:
        k = fold(key(r))
        if k not in done:
            out.extend(cur_by[k])
            done.add(k)
    return out


def overlay_keyed(curated, keyed, same, headings, disputed=lambda r, h: False):
    """Double-keyed rows over the single-keyed curated rows of the same tubes.

    A tube with keyed rows gets them, in their order; a keyed row that
    matches a curated row (same(keyed, curated)) takes the curated figure
    where both keyings left it blank, unless the keyings disagreed on it
    (disputed(row, heading)); the source says which figures were keyed once.
    The tube's curated rows that no keyed row matches follow. Tubes without
    keyed rows keep their curated rows. Returns the merged rows."""
    by_tube = {}
    for r in keyed:
        by_tube.setdefault(fold(r['designator']), []).append(r)
    out, done = [], set()
    for r in curated + keyed:
        k = fold(r['designator'])
        if k not in by_tube:
            out.append(r)
            continue
        if k in done:
            continue
        done.add(k)
        left = [c for c in curated if fold(c['designator']) == k]
        for kr in by_tube[k]:
            row = dict(kr)
            match = next((c for c in left if same(kr, c)), None)
            if match is not None:
                left.remove(match)
                filled = [h for h in headings if h != 'Notes' and not row.get(h)
                          and match.get(h) and not disputed(row, h)]
                for h in filled:
                    row[h] = match[h]
                if filled:
                    note = '; %s keyed once from %s' % (', '.join(filled), match['source'])
                    if len(row['source'] + note) > 255:
                        note = '; %s keyed once (data/curated)' % ', '.join(filled)
                    row['source'] += note
            out.append(row)
        out.extend(left)
    return out


def class_code(c):
    """The class without its words: "AB1 push-pull" -> "ab1"."""
    return fold((c or '').strip().split(' ')[0]) if (c or '').strip() else ''


def same_point(ra, rb):
    """Two rows of one operating point: same tube, class code and anode
    voltage (the earlier keying wrote "A1 single", the later "A1")."""
    if fold(ra['designator']) != fold(rb['designator']):
        return False
    if class_code(ra.get('Class')) != class_code(rb.get('Class')):
        return False
    try:
        return abs(float(ra['Va']) - float(rb['Va'])) < 1e-9
    except (KeyError, ValueError):
        return (ra.get('Va') or '') == (rb.get('Va') or '')


SECTION_WORDS = re.compile(r'\b(pentode|triode|power|preamp|diode|heptode|hexode) section\b|'
                           r'\bsection ([123])\b', re.IGNORECASE)


def section_of_row(r):
    m = SECTION_WORDS.search(r.get('Notes') or '')
    return fold(m.group(0)) if m else ''


def _figures(r, headings):
    out = {}
    for h in headings:
        v = (r.get(h) or '').strip()
        if h in ('Notes', 'Class') or not v:
            continue
        try:
            out[h] = float(v)
        except ValueError:
            out[h] = v
    return out


def drop_repeats(rows, headings, keep=lambda r: False):
    """Rows of a tube that repeat another row of it: every figure the row
    gives is the other row's (same section, same class code or none), and
    the other row gives at least as much (the first of two equal rows
    stays; a row without a class is the same point as one with). keep(row) marks rows never dropped (the tester's). Returns
    (rows, dropped [(designator, dropped source, kept source)])."""
    by_tube = {}
    for i, r in enumerate(rows):
        by_tube.setdefault(fold(r['designator']), []).append(i)
    drop, dropped = set(), []
    for idx in by_tube.values():
        for i in idx:
            r = rows[i]
            if keep(r):
                continue
            fr = _figures(r, headings)
            if not fr:
                continue
            for j in idx:
                if j == i or j in drop or keep(rows[j]):
                    continue
                o = rows[j]
                fo = _figures(o, headings)
                if any(fo.get(h) != v for h, v in fr.items()):
                    continue
                if len(fo) == len(fr) and j > i:
                    continue
                if section_of_row(r) not in ('', section_of_row(o)):
                    continue
                cr, co = class_code(r.get('Class')), class_code(o.get('Class'))
                # Class A is A1 unless grid current is said ("A single" and "A1").
                if cr and co and cr.rstrip('1') != co.rstrip('1'):
                    continue
                drop.add(i)
                dropped.append((r['designator'], r.get('source', ''), o.get('source', '')))
                break
    return [r for i, r in enumerate(rows) if i not in drop], dropped


def pair_key(r):
    a, b = sorted((fold(r['tube']), fold(r['substitute'])))
    return a + '\t' + b


# ---------------------------------------------------------------- text checks

def text_problem(text):
    if len(text) > 255:
        return 'longer than 255 characters'
    if any(ord(c) > 126 or (ord(c) < 32) for c in text):
        return 'not 7-bit printable ASCII'
    return None


def csv_text(columns, rows):
    buf = io.StringIO()
    w = csv.DictWriter(buf, fieldnames=columns, lineterminator='\n', extrasaction='ignore')
    w.writeheader()
    for r in rows:
        w.writerow({c: r.get(c, '') for c in columns})
    return buf.getvalue()


def number(text):
    """A figure as a float, None when the text is not a number."""
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def read_csv(path):
    with open(path, newline='', encoding='utf-8') as f:
        reader = csv.DictReader(f)
        return reader.fieldnames, list(reader)
