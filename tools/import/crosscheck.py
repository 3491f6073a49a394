# SPDX-License-Identifier: GPL-3.0-or-later
"""The import report, data/CROSSCHECK.md: pinouts compared between sources,
overrides applied or stale, and every problem met in the source rows."""
import tables

# Functions reduced to what every source can tell apart.
COARSE = {
    'Anode': 'a', 'Diode anode': 'd', 'Grid 1': 'g1', 'Grid 1 on shell': 'g1',
    'Grid 2': 'g2', 'Grids 2 and 4': 'g2', 'Grid 3': 'g3', 'Beam plates': 'g3',
    'Cathode': 'k', 'Cathode and grid 3': 'k', 'Heater': 'h', 'Heater and grid 3': 'h',
    'Heater centre tap': 'hct', 'Internal shield': 'is', 'Internal connection': 'ic',
    'Target': 'tgt', 'Deflector': 'dfl', '': '-',
}


def coarse(pins, pos):
    return COARSE.get(pins.get(pos, ''), pins.get(pos, ''))


def explain(d, pos, vals, final, overrides_by, known, curated):
    o = overrides_by.get((d, pos))
    if o is not None:
        return 'override: %s' % o['reason']
    notes = []
    if d in curated:
        notes.append('hand-keyed row used (basing %s)' % curated[d])
    for src in ('kicad', 'eagle'):
        if src in vals and (src, d) in known:
            notes.append('%s fault: %s' % (src, known[(src, d)]))
    t = vals.get('tester')
    others = {v for s, v in vals.items() if s != 'tester'}
    if t == 'k' and others & {'g3', 'is', '-'}:
        notes.append('the tester wires a suppressor, beam plates or shield to the cathode')
    if t == '-' and others == {'is'}:
        notes.append('the tester leaves the shield open')
    if not notes and set(vals) == {'tester', 'eagle'}:
        notes.append('only the board library (used for cross-checks, not as a source) '
                     'disagrees; the tester wiring, a working test set-up, is kept')
    if not notes:
        notes.append('not settled from the sources')
    return '; '.join(notes) + '; kept %s' % final


def report(tester, kicad, eagle, tubes, tube_rows, basings, overrides, applied, stale,
           problems, known, kicad_bad, counts):
    out = ['# Import report', '',
           'Written by tools/import/import_all.py; do not edit, it is rewritten on '
           'every import. Fix data through data/overrides.csv.', '']
    out += ['## Row counts', '', '| table | rows |', '|---|---|']
    out += ['| %s | %d |' % (n, c) for n, c in counts.items()]
    final = {}
    bas = {b['basing']: b for b in basings}
    for r in tube_rows:
        if r['basing'] in bas:
            final[r['designator']] = bas[r['basing']]
    overrides_by = {(o['key'], o['field']): o for o in applied if o['table'] == 'tubes'}
    curated = {r['designator']: r['basing'] or 'none' for r in tube_rows
               if not r['source'].startswith('import:')}

    out += ['', '## Pinouts compared between sources', '',
            'Every tube found in two or more of: the tester table (as decoded, before '
            'overrides), the symbol library, the board library. Functions are compared '
            'coarsely (a anode, d diode anode, g1/g2/g3 grids, k cathode, h heater, '
            'hct heater centre tap, is shield, - unconnected). Symbols with pin names '
            'known to be wrong are compared too.', '']
    rows = []
    agree = []
    names = sorted(set(tester) | set(kicad) | set(eagle))
    for d in names:
        views = {}
        if d in tester:
            views['tester'] = tester[d][1]
        if d in kicad:
            views['kicad'] = kicad[d][1]
        if d in eagle:
            views['eagle'] = eagle[d]
        if len(views) < 2:
            continue
        diffs = 0
        for pos in tables.POSITIONS:
            vals = {s: coarse(p, pos) for s, p in views.items()}
            # The symbol libraries leave out unused pins and internal shields.
            if len(set(vals.values())) > 1:
                f = coarse(final.get(d, {}), pos) if d in final else '(no pinout)'
                rows.append('| %s | %s | %s | %s |' % (
                    d, pos, ', '.join('%s %s' % (s, v) for s, v in sorted(vals.items())),
                    explain(d, pos, vals, f, overrides_by, known, curated)))
                diffs += 1
        if not diffs:
            agree.append(d + ' (' + ', '.join(sorted(views)) + ')')
    out += ['| tube | pin | sources say | resolution |', '|---|---|---|---|'] + rows
    out += ['', 'Agreeing on every pin: ' + ', '.join(agree) + '.']
    out += ['', 'Symbols whose pinout was not taken:', '']
    out += ['- %s: %s' % (n, w) for n, w in sorted(kicad_bad.items())]

    out += ['', '## Overrides applied', '']
    out += ['- line %d: %s %s %s: %r -> %r (%s)' % (o['line'], o['table'], o['key'], o['field'],
                                                  o['old'], o['new'], o['reason']) for o in applied]
    out += ['', '## Overrides that no longer apply', '']
    out += ['- line %d: %s %s %s: %s' % (o['line'], o['table'], o['key'], o['field'], why)
            for o, why in stale] or ['None.']
    out += ['', '## Problems in the source rows', '',
            'Nothing is dropped silently: each entry says what was kept.', '']
    out += ['- %s: %s' % (w, m) for w, m in problems]
    return '\n'.join(out) + '\n'
