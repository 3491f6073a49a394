#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Physical checks of the hand-keyed rows of the generated tables.

Run from the repository root after import_all.py:

    python3 tools/import/audit.py            # write data/AUDIT.md
    python3 tools/import/audit.py --check    # CI: fail on a failed check or a stale AUDIT.md
    python3 tools/import/audit.py --counts   # coverage counts only

Checks (on rows whose source is not an import, i.e. curated, double-keyed
or copied from an identical type; the tester's own rows are checked by the
importer's cross-check):

  heater      a hand-keyed heater of a tube the tester lists is one of the
              tester's heater voltages for that name
  mu          Ra x S / 1000 within 10 % of the published amplification
              factor ("mu N" in Notes)
  anode       class A operating point: Va x Ia / 1000 <= PaMax x 1.05
              (push-pull rows are for two tubes)
  screen      class A operating point: Vg2 x Ig2 / 1000 <= Pg2Max x 1.05
  identical   the two names of an identical pair have the same pinout
              (sections aside) and share a heater voltage
  pairs       no pair of another kind joins two names that chains of
              identical pairs make one type
  range       limits and capacitances inside sane ranges, some per tube class
              (the family in curated/common.csv, else the tester's class)

A failure is excused only by a line check,designator,reason in
data/audit_exceptions.csv (designator "A/B" for a pair); an exception that
no longer matches a failure is itself a failure, so the file stays true.
"""
import argparse
import collections
import csv
import os
import re
import sys

import tubeimport as ti

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, '..', '..', 'data'))

MU_NOTE = re.compile(r'\bmu\s+(\d+(?:\.\d+)?)', re.IGNORECASE)
PUSH_PULL = re.compile(r'push.?pull|\bp\.?p\.?(?![a-z])|(two|2) (tubes|valves)', re.IGNORECASE)
CHECKS = ('heater', 'mu', 'anode', 'screen', 'identical', 'pairs', 'range')
EXCEPTION_COLUMNS = ['check', 'designator', 'reason']

# Sane ranges of a rating (units of the tables: V, A for Ih, W, mA, pF).
RANGES = {
    'Vh': (0.5, 130), 'Ih': (0.005, 20), 'VaMax': (1, 30000), 'Vg2Max': (1, 3000),
    'VhkMax': (1, 1000), 'PaMax': (0.01, 1500), 'Pg2Max': (0.005, 100),
    'IkMax': (0.1, 5000), 'Cgk': (0.1, 100), 'Cak': (0.01, 100), 'Cga': (0.001, 50),
}
SHORT_RANGES = {'S': (0.01, 100), 'Ra': (100, 20e6), 'Ia': (0, 5000), 'Va': (0, 30000)}
# Tester class -> group; ranges that depend on the group.
TRIODE_CLASSES = {'Triode', 'Double triode', 'Triple triode'}
SCREEN_CLASSES = {'Pentode', 'Double pentode', 'Heptode', 'Octode'}
DIODE_CLASSES = {'Diode', 'Double diode', 'Rectifier'}
# Families of the list of common types (curated/common.csv), which wins over
# the tester's class: the tester files some types by how it tests them (the
# 42 as a triode).
FAMILY_CLASSES = {
    'triode': 'Triode', 'power triode': 'Triode', 'double triode': 'Double triode',
    'pentode': 'Pentode', 'power pentode': 'Pentode', 'battery pentode': 'Pentode',
    'beam tetrode': 'Pentode', 'tetrode': 'Pentode', 'line output': 'Pentode',
    'rectifier': 'Rectifier', 'damper': 'Rectifier', 'diode': 'Diode',
    'regulator': 'Regulator',
}


def read(path):
    with open(path, newline='', encoding='utf-8') as f:
        return list(csv.DictReader(f))


def is_hand(r):
    return not r.get('source', '').startswith('import:')


def fmt(x):
    return ('%.3f' % x).rstrip('0').rstrip('.')


def unsectioned(f):
    if f.endswith(')') and ' (' in f:
        f = f[:f.rindex(' (')]
    return {'Filament': 'Heater', 'Filament centre tap': 'Heater centre tap'}.get(f, f)


class Data:
    def __init__(self, folder):
        t = lambda n: read(os.path.join(folder, n))  # noqa: E731
        self.tubes = t('tubes.csv')
        self.basings = {ti.fold(r['basing']): r for r in t('basings.csv')}
        self.ratings = t('ratings.csv')
        self.shorts = t('shortdata.csv')
        self.subs = t('substitutes.csv')
        info = os.path.join(folder, 'testerinfo.csv')
        self.tester_vh = collections.defaultdict(set)
        self.tester_class = {}
        for r in (read(info) if os.path.exists(info) else []):
            self.tester_vh[ti.fold(r['designator'])].add(r['Vh'])
            self.tester_class[ti.fold(r['designator'])] = r['class']
        self.basing_of = {ti.fold(r['designator']): r['basing'] for r in self.tubes}
        common = os.path.join(folder, 'curated', 'common.csv')
        for r in (read(common) if os.path.exists(common) else []):
            cls = FAMILY_CLASSES.get(r.get('family', '').strip().lower())
            if cls:
                self.tester_class[ti.fold(r['designator'])] = cls
            else:
                self.tester_class.pop(ti.fold(r['designator']), None)


def same_heater(a, b):
    """The tester's table writes some heaters rounded (12.5 V for 12.6 V,
    0.6 V for 0.625 V): within 2.5 % or 0.05 V is the same heater."""
    a, b = ti.number(a), ti.number(b)
    return a is not None and b is not None and abs(a - b) <= max(0.05, 0.025 * max(a, b)) + 1e-9


def check_heater(d):
    out, n = [], 0
    hand = collections.defaultdict(list)
    for r in d.ratings:
        if is_hand(r) and r['Vh']:
            hand[r['designator']].append(r['Vh'])
    for name, vhs in sorted(hand.items()):
        tvh = d.tester_vh.get(ti.fold(name))
        if not tvh:
            continue
        n += 1
        if not any(same_heater(a, b) for a in vhs for b in tvh):
            out.append((name, 'heater %s V in the hand-keyed rows, %s V in the tester table'
                        % (' / '.join(vhs), ' / '.join(sorted(tvh)))))
    return n, out


def check_mu(d):
    out, n = [], 0
    for r in d.shorts:
        m = MU_NOTE.search(r['Notes'])
        ra, s = ti.number(r['Ra']), ti.number(r['S'])
        if not is_hand(r) or not m or ra is None or s is None:
            continue
        n += 1
        mu, calc = float(m.group(1)), ra * s / 1000
        if abs(calc - mu) > 0.1 * mu:
            out.append((r['designator'], 'Va %s: Ra x S / 1000 = %s, published mu %s'
                        % (r['Va'], fmt(calc), m.group(1))))
    return n, out


def max_rating(d, heading):
    best = {}
    for r in d.ratings:
        v = ti.number(r[heading])
        if is_hand(r) and v is not None:
            k = ti.fold(r['designator'])
            best[k] = max(best.get(k, v), v)
    return best


def check_dissipation(d, volts, amps, limit_heading):
    limits = max_rating(d, limit_heading)
    out, n = [], 0
    for r in d.shorts:
        cls = r['Class'].strip().upper()
        if not is_hand(r) or not cls.startswith('A') or cls.startswith('AB'):
            continue
        v, i, lim = ti.number(r[volts]), ti.number(r[amps]), limits.get(ti.fold(r['designator']))
        if v is None or i is None or lim is None:
            continue
        n += 1
        tubes = 2 if PUSH_PULL.search(r['Class'] + ' ' + r['Notes']) else 1
        p = v * i / 1000 / tubes
        if p > lim * 1.05:
            out.append((r['designator'], '%s %s V x %s %s mA%s = %s W, %s %s W'
                        % (volts, r[volts], amps, r[amps], ' / 2 tubes' if tubes == 2 else '',
                           fmt(p), limit_heading, fmt(lim))))
    return n, out


def heaters_of(d, name):
    """The tester's heaters and the hand-keyed ones (a centre-tapped heater
    has two)."""
    vh = {v for v in d.tester_vh.get(ti.fold(name), ())}
    vh |= {r['Vh'] for r in d.ratings
           if ti.fold(r['designator']) == ti.fold(name) and is_hand(r) and ti.number(r['Vh']) is not None}
    return vh


def pinout(d, name):
    b = d.basings.get(ti.fold(d.basing_of.get(ti.fold(name), '')))
    if not b:
        return None
    return (b['base'],) + tuple(unsectioned(b.get(p, '')) for p in
                                ['TC1', 'TC2'] + [str(i) for i in range(1, 13)])


# What the tester cannot tell apart: it ties suppressor grids, beam plates
# and shields to the cathode, and one row may see a tapped heater as plain.
TIED_TO_CATHODE = {'Cathode', 'Grid 3', 'Beam plates', 'Internal shield', 'Cathode and grid 3'}


def same_function(x, y):
    return x == y or {x, y} <= TIED_TO_CATHODE or {x, y} == {'Heater', 'Heater centre tap'}


def pinout_difference(pa, pb):
    """Positions where two pinouts differ beyond what the tester can tell."""
    if pa[0] != pb[0]:
        return 'base %s and %s' % (pa[0], pb[0])
    pos = ['TC1', 'TC2'] + [str(i) for i in range(1, 13)]
    diff = ['%s %s/%s' % (p, x or '-', y or '-')
            for p, x, y in zip(pos, pa[1:], pb[1:]) if not same_function(x, y)]
    return ', '.join(diff)


def check_identical(d):
    out, n = [], 0
    for r in d.subs:
        if r['kind'] != 'identical':
            continue
        a, b = r['tube'], r['substitute']
        n += 1
        pa, pb = pinout(d, a), pinout(d, b)
        diff = pa and pb and pinout_difference(pa, pb)
        if diff:
            out.append(('%s/%s' % (a, b), 'pinouts differ (%s, %s: %s)'
                        % (d.basing_of[ti.fold(a)], d.basing_of[ti.fold(b)], diff)))
        ha, hb = heaters_of(d, a), heaters_of(d, b)
        if ha and hb and not any(same_heater(x, y) for x in ha for y in hb):
            out.append(('%s/%s' % (a, b), 'heaters differ (%s V, %s V)' % (
                ' / '.join(sorted(ha, key=ti.number)), ' / '.join(sorted(hb, key=ti.number)))))
    return n, out


def check_pairs(d):
    """A pair of another kind between two names that chains of identical
    pairs make one type: the substitute lists contradict each other."""
    links = collections.defaultdict(set)
    for r in d.subs:
        if r['kind'] == 'identical':
            links[ti.fold(r['tube'])].add(ti.fold(r['substitute']))
            links[ti.fold(r['substitute'])].add(ti.fold(r['tube']))
    spelt = {}
    for r in d.subs:
        spelt.setdefault(ti.fold(r['tube']), r['tube'])
        spelt.setdefault(ti.fold(r['substitute']), r['substitute'])

    def chain(a, b):
        prev, todo = {a: None}, [a]
        while todo:
            nxt = []
            for n in todo:
                for m in sorted(links[n]):
                    if m not in prev:
                        prev[m] = n
                        nxt.append(m)
            todo = nxt
        if b not in prev:
            return None
        path = [b]
        while prev[path[-1]] is not None:
            path.append(prev[path[-1]])
        return ' = '.join(spelt[n] for n in reversed(path))

    out, n = [], 0
    for r in d.subs:
        if r['kind'] == 'identical':
            continue
        n += 1
        path = chain(ti.fold(r['tube']), ti.fold(r['substitute']))
        if path:
            out.append(('%s/%s' % (r['tube'], r['substitute']), 'listed as %s, but identical '
                        'pairs make them one type: %s' % (r['kind'], path)))
    return n, out


def check_range(d):
    out, n = [], 0
    for r in d.ratings:
        if not is_hand(r):
            continue
        n += 1
        cls = d.tester_class.get(ti.fold(r['designator']), '')
        for h, (lo, hi) in RANGES.items():
            v = ti.number(r.get(h, ''))
            if r.get(h, '') and v is None:
                out.append((r['designator'], '%s %r is not a number' % (h, r[h])))
            elif v is not None and not lo <= v <= hi:
                out.append((r['designator'], '%s %s outside %s to %s' % (h, r[h], fmt(lo), fmt(hi))))
        if cls in TRIODE_CLASSES:
            for h in ('Vg2Max', 'Pg2Max'):
                if r[h]:
                    out.append((r['designator'], '%s given for a %s' % (h, cls.lower())))
            if ti.number(r['Cga']) is not None and ti.number(r['Cga']) < 0.1:
                out.append((r['designator'], 'Cga %s pF is a screen-grid value, not a %s\'s'
                            % (r['Cga'], cls.lower())))
        if cls in SCREEN_CLASSES and ti.number(r['Cga']) is not None and ti.number(r['Cga']) > 2:
            out.append((r['designator'], 'Cga %s pF is a triode value, not a %s\'s'
                        % (r['Cga'], cls.lower())))
        if cls == 'Regulator' and r['Vh']:
            out.append((r['designator'], 'heater %s V given for a cold-cathode regulator' % r['Vh']))
        if cls in DIODE_CLASSES:
            for h in ('Cgk', 'Cga', 'Vg2Max', 'Pg2Max'):
                if r[h]:
                    out.append((r['designator'], '%s given for a %s (no grid)' % (h, cls.lower())))
    for r in d.shorts:
        if not is_hand(r):
            continue
        n += 1
        for h, (lo, hi) in SHORT_RANGES.items():
            v = ti.number(r.get(h, ''))
            if r.get(h, '') and v is None:
                out.append((r['designator'], '%s %r is not a number' % (h, r[h])))
            elif v is not None and not lo <= v <= hi:
                out.append((r['designator'], 'operating point %s %s outside %s to %s'
                            % (h, r[h], fmt(lo), fmt(hi))))
    return n, out


def run_checks(d):
    return {
        'heater': check_heater(d),
        'mu': check_mu(d),
        'anode': check_dissipation(d, 'Va', 'Ia', 'PaMax'),
        'screen': check_dissipation(d, 'Vg2', 'Ig2', 'Pg2Max'),
        'identical': check_identical(d),
        'pairs': check_pairs(d),
        'range': check_range(d),
    }


def exception_key(check, name):
    """A pair is excused in either order."""
    name = ti.fold(name)
    if '/' in name:
        name = '/'.join(sorted(name.split('/', 1)))
    return (check, name)


def read_exceptions(path):
    """{(check, folded designator): reason}, and problems with the file."""
    if not os.path.exists(path):
        return {}, []
    rows, problems, out = read(path), [], {}
    for line, r in enumerate(rows, start=2):
        if r.get('check') not in CHECKS:
            problems.append('audit_exceptions.csv line %d: unknown check %r' % (line, r.get('check')))
        elif not (r.get('reason') or '').strip():
            problems.append('audit_exceptions.csv line %d: no reason given' % line)
        else:
            out[exception_key(r['check'], r['designator'])] = r['reason'].strip()
    return out, problems


def counts(d):
    lim = {ti.fold(r['designator']) for r in d.ratings if r['VaMax'] or r['PaMax']}
    ras = {ti.fold(r['designator']) for r in d.shorts if r['Ra'] and r['S']}
    cap = {ti.fold(r['designator']) for r in d.ratings if r['Cgk'] or r['Cak'] or r['Cga']}
    return [('designators with limiting values (VaMax or PaMax)', len(lim)),
            ('designators with an operating point giving both Ra and S', len(ras)),
            ('designators with a capacitance (Cgk, Cak or Cga)', len(cap)),
            ('substitute pairs', len(d.subs))]


def origin_of(r):
    """The origin a row is counted under in the coverage table."""
    s = r.get('source', '')
    if s.startswith('import:'):
        return 'tester table or symbol library'
    if s.startswith('published: '):
        return 'published: ' + s[len('published: '):].split(' ')[0]
    if s.startswith('as ') and '(same electrodes, other heater)' in s.split(':')[0]:
        return 'copied to heater variants'
    if s.startswith('as ') and '(identical type)' in s.split(':')[0]:
        return 'copied to identical types'
    if 'keyed twice' in s:
        return 'keyed twice'
    return 'keyed once'


def origin_counts(d):
    """Per origin: designators whose ratings or short-data rows come from it."""
    names = collections.defaultdict(set)
    for r in d.ratings + d.shorts:
        names[origin_of(r)].add(ti.fold(r['designator']))
    return [('designators with rows of origin: %s' % o, len(names[o])) for o in sorted(names)]


def report(d, results, exceptions, problems):
    failed, excused, stale = {}, {}, []
    used = set()
    for check, (_, fails) in results.items():
        for name, msg in fails:
            key = exception_key(check, name)
            if key in exceptions:
                used.add(key)
                excused.setdefault(check, []).append((name, msg, exceptions[key]))
            else:
                failed.setdefault(check, []).append((name, msg))
    for key in sorted(set(exceptions) - used):
        stale.append('exception %s %s matches no failure; remove it' % key)
    out = ['# Data audit', '',
           'Generated by `tools/import/audit.py` from the tables in this folder; do not',
           'edit. Hand-keyed rows (curated, double-keyed and copied from identical types)',
           'are checked; a failure is fixed in the rows or excused with a reason in',
           '`audit_exceptions.csv`.', '',
           '## Coverage', '', '| count | value |', '|---|---|']
    out += ['| %s | %d |' % c for c in counts(d)]
    out += ['| %s | %d |' % c for c in origin_counts(d)]
    out += ['', '## Checks', '', '| check | checked | failed | excused |', '|---|---|---|---|']
    for check in CHECKS:
        n, _ = results[check]
        out.append('| %s | %d | %d | %d |' % (check, n, len(failed.get(check, [])),
                                              len(excused.get(check, []))))
    out += ['', 'The checks: %s' % '; '.join([
        'heater: the hand-keyed heater is one of the tester\'s heaters for the name',
        'mu: Ra x S / 1000 within 10 % of the published mu',
        'anode: class A Va x Ia / 1000 <= PaMax x 1.05, per tube for push-pull',
        'screen: the same with Vg2, Ig2 and Pg2Max',
        'identical: an identical pair has one pinout (sections aside) and a common heater',
        'pairs: no pair of another kind joins two names that identical pairs make one type',
        'range: limits, capacitances and operating figures inside sane ranges, '
        'some per tube class'])]
    out += ['', '## Failures', '']
    if not any(failed.values()) and not stale and not problems:
        out.append('None.')
    for check in CHECKS:
        for name, msg in failed.get(check, []):
            out.append('- %s, %s: %s' % (check, name, msg))
    out += ['- ' + s for s in stale + problems]
    out += ['', '## Excused', '']
    if not any(excused.values()):
        out.append('None.')
    for check in CHECKS:
        for name, msg, why in excused.get(check, []):
            out.append('- %s, %s: %s. Excused: %s' % (check, name, msg, why))
    n_fail = sum(len(v) for v in failed.values()) + len(stale) + len(problems)
    return '\n'.join(out) + '\n', n_fail


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--data', default=DATA)
    mode = ap.add_mutually_exclusive_group()
    mode.add_argument('--check', action='store_true',
                      help='write nothing; fail when a check fails or AUDIT.md is not up to date')
    mode.add_argument('--counts', action='store_true', help='print the coverage counts only')
    args = ap.parse_args(argv)
    d = Data(args.data)
    if args.counts:
        for what, n in counts(d):
            print('%6d  %s' % (n, what))
        return 0
    exceptions, problems = read_exceptions(os.path.join(args.data, 'audit_exceptions.csv'))
    text, n_fail = report(d, run_checks(d), exceptions, problems)
    path = os.path.join(args.data, 'AUDIT.md')
    if args.check:
        rc = 0
        if n_fail:
            print('%d audit failures (see the Failures section below)' % n_fail)
            rc = 1
        old = ''
        if os.path.exists(path):
            with open(path, encoding='ascii') as f:
                old = f.read()
        if old != text:
            print('data/AUDIT.md is not what audit.py writes now: run '
                  'python3 tools/import/audit.py and commit it')
            rc = 1
        if rc:
            print(text)
        return rc
    with open(path, 'w', encoding='ascii', newline='') as f:
        f.write(text)
    print('%d audit failures; wrote %s' % (n_fail, path))
    return 0


if __name__ == '__main__':
    sys.exit(main())
