# SPDX-License-Identifier: GPL-3.0-or-later
"""Published figures (../shared/data-sources/published-figures): one long CSV
per origin, `designator,field,value,unit,source_name,note`.

Each origin's figures for one tube (one section) become one ratings row and
one short-data row; figures of different origins never share a row. A
figure goes in only where no better row of the tube gives that figure: hand
rows (keyed twice, keyed once, copies of an identical type) first, then the
origins in RANKS order. A figure within 10 % of a better one is left out as
a repeat; one further off is left out and listed as a disagreement. Figures
an origin's own notes call wrong are never taken (KNOWN_WRONG).
"""
import collections
import csv
import os
import re
import urllib.parse

import tubeimport as ti

# What a figure read from a simulation model is, in the user's words.
MODEL_WORDS = "read from a published simulation model's parameters"

# file -> (label in `source`, words the user reads in `origin`).
ORIGINS = collections.OrderedDict([
    ('soviet-handbook-1981.csv', ('soviet-handbook-1981', '1981 handbook')),
    ('spice-library-comments.csv', ('spice-library-comments', None)),
    ('curve-tracer-limits.csv', ('curve-tracer-limits', "curve tracer's table of limits")),
    ('amp-calculator-pa-max.csv', ('amp-calculator-pa-max', 'calculator table')),
    ('spice-ayumi-capacitances.csv', ('spice-ayumi-capacitances', MODEL_WORDS)),
    ('kicad-vacuum-tube-sheets.csv', ('kicad-vacuum-tube-sheets', 'symbol library')),
])
CAPACITANCES = ('Cgk', 'Cga', 'Cak')
# Precedence, best first: a handbook's sheet, limits written from makers'
# sheets in one author's rating tables, a curve tracer's limits, a
# calculator's table, then simulation models. Hand rows beat all of them.
RANKS = ['soviet-handbook-1981', 'spice-library-comments:limits', 'curve-tracer-limits',
         'amp-calculator-pa-max', 'spice-ayumi-capacitances', 'spice-library-comments:model',
         'kicad-vacuum-tube-sheets']
ORIGIN_WORDS = {'spice-library-comments:limits': "rating table in a model's comments",
                'spice-library-comments:model': MODEL_WORDS}

RATING_FIELDS = ('Vh', 'Ih', 'VaMax', 'Vg2Max', 'PaMax', 'Pg2Max', 'IkMax') + CAPACITANCES
SHORT_FIELDS = ('Va', 'Vg2', 'Vg1', 'Ia', 'Ig2', 'Ra', 'S')
UNITS = {'Vh': 'V', 'Ih': 'mA', 'VaMax': 'V', 'Vg2Max': 'V', 'PaMax': 'W', 'Pg2Max': 'W',
         'IkMax': 'mA', 'Cgk': 'pF', 'Cga': 'pF', 'Cak': 'pF', 'Va': 'V', 'Vg2': 'V',
         'Vg1': 'V', 'Ia': 'mA', 'Ig2': 'mA', 'Ra': 'ohm', 'S': 'mA/V', 'Mu': ''}
TOLERANCE = 0.10

# Figures the origins' own notes (published-figures/SOURCES.md) call wrong:
# (label, designator, field) -> why.
KNOWN_WRONG = {
    ('soviet-handbook-1981', '6P14P', 'PaMax'):
        'the handbook transcription gives 14 W; the usual figure is 12 W and the '
        'source itself notes 12 W for EL84',
    ('soviet-handbook-1981', '6S33S', 'Vh'): 'the heater given is the series connection',
    ('soviet-handbook-1981', '6S33S', 'Ih'): 'the heater given is the series connection',
    ('curve-tracer-limits', '6V6', 'VaMax'): 'a plotting limit, not a rating',
    ('curve-tracer-limits', '6V6', 'Vg2Max'): 'a plotting limit, not a rating',
    ('curve-tracer-limits', '6L6', 'VaMax'): 'a plotting limit, not a rating',
    ('curve-tracer-limits', '6L6', 'Vg2Max'): 'a plotting limit, not a rating',
}
# Model figures the audit's physical checks reject for the type's class:
# (label, designator, field) -> why. No data sheet is at hand to say more.
IMPLAUSIBLE = {
    ('spice-ayumi-capacitances', 'EL32', 'Cga'):
        'model figure: 4 pF anode to grid is a triode value, not a pentode one',
    ('spice-ayumi-capacitances', '6LF6', 'Cga'):
        'model figure: 2.5 pF anode to grid is a triode value, not a beam tetrode one',
    ('spice-library-comments:model', 'EL509', 'Cga'):
        'model figure: 2.5 pF anode to grid is a triode value, not a pentode one',
    ('spice-library-comments:model', '6KG6', 'Cga'):
        'model figure: 2.5 pF anode to grid is a triode value, not a pentode one',
    ('spice-library-comments:model', 'PL509', 'Cga'):
        'model figure: 2.5 pF anode to grid is a triode value, not a pentode one',
}
# Model capacitances shared by unrelated models (a placeholder set).
SHARED_SETS = {('spice-ayumi-capacitances', n) for n in
               ('5998', '6080', 'WE421A', '20P1', '62BT', '6DQ5')}
# Fields not taken at all, with the reason.
NOT_TAKEN = {'Mu': 'a fitted model constant, not a published figure'}
# Model and table names that are not tube type designators.
NOT_TYPES = {'2SK79': 'a field-effect transistor', '6L6_AN': 'a model variant of the 6L6',
             '814P': 'a model name', '6J4PP': 'a model name', 'GU50PP': 'a model name',
             '8045G': 'a model name'}
# Names a calculator or a model may bring in as new tubes.
PLAIN_TYPE = re.compile(r'^(?:[0-9]{0,3}[A-Z]{1,4}[0-9]{1,4}[A-Z]{0,2}|[0-9]{2,4}[A-Z]?)$')
NEW_TUBES_FROM = {'soviet-handbook-1981', 'curve-tracer-limits'}

SECTION_NAME = re.compile(r'^(.*?)(Pentode|Triode|Power|Pre)Sect$')
SECTION_NOTE = re.compile(r'\b(pentode|triode|power|preamp) section\b|\bsection ([12])\b')
PAGE = re.compile(r'K&L 1981 p\.(\d+)')
# Cyrillic letters with a Latin look-alike, as the tester's table spells
# Soviet types (6H13C for 6N13S).
LOOKALIKE = str.maketrans('\u0410\u0412\u0415\u041a\u041c\u041d\u041e\u0420\u0421\u0422\u0425'
                          '\u0430\u0435\u043e\u0440\u0441\u0443\u0445',
                          'ABEKMHOPCTXaeopcyx')


def search_key(s):
    """The key the program looks a typed name up by: letters and digits,
    upper case."""
    return re.sub(r'[^0-9A-Z]', '', s.upper())


def fmt(x):
    return ('%.6f' % x).rstrip('0').rstrip('.')


def agree(a, b):
    a, b = ti.number(a), ti.number(b)
    if a is None or b is None:
        return False
    return abs(a - b) <= TOLERANCE * max(abs(a), abs(b)) + 1e-12


def read(folder):
    """All records of the origin files present, in file order."""
    out = []
    for name, (label, _) in ORIGINS.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            continue
        with open(path, newline='', encoding='utf-8') as f:
            for line, r in enumerate(csv.DictReader(f), start=2):
                r = {k: (v or '').strip() for k, v in r.items()}
                r.update(_file=name, _line=line, _label=label)
                out.append(r)
    return out


def section_of(name, note, model=False):
    """(name without a section suffix, section words or '', skip reason).
    model: a model library, which names a section by a letter after the
    type (6U8P, 6U8T); a Soviet name ends in P without being a section."""
    m = SECTION_NAME.match(name)
    if m:
        sec = {'Pre': 'preamp', 'Power': 'power'}.get(m.group(2), m.group(2).lower())
        return m.group(1), sec + ' section', None
    m = SECTION_NOTE.search(note)
    if not m:
        return name, '', None
    if m.group(1):
        sec = m.group(1) + ' section'
        # Model libraries name a section by a letter after the type.
        letter = {'pentode': 'P', 'triode': 'T'}.get(m.group(1))
        if letter and model and name.upper().endswith(letter):
            return name[:-1], sec, None
        return name, sec, None
    digit = m.group(2)
    if 'kept apart' in note:
        return name, '', 'section %s capacitances (the tables keep section 1)' % digit
    if name.endswith(digit):
        return name[:-1], 'section ' + digit, None
    return name, 'section ' + digit, None


class Names:
    """Our designators by the program's search key; pairs that make two
    names one type."""

    def __init__(self, designators, identical_pairs=()):
        self.by_key = collections.defaultdict(list)
        for d in designators:
            self.by_key[search_key(d)].append(d)
        self.identical = {frozenset((ti.fold(a), ti.fold(b))) for a, b in identical_pairs}

    def exact(self, key, name=''):
        found = self.by_key.get(key, [])
        if len(found) > 1:
            # Two spellings of one key (6V6GT, 6V6-GT): the one written alike.
            found = [d for d in found if ti.fold(d) == ti.fold(name)] or sorted(found)[:1]
        return found[0] if found else None

    def add(self, d):
        self.by_key[search_key(d)].append(d)

    def match(self, name, source_name=''):
        """-> (our designator or None, how it was matched)."""
        key = search_key(name)
        d = self.exact(key, name)
        if d:
            return d, 'same name'
        if source_name and any('\u0400' <= c <= '\u04ff' for c in source_name):
            latin = source_name.translate(LOOKALIKE)
            if all(ord(c) < 128 for c in latin):
                d = self.exact(search_key(latin))
                if d:
                    return d, 'the Cyrillic name spelled with Latin look-alikes'
        # A glass (G) or small glass (GT) envelope of the same type.
        for suffix in ('GT', 'G'):
            if key.endswith(suffix):
                d = self.exact(key[:-len(suffix)])
                if d:
                    return d, 'same type without the %s envelope suffix' % suffix
        for suffix in ('GT', 'G'):
            d = self.exact(key + suffix)
            if d:
                return d, 'same type in the %s envelope' % suffix
        # A version letter only where identical pairs make the two one type.
        if key.endswith('A'):
            d = self.exact(key[:-1])
            if d and frozenset((ti.fold(d), ti.fold(name))) in self.identical:
                return d, 'identical type without the A'
        return None, ''


def origin_label(r):
    """The rank key of a record: one origin file may hold two kinds."""
    label = r['_label']
    if label == 'spice-library-comments':
        return label + (':model' if r['field'] in CAPACITANCES else ':limits')
    return label


def origin_words(rank_key, pages=()):
    if rank_key == 'soviet-handbook-1981':
        if pages:
            return '1981 handbook, p. %s' % ', '.join(sorted(pages, key=int))
        return '1981 handbook'
    if rank_key in ORIGIN_WORDS:
        return ORIGIN_WORDS[rank_key]
    for label, words in ORIGINS.values():
        if label == rank_key:
            return words
    return rank_key


def words_for(row):
    """The origin words of a row whose source is "published: ..."."""
    m = re.match(r'published: (\S+)(?: p\.([\d, ]+))?', row.get('source', ''))
    if not m:
        return None
    rank_key = m.group(1)
    if rank_key == 'spice-library-comments':
        rank_key += ':model' if any(row.get(h) for h in CAPACITANCES) else ':limits'
    pages = [p.strip() for p in (m.group(2) or '').split(',') if p.strip()]
    return origin_words(rank_key, pages)


def source_text(rank_key, pages, note=''):
    label = rank_key.split(':')[0]
    s = 'published: ' + label
    if pages:
        s += ' p.' + ', '.join(sorted(pages, key=int))
    return s


class Result:
    def __init__(self):
        self.ratings, self.shorts, self.subs, self.sheets = [], [], [], []
        self.new_tubes = collections.OrderedDict()   # designator -> source
        self.matched = []        # (origin file, name as given, our name, how)
        self.unmatched = []      # (origin file, name, why)
        self.left_out = []       # (origin, designator, field, value, why)
        self.disagreements = []  # (designator, field, value, origin, better value, better origin)
        self.repeats = collections.Counter()   # origin -> figures within 10 % of a better one
        self.taken = collections.Counter()     # origin -> figures taken
        self.tubes_by_origin = collections.defaultdict(set)
        self.source_names = set()  # (our designator, the origin's spelling, origin)


def resolve(records, names, result):
    """Records -> {(designator, section, rank key): [records]} with names
    matched; figures not to be taken are reported and dropped."""
    groups = collections.OrderedDict()
    seen_names = {}
    for r in records:
        label = r['_label']
        field = r['field']
        if field in NOT_TAKEN:
            result.left_out.append((label, r['designator'], field, r['value'], NOT_TAKEN[field]))
            continue
        base, section, skip = section_of(r['designator'], r['note'],
                                         label == 'spice-ayumi-capacitances')
        if skip:
            result.left_out.append((label, r['designator'], field, r['value'], skip))
            continue
        key = (label, base)
        if key not in seen_names:
            d, how = names.match(base, r['source_name'])
            if d is None:
                why = None
                if base in NOT_TYPES:
                    why = NOT_TYPES[base]
                elif label not in NEW_TUBES_FROM and not PLAIN_TYPE.match(base):
                    why = 'not a plain type designator; no tube of ours matches'
                if why:
                    result.unmatched.append((r['_file'], base, why))
                else:
                    d, how = base, 'new tube'
                    names.add(base)
                    result.new_tubes[base] = source_text(label, ())
            seen_names[key] = d
            if d is not None:
                result.matched.append((r['_file'], base, d, how))
                if r['source_name'] and r['source_name'] != base and '/' not in r['source_name']:
                    result.source_names.add((d, r['source_name'], label))
        d = seen_names[key]
        if d is None:
            continue
        if (label, d, field) in KNOWN_WRONG or (label, base, field) in KNOWN_WRONG:
            why = KNOWN_WRONG.get((label, d, field)) or KNOWN_WRONG[(label, base, field)]
            result.left_out.append((label, d, field, r['value'], 'known fault: ' + why))
            continue
        why = IMPLAUSIBLE.get((origin_label(r), d, field))
        if why:
            result.left_out.append((label, d, field, r['value'], why))
            continue
        if field in CAPACITANCES and (label, base) in SHARED_SETS:
            result.left_out.append((label, d, field, r['value'],
                                    'known fault: a capacitance set shared by unrelated models'))
            continue
        if field in UNITS and r['unit'] != UNITS[field]:
            result.left_out.append((label, d, field, r['value'],
                                    'unit %r, expected %r' % (r['unit'], UNITS[field])))
            continue
        groups.setdefault((d, section, origin_label(r)), []).append(r)
    return groups


def pages_of(recs):
    return {m.group(1) for r in recs for m in [PAGE.search(r['note'])] if m}


def ambiguous_total(r):
    """A calculator figure for a double type that may be per section or for
    both: its meaning is not known, so it is not taken."""
    return 'no other source here to tell per section from total' in r['note']


def build(records, names, hand_ratings, hand_shorts, result):
    """Rows of every origin, figures already given by a better row left
    out. hand_ratings, hand_shorts: the merged hand rows (they win)."""
    groups = resolve(records, names, result)
    by_tube = collections.defaultdict(list)
    for (d, section, rk), recs in groups.items():
        by_tube[ti.fold(d)].append((section, rk, d, recs))
    hand_r = collections.defaultdict(list)
    for r in hand_ratings:
        hand_r[ti.fold(r['designator'])].append(r)
    hand_s = collections.defaultdict(list)
    for r in hand_shorts:
        hand_s[ti.fold(r['designator'])].append(r)
    for k in sorted(by_tube):
        entries = sorted(by_tube[k], key=lambda e: (RANKS.index(e[1]), e[0]))
        better_r = [(r, 'hand', r['source']) for r in hand_r.get(k, [])]
        better_s = [(r, 'hand', r['source']) for r in hand_s.get(k, [])]
        for section, rk, d, recs in entries:
            pages = pages_of(recs)
            src = source_text(rk, pages)
            words = origin_words(rk, pages)
            notes = [section] if section else []
            rating = {'designator': d, 'source': src, 'origin': words}
            point = {'designator': d, 'source': src, 'origin': words}
            for r in recs:
                f, v = r['field'], r['value']
                if f in RATING_FIELDS:
                    if f == 'Ih':
                        v = fmt(ti.number(v) / 1000.0)
                    if rk == 'amp-calculator-pa-max' and ambiguous_total(r):
                        result.left_out.append((rk, d, f, r['value'], 'double type: per section '
                                                'or for both sections is not known'))
                        continue
                    rating[f] = v
                elif f in SHORT_FIELDS:
                    rk_note = r['note']
                    if f == 'Vg1' and 'Vg1 = -Ik*Rk' in rk_note:
                        # Computed by the transcriber from the cathode
                        # resistor: the resistor is the printed figure.
                        m = re.search(r'Rk (\d+(?:\.\d+)?) ohm', rk_note)
                        if m:
                            point['Rk'] = m.group(1)
                        continue
                    point[f] = v
                elif f == 'sheet':
                    result.sheets.append(sheet_row(d, v, src, words))
                elif f == 'equivalent':
                    result.subs.append(equivalent_pair(d, v, r, src, words))
            kept_r = keep_figures(rating, RATING_FIELDS, section, better_r, rk, result)
            if kept_r:
                rating['Notes'] = '; '.join(notes)
                result.ratings.append(rating)
                better_r.append((rating, rk, src))
                result.tubes_by_origin[rk].add(ti.fold(d))
            if any(point.get(f) for f in SHORT_FIELDS):
                if keep_point(point, section, better_s, rk, result):
                    point['Notes'] = '; '.join(notes + (['rated point'] if rk == RANKS[0] else []))
                    result.shorts.append(point)
                    better_s.append((point, rk, src))
                    result.tubes_by_origin[rk].add(ti.fold(d))
    return result


def section_words(row):
    notes = (row.get('Notes') or '').lower()
    m = SECTION_NOTE.search(notes)
    if not m:
        return ''
    return (m.group(1) + ' section') if m.group(1) else 'section ' + m.group(2)


def keep_figures(row, fields, section, better, rk, result):
    """Clear the figures of row that a better row of the same section gives;
    True when a figure is left."""
    left = False
    for f in fields:
        v = row.get(f)
        if not v:
            continue
        others = [(b[f], who, src) for b, who, src in better
                  if b.get(f) and section_words(b) == section]
        if others:
            del row[f]
            if any(agree(v, o) for o, _, _ in others):
                result.repeats[rk] += 1
            else:
                o, who, src = others[0]
                result.disagreements.append((row['designator'], f, v, rk, o, src))
            continue
        result.taken[rk] += 1
        left = True
    return left


def keep_point(point, section, better, rk, result):
    """An operating point at the anode voltage of a better point of the same
    section is a repeat (within 10 %) or a disagreement; either way the
    better point stands and this one is not added whole."""
    for b, who, src in better:
        if section_words(b) != section or not agree(b.get('Va'), point.get('Va')):
            continue
        if b.get('Vg2') and point.get('Vg2') and not agree(b['Vg2'], point['Vg2']):
            continue
        differ = [f for f in SHORT_FIELDS if point.get(f) and b.get(f)
                  and not agree(point[f], b[f])]
        for f in differ:
            result.disagreements.append((point['designator'], f, point[f], rk, b[f], src))
        if not differ:
            result.repeats[rk] += sum(1 for f in SHORT_FIELDS if point.get(f))
        return False
    result.taken[rk] += sum(1 for f in SHORT_FIELDS + ('Rk',) if point.get(f))
    return True


def sheet_row(d, url, src, words):
    host = urllib.parse.urlsplit(url).netloc
    site = host[4:] if host.startswith('www.') else host
    return {'designator': d, 'site': site, 'format': 'pdf' if url.lower().endswith('.pdf') else 'html',
            'address': url, 'source': src, '_site_address': url.split('/')[0] + '//' + host + '/'}


def equivalent_pair(d, other, r, src, words):
    """A variant grade is the same type; a foreign analogue the handbook
    gives as close is a ratings pair unless its note names a difference of
    pins."""
    note = r['note']
    if 'variant grade' in note or 'identical electrical data' in note:
        kind, how = 'identical', 'variant grade'
    elif 'pin' in note.lower():
        kind, how = 'pinout', 'foreign analogue, other pins'
    elif 'direct' in note.lower() or 'identical' in note.lower():
        kind, how = 'identical', 'direct foreign analogue'
    else:
        kind, how = 'ratings', 'close foreign analogue'
    return {'tube': d, 'substitute': other, 'kind': kind, '_given': r.get('designator', d),
            'source': '%s (%s)' % (src, how), 'origin': '%s, %s' % (words, how)}
