# SPDX-License-Identifier: GPL-3.0-or-later
"""Rows the importer derives from other rows: data of identical types, and
substitute pairs proposed from the tester's table.

Identical types (propagate): where two names are one type (substitute kind
"identical") and only one of them has hand-keyed limiting values or
operating points, the other gets copies of them, with a source naming the
type they were copied from. Chains of identical pairs are followed; other
kinds never are. A copy is refused when its heater differs from the
tester's heater for the receiving name.

Substitute pairs (derive_pairs): candidates from the tester's table by rules
R1-R3, each measured against the hand-checked pairs (see judge()); only a
rule whose precision reaches MIN_PRECISION on at least MIN_JUDGED judged
candidates goes in, and never over a hand-checked pair.
"""
import collections
import itertools
import re

import tubeimport as ti

MIN_PRECISION = 0.90
MIN_JUDGED = 20
MU_NOTE = re.compile(r'\bmu\s+(\d+(?:\.\d+)?)', re.IGNORECASE)


def fold(s):
    return s.casefold()


def is_hand(row):
    """Hand-keyed (curated or double-keyed) rather than imported."""
    return not row.get('source', '').startswith('import:')


def same_number(x, y):
    try:
        return abs(float(x) - float(y)) < 1e-9
    except ValueError:
        return x == y


# ------------------------------------------------------------ propagation

def pair_links(subs, kind, derived=True):
    """{folded name: folded names} joined by pairs of kind (both ways);
    derived=False leaves out the pairs the tester rules proposed."""
    links = collections.defaultdict(set)
    for s in subs:
        if s['kind'] == kind and (derived or not s.get('source', '').startswith('derived')):
            a, b = fold(s['tube']), fold(s['substitute'])
            links[a].add(b)
            links[b].add(a)
    return links


class UnionFind:
    def __init__(self):
        self.parent = {}

    def find(self, x):
        self.parent.setdefault(x, x)
        root = x
        while self.parent[root] != root:
            root = self.parent[root]
        while self.parent[x] != root:
            self.parent[x], x = root, self.parent[x]
        return root

    def union(self, a, b):
        ra, rb = self.find(a), self.find(b)
        if ra != rb:
            # The smaller name is the root: results do not depend on order.
            if rb < ra:
                ra, rb = rb, ra
            self.parent[rb] = ra


def propagate(ratings, shorts, subs, tester_heaters, spelling, keep_imported=False):
    """Give names without hand-keyed rows copies of the rows of an identical
    type that has them. The copies replace the receiving name's imported
    rows, unless keep_imported (copies of published rows, which hold no
    heater: the tester's heater row stays).

    ratings, shorts: merged rows (hand rows already replace imported ones).
    subs: substitute pairs used for the identical links (hand and imported,
    not derived). tester_heaters: {folded name: set of Vh texts}. spelling:
    {folded name: designator as written in tubes.csv}.
    Returns (ratings, shorts, copied, refused): the new row lists, the
    copies made [(name, from, table, n rows)], and the copies refused
    [(name, from, why)].
    """
    tables = {'ratings': ratings, 'shortdata': shorts}
    hand = {t: collections.defaultdict(list) for t in tables}
    for t, rows in tables.items():
        for r in rows:
            if is_hand(r):
                hand[t][fold(r['designator'])].append(r)
    links = pair_links(subs, 'identical')
    given = {t: {} for t in tables}       # receiving name -> (from name, rows)
    refused = []
    for t in tables:
        # Breadth first from every name with own rows at once: each name
        # takes the rows of the nearest such name (ties: the smallest name),
        # and passes them on only when it took them.
        frontier = sorted(n for n in hand[t] if n in links)
        origin = {n: n for n in frontier}
        while frontier:
            nxt = {}
            for n in frontier:
                for m in sorted(links[n]):
                    if m in origin or m in nxt:
                        continue
                    src = origin[n]
                    rows = hand[t][src]
                    vh_tester = tester_heaters.get(m, set())
                    vh_rows = {r['Vh'] for r in hand['ratings'].get(src, []) if r.get('Vh')}
                    if t == 'ratings':
                        vh_rows = {r['Vh'] for r in rows if r.get('Vh')}
                    if vh_tester and vh_rows and not any(
                            same_number(a, b) for a in vh_tester for b in vh_rows):
                        if t == 'ratings':
                            refused.append((spelling.get(m, m), spelling.get(src, src),
                                            'heater %s V in the rows to copy, %s V in the tester '
                                            'table' % (' / '.join(sorted(vh_rows)),
                                                       ' / '.join(sorted(vh_tester)))))
                        origin[m] = None
                        continue
                    nxt[m] = src
            frontier = []
            for m in sorted(nxt):
                origin[m] = nxt[m]
                if nxt[m] is not None:
                    given[t][m] = nxt[m]
                    frontier.append(m)
    copied = []
    out = {}
    for t, rows in tables.items():
        new = [r for r in rows if keep_imported or fold(r['designator']) not in given[t]]
        for m, src in sorted(given[t].items()):
            name, from_name = spelling.get(m, m), hand[t][src][0]['designator']
            for r in hand[t][src]:
                c = dict(r)
                c['designator'] = name
                c['source'] = 'as %s (identical type): %s' % (from_name, r['source'])
                if len(c['source']) > 255:
                    c['source'] = 'as %s (identical type)' % from_name
                c.pop('origin', None)   # said anew from the source
                new.append(c)
            copied.append((name, from_name, t, len(hand[t][src])))
        out[t] = new
    return out['ratings'], out['shortdata'], copied, sorted(set(refused))


# ------------------------------------------------------------ substitute rules

US_NAME = re.compile(r'^(\d+)([A-Z]+\d+)([A-Z]*)$')
EU_NAME = re.compile(r'^([EPUXH])([ABCDEFHKLMNPQWXYZ]{1,4}\d{1,4})([A-Z]*)$')
VERSION_SUFFIX = re.compile(r'^[A-Z]$')

RULES = {
    'R1': ('identical', 'same basing, heater and tester settings'),
    'R2': ('ratings', 'same basing and heater, other tester settings'),
    'R3': ('heater', 'same type number and basing, another heater'),
    'R4': ('heater', 'same basing and tester settings, another heater'),
}


def heater_family(name):
    """The part of a type number that names the electrode system, with the
    heater part removed: 6SN7GT and 12SN7GT -> ('us', 'SN7GT'), ECC83 and
    PCC83 -> ('eu', 'CC83'); None for other names."""
    m = US_NAME.match(name)
    if m:
        return ('us', m.group(2) + m.group(3))
    m = EU_NAME.match(name)
    if m:
        return ('eu', m.group(2) + m.group(3))
    return None


def version_of(a, b):
    """True when one name is the other with a version letter added
    (12BR7/12BR7A): such versions differ in ratings (warm-up time, ...)."""
    for x, y in ((a, b), (b, a)):
        if y.startswith(x) and VERSION_SUFFIX.match(y[len(x):]):
            return True
    return False


def same_heater(x, y):
    """Heater keys (tuples of voltage texts) that name the same heater: the
    tester's table writes some heaters rounded (12.5 V for 12.6 V), so
    voltages within 2.5 % (or 0.05 V) are the same."""
    def close(a, b):
        try:
            a, b = float(a), float(b)
        except ValueError:
            return a == b
        return abs(a - b) <= max(0.05, 0.025 * max(a, b)) + 1e-9
    return (all(any(close(a, b) for b in y) for a in x)
            and all(any(close(a, b) for a in x) for b in y))


def candidates(tester):
    """tester: {name: (basing, heater key, settings key)} for names with a
    basing, a tester heater and at least one test point. Returns
    {rule: [(a, b)]} with a < b (folded order)."""
    out = {r: [] for r in RULES}
    by_basing = collections.defaultdict(list)
    by_family = collections.defaultdict(list)
    for name, (basing, heater, settings) in tester.items():
        by_basing[basing].append(name)
        fam = heater_family(name)
        if fam:
            by_family[(fam, basing)].append(name)
    order = lambda n: (fold(n), n)  # noqa: E731
    for group in by_basing.values():
        for a, b in itertools.combinations(sorted(group, key=order), 2):
            heater = same_heater(tester[a][1], tester[b][1])
            settings = tester[a][2] == tester[b][2]
            if heater and settings and not version_of(a, b):
                out['R1'].append((a, b))
            elif heater and not settings:
                out['R2'].append((a, b))
            elif settings and not heater:
                out['R4'].append((a, b))
    for group in by_family.values():
        for a, b in itertools.combinations(sorted(group, key=order), 2):
            if not same_heater(tester[a][1], tester[b][1]):
                out['R3'].append((a, b))
    for r in out:
        out[r].sort(key=lambda p: (order(p[0]), order(p[1])))
    return out


class Truth:
    """The hand-checked pairs and what they say about two names.

    Names joined by identical pairs are one type. Names joined by identical
    and heater pairs are one electrode system (heater variants of each
    other). The kind the truth gives a pair is, in this order: identical
    when one type; the kinds listed between the two types; heater when one
    electrode system. Rated versions are not chained: two versions of one
    type may be identical to each other (ECC88 and 6DJ8, both rated
    otherwise than E88CC). Two names the truth does not join
    are known to be different types only when their hand-keyed data say so
    (facts()): another published amplification factor or anode dissipation
    (more than 10 % apart), another hand-keyed basing, or, for identical and
    ratings, another heater voltage.
    """

    def __init__(self, pairs, facts=None):
        self.names = set()
        self.ident, self.heat = UnionFind(), UnionFind()
        for a, b, kind in pairs:
            a, b = fold(a), fold(b)
            self.names |= {a, b}
            for uf in (self.ident, self.heat):
                uf.find(a)
                uf.find(b)
            if kind == 'identical':
                self.ident.union(a, b)
                self.heat.union(a, b)
            elif kind == 'heater':
                self.heat.union(a, b)
        self.direct = collections.defaultdict(set)
        for a, b, kind in pairs:
            ka, kb = self.ident.find(fold(a)), self.ident.find(fold(b))
            self.direct[frozenset((ka, kb))].add(kind)
        self.facts = facts or {}

    def kinds(self, a, b):
        """Kinds the truth gives the pair, 'different', or None (not judged)."""
        a, b = fold(a), fold(b)
        if a not in self.names or b not in self.names:
            return None
        if self.ident.find(a) == self.ident.find(b):
            return {'identical'}
        direct = self.direct.get(frozenset((self.ident.find(a), self.ident.find(b))))
        if direct:
            return set(direct)
        if self.heat.find(a) == self.heat.find(b):
            return {'heater'}
        return None

    def different(self, a, b, kind):
        fa, fb = self.facts.get(fold(a)), self.facts.get(fold(b))
        if not fa or not fb:
            return False
        for key in ('mu', 'PaMax'):
            x, y = fa.get(key), fb.get(key)
            if x and y and abs(x - y) > 0.1 * max(x, y):
                return True
        if fa.get('basing') and fb.get('basing') and fa['basing'] != fb['basing']:
            return True
        if kind in ('identical', 'ratings') and fa.get('Vh') and fb.get('Vh') \
                and not (fa['Vh'] & fb['Vh']):
            return True
        return False

    def judge(self, a, b, kind):
        """True (hit), False (miss) or None (the truth cannot tell)."""
        if fold(a) not in self.names or fold(b) not in self.names:
            return None
        k = self.kinds(a, b)
        if k is not None:
            return kind in k
        if self.different(a, b, kind):
            return False
        return None


def hand_facts(ratings, shorts, tube_basing):
    """{folded name: {'mu', 'PaMax', 'Vh' (set), 'basing'}} from the
    hand-keyed rows: what tells two types apart."""
    facts = collections.defaultdict(dict)
    for r in ratings:
        if not is_hand(r):
            continue
        f = facts[fold(r['designator'])]
        if r.get('Vh'):
            f.setdefault('Vh', set()).add(float(r['Vh']) if _num(r['Vh']) else r['Vh'])
        if r.get('PaMax') and _num(r['PaMax']) and 'PaMax' not in f:
            f['PaMax'] = float(r['PaMax'])
    for r in shorts:
        if not is_hand(r):
            continue
        m = MU_NOTE.search(r.get('Notes', ''))
        if m:
            facts[fold(r['designator'])].setdefault('mu', float(m.group(1)))
    for name, basing in tube_basing.items():
        if basing and name in facts:
            facts[name]['basing'] = basing
    return dict(facts)


def _num(t):
    return ti.number_text(t) is not None


def implied(pairs):
    """Pairs the hand-checked pairs imply but do not list. Identical is an
    equivalence: names joined by a chain of identical pairs are one type and
    identical to each other. A pair of another kind listed between two
    names holds for every name of each of the two types (6DJ8 is identical
    to ECC88 and E88CC rated otherwise than ECC88: 6DJ8 / E88CC is a ratings
    pair). Nothing else is composed: two rated versions of one type may
    well be identical to each other, and two heater variants of one type
    may share a heater. A pair for which the listed pairs give more than one
    kind is left out. Returns [(a, b, kind, why)] in a stable order."""
    ident = UnionFind()
    spelling = {}
    for a, b, kind in pairs:
        spelling.setdefault(fold(a), a)
        spelling.setdefault(fold(b), b)
        ident.find(fold(a))
        ident.find(fold(b))
        if kind == 'identical':
            ident.union(fold(a), fold(b))
    members = collections.defaultdict(list)
    for n in sorted(spelling):
        members[ident.find(n)].append(n)
    have = {ti.pair_key({'tube': a, 'substitute': b}) for a, b, _ in pairs}
    found = collections.defaultdict(dict)    # pair key -> {kind: why}
    for group in members.values():
        for a, b in itertools.combinations(group, 2):
            found[(a, b)]['identical'] = 'one type through identical pairs'
    for a, b, kind in sorted(pairs, key=lambda p: (fold(p[0]), fold(p[1]), p[2])):
        if kind == 'identical':
            continue
        for x in members[ident.find(fold(a))]:
            for y in members[ident.find(fold(b))]:
                k = tuple(sorted((x, y)))
                found[k].setdefault(kind, '%s / %s (%s) and identical types' % (a, b, kind))
    out = []
    for (a, b), kinds in found.items():
        if a == b or ti.pair_key({'tube': a, 'substitute': b}) in have or len(kinds) != 1:
            continue
        kind, why = next(iter(kinds.items()))
        out.append((spelling[a], spelling[b], kind, 'implied by hand-checked pairs: ' + why))
    out.sort(key=lambda p: (fold(p[0]), fold(p[1])))
    return out


def measure_implied(pairs):
    """Leave-one-out: each hand-checked pair in turn is taken away and the
    others asked what they imply for its two names (for information: the
    implied pairs are deductions, not guesses)."""
    unique = {}
    for a, b, k in pairs:
        unique.setdefault(ti.pair_key({'tube': a, 'substitute': b}), (a, b, k))
    hits, misses, unjudged, missed = 0, 0, 0, []
    items = sorted(unique.items())
    for key, (a, b, k) in items:
        rest = [p for q, p in items if q != key]
        # Only the pairs touching the two types matter.
        got = {ti.pair_key({'tube': x, 'substitute': y}): kind
               for x, y, kind, _ in implied(rest)}.get(key)
        if got is None:
            unjudged += 1
        elif got == k:
            hits += 1
        else:
            misses += 1
            missed.append((a, b, '%s, implied %s' % (k, got)))
    judged = hits + misses
    return {'candidates': len(items), 'hits': hits, 'misses': misses, 'unjudged': unjudged,
            'precision': hits / judged if judged else None, 'missed': missed, 'accepted': True}


def measure(cands, truth):
    """{rule: {'candidates', 'hits', 'misses', 'unjudged', 'precision',
    'missed': [(a, b, truth kinds)]}}."""
    out = {}
    for rule, pairs in cands.items():
        kind = RULES[rule][0]
        hits, misses, unjudged, missed = 0, 0, 0, []
        for a, b in pairs:
            j = truth.judge(a, b, kind)
            if j is None:
                unjudged += 1
            elif j:
                hits += 1
            else:
                misses += 1
                k = truth.kinds(a, b)
                missed.append((a, b, '/'.join(sorted(k)) if k else 'different types'))
        judged = hits + misses
        out[rule] = {'candidates': len(pairs), 'hits': hits, 'misses': misses,
                     'unjudged': unjudged, 'precision': hits / judged if judged else None,
                     'missed': missed,
                     'accepted': judged >= MIN_JUDGED and hits >= MIN_PRECISION * judged}
    return out


def derive_pairs(cands, measured, truth, existing, spelling=None):
    """Pairs of the accepted rules that no hand-checked or imported pair
    covers and that the truth does not contradict; then each such pair
    carried to the names the hand-checked pairs make identical to its two
    names (as implied() does for hand-checked pairs). existing: set of pair
    keys already present; spelling: {folded name: designator}."""
    spelling = spelling or {}
    members = collections.defaultdict(list)
    for n in sorted(truth.names):
        members[truth.ident.find(n)].append(n)
    out, seen = [], set(existing)

    def add(a, b, kind, source):
        key = ti.pair_key({'tube': a, 'substitute': b})
        if key in seen or fold(a) == fold(b):
            return
        k = truth.kinds(a, b)
        if (k is not None and kind not in k) or truth.different(a, b, kind):
            return
        seen.add(key)
        out.append({'tube': a, 'substitute': b, 'kind': kind, 'source': source})

    taken = []
    for rule in sorted(cands):
        if not measured[rule]['accepted']:
            continue
        kind, what = RULES[rule]
        for a, b in cands[rule]:
            n = len(out)
            add(a, b, kind, 'derived: %s (rule %s)' % (what, rule))
            if len(out) > n:
                taken.append((a, b, kind, rule))
    def names_of(a):
        """The name and every name the truth makes identical to it."""
        spelt = dict(spelling)
        spelt[fold(a)] = a
        group = members.get(truth.ident.find(fold(a)), []) if fold(a) in truth.names else []
        return [spelt.get(n, n) for n in group] or [a]

    for a, b, kind, rule in taken:
        for x in names_of(a):
            for y in names_of(b):
                if {fold(x), fold(y)} == {fold(a), fold(b)}:
                    continue
                p, q = sorted((x, y), key=lambda n: (fold(n), n))
                add(p, q, kind, 'derived: rule %s pair %s / %s, carried to identical types'
                    % (rule, a, b))
    return out


# ------------------------------------------------------------ heater variants

HEATER_FIGURES = {
    'ratings': ('VaMax', 'Vg2Max', 'PaMax', 'Pg2Max', 'IkMax', 'Cgk', 'Cak', 'Cga'),
    'shortdata': ('Vg2', 'Vg1', 'Ia', 'Ig2', 'Ra', 'S'),
}
# What a heater variant never takes from the other name: its heater.
HEATER_ONLY = ('Vh', 'Ih', 'VhkMax')


def own_rows(rows):
    """{folded name: rows} of hand rows that are not copies of another name."""
    out = collections.defaultdict(list)
    for r in rows:
        if is_hand(r) and not r.get('source', '').startswith('as '):
            out[fold(r['designator'])].append(r)
    return out


def _class_code(c):
    return fold((c or '').split(' ')[0])


def _points_match(a, b):
    return _class_code(a.get('Class')) == _class_code(b.get('Class')) and \
        a.get('Va') and b.get('Va') and same_number(a['Va'], b['Va'])


def heater_agreement(ratings, shorts, subs):
    """How often the two names of a heater pair that both have own
    hand-keyed rows give the same figure (equal as numbers); published rows
    are not counted. Returns
    {'pairs', 'figures', 'agree', 'within10', 'differ': [(a, b, figure, x, y)]}."""
    keyed = lambda rows: [r for r in rows if not r.get('source', '').startswith('published:')]  # noqa: E731
    own = {'ratings': own_rows(keyed(ratings)), 'shortdata': own_rows(keyed(shorts))}
    m = {'pairs': 0, 'figures': 0, 'agree': 0, 'within10': 0, 'differ': []}
    seen = set()
    for s in subs:
        if s['kind'] != 'heater':
            continue
        a, b = sorted((fold(s['tube']), fold(s['substitute'])))
        if (a, b) in seen:
            continue
        seen.add((a, b))
        counted = False
        for t, figures in HEATER_FIGURES.items():
            ra, rb = own[t].get(a, []), own[t].get(b, [])
            if not ra or not rb:
                continue
            if t == 'ratings':
                couples = [(ra[0], rb[0])]
            else:
                couples = [(x, y) for x in ra for y in rb if _points_match(x, y)]
            for x, y in couples:
                for f in figures:
                    if not x.get(f) or not y.get(f):
                        continue
                    counted = True
                    m['figures'] += 1
                    if same_number(x[f], y[f]):
                        m['agree'] += 1
                    else:
                        m['differ'].append((x['designator'], y['designator'], f, x[f], y[f]))
                    try:
                        p, q = float(x[f]), float(y[f])
                        if abs(p - q) <= 0.1 * max(abs(p), abs(q)):
                            m['within10'] += 1
                    except ValueError:
                        pass
        m['pairs'] += counted
    return m


def heater_copies(ratings, shorts, subs, spelling):
    """A name of a heater pair without own or copied hand rows in a table
    gets the other name's own rows there, without its heater. Returns
    (ratings, shorts, copied [(name, from, table, n)])."""
    tables = {'ratings': ratings, 'shortdata': shorts}
    partners = pair_links(subs, 'heater')
    copied, out = [], {}
    for t, rows in tables.items():
        has_hand = {fold(r['designator']) for r in rows if is_hand(r)}
        own = own_rows(rows)
        new = list(rows)
        for m in sorted(partners):
            if m in has_hand:
                continue
            srcs = sorted(p for p in partners[m] if p in own)
            if not srcs:
                continue
            src = srcs[0]
            name, from_name = spelling.get(m, m), own[src][0]['designator']
            n = 0
            for r in own[src]:
                c = {k: v for k, v in r.items() if k not in HEATER_ONLY}
                if not any(c.get(f) for f in HEATER_FIGURES[t]):
                    continue
                c['designator'] = name
                why = 'as %s (same electrodes, other heater)' % from_name
                c['source'] = '%s: %s' % (why, r['source'])
                if len(c['source']) > 255:
                    c['source'] = why
                c.pop('origin', None)   # said anew from the source
                new.append(c)
                n += 1
            if n:
                copied.append((name, from_name, t, n))
        out[t] = new
    return out['ratings'], out['shortdata'], copied


CAPACITANCE_HEADINGS = ('Cgk', 'Cak', 'Cga')


def share_capacitances(ratings, subs, spelling):
    """A name whose rows give no capacitance gets those of a type it is
    identical to (a direct identical pair; names of one type are all paired
    by the implied pairs), each source row in a row of its own with the
    capacitances and its section only. Returns (ratings, copied)."""
    caps = collections.defaultdict(list)
    for r in ratings:
        if any(r.get(h) for h in CAPACITANCE_HEADINGS):
            caps[fold(r['designator'])].append(r)
    partners = pair_links(subs, 'identical', derived=False)
    out, copied = list(ratings), []
    for m in sorted(partners):
        if m in caps:
            continue
        srcs = sorted(p for p in partners[m] if p in caps
                      and not all(r['source'].startswith('as ') for r in caps[p]))
        if not srcs:
            continue
        src = srcs[0]
        rows = [r for r in caps[src] if not r['source'].startswith('as ')]
        from_name = rows[0]['designator']
        for r in rows:
            why = 'as %s (identical type)' % from_name
            c = {h: r.get(h, '') for h in CAPACITANCE_HEADINGS}
            section = ti.section_of_row(r)
            c.update(designator=spelling.get(m, m), Notes=section,
                     source=('%s: %s' % (why, r['source']))[:255])
            out.append(c)
        copied.append((spelling.get(m, m), from_name, 'capacitance', len(rows)))
    return out, copied
