# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of the importer's risky parts: the selector-code legend, stable
basing names, overrides (stale ones reported), curated-over-imported merge,
and a whole run on tiny sources that must be reproducible."""
import csv
import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import import_all  # noqa: E402
import tables  # noqa: E402
import tubeimport as ti  # noqa: E402


def pins_of(**kw):
    """Arrangement with the given positions set ('p1' for pin 1)."""
    out = {p: '' for p in tables.POSITIONS}
    for k, v in kw.items():
        out[k[1:] if k.startswith('p') else k] = v
    return out


class LegendTest(unittest.TestCase):
    # Tubes whose pinouts are well known, with the tester's codes for them.
    CASES = [
        ('ECC83 9A, tapped heater', '851 228 413 0000', '00',
         pins_of(p1='Anode', p2='Grid 1', p3='Cathode', p4='Heater', p5='Heater',
                 p6='Anode', p7='Grid 1', p8='Cathode', p9='Heater centre tap')),
        ('6SN7 8BD', '481 581 230 0000', '00',
         pins_of(p1='Grid 1', p2='Anode', p3='Cathode', p4='Grid 1', p5='Anode',
                 p6='Cathode', p7='Heater', p8='Heater')),
        ('6V6 7AC', '028 740 310 0000', '00',
         pins_of(p2='Heater', p3='Anode', p4='Grid 2', p5='Grid 1', p7='Heater', p8='Cathode')),
        ('EABC80, three diodes', 'YX1 239 148 0000', '00',
         pins_of(p1='Diode anode', p2='Diode anode', p3='Cathode', p4='Heater', p5='Heater',
                 p6='Diode anode', p7='Cathode', p8='Grid 1', p9='Anode')),
        ('2A3 4D', '284 300 000 0000', '00',
         pins_of(p1='Heater', p2='Anode', p3='Grid 1', p4='Heater')),
        ('anode and grid caps', '028 740 310 0000', '84',
         pins_of(TC1='Anode', TC2='Grid 1', p2='Heater', p3='Anode', p4='Grid 2',
                 p5='Grid 1', p7='Heater', p8='Cathode')),
    ]

    def test_known_tubes(self):
        for name, sw, tc, want in self.CASES:
            with self.subTest(name):
                pins, problems = ti.decode_selector(sw, tc)
                pins.pop('13')
                self.assertEqual(pins, want)
                self.assertEqual(problems, [])

    def test_bad_codes_are_refused(self):
        for sw, tc in [('851 228 413', '00'), ('851 228 413 00Z0', '00'),
                       ('851 228 413 0000', '8')]:
            with self.subTest(sw=sw, tc=tc), self.assertRaises(ValueError):
                ti.decode_selector(sw, tc)

    def test_missing_heater_pair_is_reported(self):
        _, problems = ti.decode_selector('841 300 000 0000', '00')
        self.assertEqual(len(problems), 1)

    def test_pin13_is_the_shell(self):
        pins, _ = ti.decode_selector('010 100 010 2034', '80')
        self.assertIsNone(ti.place_pin13(pins))
        self.assertEqual((pins['TC1'], pins['TC2']), ('Anode', 'Grid 1 on shell'))
        pins, _ = ti.decode_selector('010 100 010 2038', '84')
        self.assertIsNotNone(ti.place_pin13(pins))

    def test_rows_of_one_tube_merge_or_clash(self):
        a, _ = ti.decode_selector('400 001 823 0000', '00')
        b, _ = ti.decode_selector('018 400 023 0000', '00')
        self.assertIsNone(ti.merge_rows(a, b))
        self.assertEqual((a['1'], a['2'], a['3'], a['6']), ('Grid 1', 'Cathode', 'Anode', 'Cathode'))
        c, _ = ti.decode_selector('800 000 023 0000', '00')
        before = dict(a)
        self.assertIn('1: Grid 1 or Anode', ti.merge_rows(a, c))
        self.assertEqual(a, before)


class NamingTest(unittest.TestCase):
    def test_codes_name_exactly_one_arrangement(self):
        keys = [ti.arrangement_key(b, p) for b, p in tables.BASING_CODES.values()]
        self.assertEqual(len(keys), len(set(keys)))
        for code, (base, pins) in tables.BASING_CODES.items():
            self.assertEqual(ti.code_for(base, pins), code)
            self.assertIn(base, tables.BASES)

    def test_generated_names_do_not_depend_on_order_or_company(self):
        a = ('B9A', pins_of(p1='Anode', p2='Grid 1', p4='Heater', p5='Heater', p7='Cathode'))
        b = ('B9A', pins_of(p1='Anode', p2='Grid 1', p4='Heater', p5='Heater', p8='Cathode'))
        c = ('Octal', pins_of(p2='Heater', p7='Heater', p3='Anode'))
        n1 = ti.name_basings([a, b, c])
        n2 = ti.name_basings([c, b])
        key_b = ti.arrangement_key(*b)
        self.assertEqual(n1[key_b], n2[key_b])
        self.assertRegex(n1[key_b], r'^B9A-[0-9A-Z]{5}$')
        self.assertEqual(len(set(n1.values())), 3)
        # A known arrangement gets its code, not a generated name.
        nine_a = tables.BASING_CODES['9A']
        self.assertEqual(ti.name_basings([nine_a])[ti.arrangement_key(*nine_a)], '9A')

    def test_names_stay_clear_of_base_names_and_case(self):
        bases = {b.casefold() for b in tables.BASES}
        self.assertFalse(bases & {c.casefold() for c in tables.BASING_CODES})
        for base in tables.BASES:
            self.assertNotIn(ti.generated_name(base, pins_of(p1='Anode')).casefold(), bases)
        for names in (tables.BASES, tables.PIN_FUNCTIONS):
            self.assertEqual(len(names), len({n.casefold() for n in names}))
        self.assertEqual(len(set(tables.PIN_FUNCTIONS.values())), len(tables.PIN_FUNCTIONS))

    def test_section_abbreviations(self):
        self.assertEqual(tables.abbreviation('Grid 1 (2)'), "g''")
        self.assertEqual(tables.abbreviation('Anode (triode)'), 'at')
        self.assertIsNone(tables.abbreviation('Heater (1)'))
        self.assertIsNone(tables.abbreviation('Grid 7 (1)'))


class OverrideTest(unittest.TestCase):
    def overrides(self, *rows):
        return [dict(zip(ti.OVERRIDE_COLUMNS, r), line=i + 2) for i, r in enumerate(rows)]

    def test_apply_and_report_stale(self):
        tubes = {'EL34': {'base': 'Octal', 'class': 'P',
                          'pins': pins_of(p1='Cathode', p8='Cathode')},
                 '7581': {'base': 'Rimlock', 'class': 'P', 'pins': pins_of(p1='')}}
        ovs = self.overrides(
            ('tubes', 'EL34', '1', 'Cathode', 'Grid 3', 'suppressor on pin 1'),
            ('tubes', '7581', 'base', 'Rimlock', 'Octal', 'octal tube'),
            ('tubes', 'EL34', '8', 'Heater', 'Cathode', 'source changed since'),
            ('tubes', 'XYZ1', '1', '', 'Anode', 'tube gone'),
            ('tubes', 'EL34', 'colour', '', 'red', 'no such field'),
        )
        applied, stale = ti.apply_tube_overrides(tubes, ovs)
        self.assertEqual([o['line'] for o in applied], [2, 3])
        self.assertEqual([o['line'] for o, _ in stale], [4, 5, 6])
        self.assertEqual(tubes['EL34']['pins']['1'], 'Grid 3')
        self.assertEqual(tubes['EL34']['pins']['8'], 'Cathode')
        self.assertEqual(tubes['7581']['base'], 'Octal')

    def test_row_overrides(self):
        rows = [{'designator': 'A1', 'Vh': '4'}, {'designator': 'A1', 'Vh': '5'}]
        ovs = self.overrides(('ratings', 'A1', 'Vh', '4', '4.0', 'x'),
                             ('ratings', 'A1', 'Vh', '6', '6.3', 'stale'))
        applied, stale = ti.apply_row_overrides('ratings', rows, ovs, ['Vh'])
        self.assertEqual(rows[0]['Vh'], '4.0')
        self.assertEqual(rows[1]['Vh'], '5')
        self.assertEqual(len(stale), 1)


class MergeTest(unittest.TestCase):
    def test_curated_wins_per_tube(self):
        imported = [{'designator': 'ECC83', 'Vh': '6.3'}, {'designator': 'ECC83', 'Vh': '12.6'},
                    {'designator': 'EL84', 'Vh': '6.3'}]
        curated = [{'designator': 'ecc83', 'Vh': '6.3', 'Ih': '0.3'},
                   {'designator': 'ECC83', 'Vh': '12.6', 'Ih': '0.15'},
                   {'designator': 'EF86', 'Vh': '6.3'}]
        out = ti.merge_keyed(imported, curated, lambda r: r['designator'])
        self.assertEqual([(r['designator'], r['Vh'], r.get('Ih')) for r in out],
                         [('ecc83', '6.3', '0.3'), ('ECC83', '12.6', '0.15'),
                          ('EL84', '6.3', None), ('EF86', '6.3', None)])

    def test_keyed_rows_over_curated_rows(self):
        import keying
        curated = [{'designator': '6SL7', 'Vh': '6.3', 'Ih': '0.3', 'VaMax': '300', 'PaMax': '1',
                    'Notes': 'old', 'source': 'RCA 6SL7GT data sheet'},
                   {'designator': '6SL7', 'Vh': '12.6', 'Ih': '0.15', 'source': 'RCA'},
                   {'designator': 'EL84', 'Vh': '6.3', 'PaMax': '12', 'source': 'Mullard'}]
        keyed = [{'designator': '6SL7', 'Vh': '6.30', 'Ih': '0.3', 'VaMax': '', 'PaMax': '',
                  'Notes': 'new', 'source': 'RCA 6SL7 data sheet; keyed twice'}]
        out = ti.overlay_keyed(curated, keyed, keying.same_rating_row, ti.RATING_HEADINGS,
                               lambda r, h: h == 'PaMax')
        self.assertEqual([(r['designator'], r['Vh'], r.get('VaMax'), r.get('PaMax'), r.get('Notes'),
                           r['source']) for r in out], [
            # Keyed row first: its blank VaMax taken from the curated row, its
            # disputed PaMax left blank.
            ('6SL7', '6.30', '300', '', 'new',
             'RCA 6SL7 data sheet; keyed twice; VaMax keyed once from RCA 6SL7GT data sheet'),
            # The curated row no keyed row covers stays.
            ('6SL7', '12.6', None, None, None, 'RCA'),
            ('EL84', '6.3', None, '12', None, 'Mullard')])

    def test_substitute_pairs_match_both_ways(self):
        imp = [{'tube': 'ECC83', 'substitute': '12AX7', 'kind': 'identical'}]
        cur = [{'tube': '12AX7', 'substitute': 'ecc83', 'kind': 'ratings'}]
        out = ti.merge_keyed(imp, cur, ti.pair_key)
        self.assertEqual([r['kind'] for r in out], ['ratings'])


TESTER_HEAD = 'TubeID,sw,tc,Vh,Vg1,Va,Vg2,Ia,gm,base,class\n'


class WholeRunTest(unittest.TestCase):
    """Runs the importer on tiny sources: output is complete, stable and
    byte-identical between runs; bad rows are reported and keep their data."""

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        src = os.path.join(self.dir, 'src')
        for sub in ('avo-vcm163', 'kicad-valve', 'eagle-tubes-lbr'):
            os.makedirs(os.path.join(src, sub))
        with open(os.path.join(src, import_all.TESTER_FILE), 'w') as f:
            f.write(TESTER_HEAD)
            f.write('ECC83,"851 228 413 0000",00,6.3,2.0,250.0,,1.2,1.6,B9A,TT\n')
            f.write('EL34,"128 740 310 0000",00,6.3,13.5,250.0,250.0,75.0,11.0,AO8,P\n')
            # One row per section: only together do they give the pinout.
            f.write('6AS7,"501 481 230 0000",00,6.3,40.0,100.0,,50.0,7.0,AO8,TT\n')
            f.write('6AS7,"581 401 230 0000",00,6.3,40.0,100.0,,50.0,7.0,AO8,TT\n')
            f.write('7T7,"028 740 310 0000",00,6.3,,100.0,,,1.0,AO8,P\n')
            f.write('BAD1,"85? 228 413 0000",00,4(5),1.0,100.0,,2k,1.0,B9A,T\n')
        with open(os.path.join(src, import_all.KICAD_FILE), 'w') as f:
            f.write('(kicad_symbol_lib (symbol "ECC83" (property "Datasheet" '
                    '"http://www.example.org/ecc83.pdf") (property "ki_description" '
                    '"double triode") (symbol "ECC83_1_1" (pin passive line (name "A") '
                    '(number "6")) (pin passive line (name "G") (number "7")))))\n')
        with open(os.path.join(src, import_all.EAGLE_FILE), 'w') as f:
            f.write('<eagle><deviceset name="EL34-P"><devices><device><connects>'
                    '<connect gate="G" pin="PBG" pad="1"/><connect gate="G" pin="PK" pad="8"/>'
                    '</connects></device></devices></deviceset></eagle>\n')
        self.data = os.path.join(self.dir, 'data')
        os.makedirs(os.path.join(self.data, 'curated'))
        with open(os.path.join(self.data, 'overrides.csv'), 'w') as f:
            f.write(','.join(ti.OVERRIDE_COLUMNS) + '\n')
            f.write('tubes,EL34,1,Cathode,Grid 3,suppressor\n')
            f.write('tubes,EL34,6,Anode,Grid 1,stale on purpose\n')
        with open(os.path.join(self.data, 'curated', 'ratings.csv'), 'w') as f:
            f.write('designator,Vh,Ih,Notes,source\nECC83,6.3,0.3,,maker sheet\n')
        self.src = src

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_import(self, *more):
        err, out = io.StringIO(), io.StringIO()
        with redirect_stderr(err), redirect_stdout(out):
            rc = import_all.main(['--sources', self.src, '--data', self.data] + list(more))
        self.assertEqual(rc, 0, err.getvalue())
        files = {}
        for name in sorted(os.listdir(self.data)):
            path = os.path.join(self.data, name)
            if os.path.isfile(path):
                with open(path, 'rb') as f:
                    files[name] = f.read()
        return files, err.getvalue()

    def table(self, files, name):
        return list(csv.DictReader(io.StringIO(files[name].decode('ascii'))))

    def test_run(self):
        first, err = self.run_import()
        second, _ = self.run_import()
        self.assertEqual(first, second)
        self.assertIn('overrides.csv line 3', err)
        tubes = {r['designator']: r['basing'] for r in self.table(first, 'tubes.csv')}
        self.assertEqual(tubes['ECC83'], '9A')
        self.assertEqual(tubes['EL34'], '8ET')
        self.assertEqual(tubes['BAD1'], '')
        self.assertEqual(tubes['6AS7'], '8BD')
        self.assertEqual(tubes['7T7'], '7AC')
        # The bad row keeps its test point and heater voltage, with the odd
        # texts in Notes and a message in the report.
        shorts = [r for r in self.table(first, 'shortdata.csv') if r['designator'] == 'BAD1']
        self.assertEqual((shorts[0]['Va'], shorts[0]['Vg1'], shorts[0]['S']), ('100', '-1', '1'))
        self.assertIn('Ia given as 2k', shorts[0]['Notes'])
        self.assertTrue(shorts[0]['Notes'].startswith(ti.TESTER_POINT_NOTE))
        ratings = self.table(first, 'ratings.csv')
        self.assertEqual([(r['designator'], r['Vh'], r['Ih']) for r in ratings],
                         [('6AS7', '6.3', ''), ('7T7', '6.3', ''), ('BAD1', '4', ''),
                          ('ECC83', '6.3', '0.3'), ('EL34', '6.3', '')])
        self.assertIn('4(5)', [r for r in ratings if r['designator'] == 'BAD1'][0]['Notes'])
        report = first['CROSSCHECK.md'].decode('ascii')
        self.assertIn('BAD1', report)
        self.assertIn('| EL34 | 1 |', report)
        self.assertEqual(self.table(first, 'sheets.csv')[0]['site'], 'example.org')
        # Identical test points listed twice are kept once.
        s = self.table(first, 'shortdata.csv')
        self.assertEqual(len([r for r in s if r['designator'] == '6AS7']), 1)

    def test_keyed_rows_win_and_identical_types_share_them(self):
        keyed = os.path.join(self.data, 'curated', 'keyed')
        os.makedirs(keyed)
        with open(os.path.join(keyed, 'ratings.csv'), 'w') as f:
            f.write(','.join(ti.RATING_COLUMNS) + '\n')
            f.write('ECC83,6.3,0.3,300,,180,1,,,,,,,Mullard ECC83 data sheet; keyed twice\n')
        # The curated row has figures the keyings left blank: Cgk (not
        # disputed, so kept) and Cga (disputed, so not).
        with open(os.path.join(self.data, 'curated', 'ratings.csv'), 'w') as f:
            f.write('designator,Vh,Ih,Cgk,Cga,Notes,source\n'
                    'ECC83,6.3,0.3,1.6,1.7,,maker sheet\n')
        with open(os.path.join(keyed, 'disputed.csv'), 'w') as f:
            f.write('table,designator,Vh,Class,Va,figure\nratings,ECC83,6.3,,,Cga\n')
        with open(os.path.join(keyed, 'shortdata.csv'), 'w') as f:
            f.write(','.join(ti.SHORT_COLUMNS) + '\n')
        with open(os.path.join(keyed, 'substitutes.csv'), 'w') as f:
            f.write('tube,substitute,kind,source\n'
                    'ecc83,CV4004,identical,Mullard ECC83 data sheet; keyed twice\n')
        files, _ = self.run_import()
        table = self.table(files, 'ratings.csv')
        ratings = [(r['designator'], r['Vh'], r['PaMax'], r['source']) for r in table]
        # Double-keyed rows replace the single-keyed curated row, figure by
        # figure ...
        keyed_src = 'Mullard ECC83 data sheet; keyed twice; Cgk keyed once from maker sheet'
        self.assertIn(('ECC83', '6.3', '1', keyed_src), ratings)
        ecc83 = [r for r in table if r['designator'] == 'ECC83'][0]
        self.assertEqual((ecc83['Cgk'], ecc83['Cga']), ('1.6', ''))
        # ... a name only the keyings know becomes a tube, spelt as the
        # tables spell the others, and gets the identical type's rows and
        # basing.
        self.assertIn({'designator': 'CV4004', 'basing': '9A',
                       'source': 'Mullard ECC83 data sheet; keyed twice; '
                                 'basing as ECC83 (identical type)',
                       'origin': "as ECC83 (identical type), tester's pin table"},
                      self.table(files, 'tubes.csv'))
        self.assertIn(('CV4004', '6.3', '1', 'as ECC83 (identical type): ' + keyed_src), ratings)
        subs = self.table(files, 'substitutes.csv')
        self.assertEqual([(r['tube'], r['substitute']) for r in subs], [('ECC83', 'CV4004')])
        report = files['CROSSCHECK.md'].decode('ascii')
        self.assertIn('- CV4004: 1 ratings rows as ECC83', report)
        self.assertIn('| R1 | identical |', report)

    def test_origin_column(self):
        # Last after source, in the user's words; --no-origin leaves it out
        # for a pack writer that does not know it.
        files, _ = self.run_import()
        for name in ('tubes.csv', 'ratings.csv', 'shortdata.csv'):
            head = files[name].decode('ascii').splitlines()[0].split(',')
            self.assertEqual(head[-2:], ['source', 'origin'])
        origins = {r['source']: r['origin'] for r in self.table(files, 'shortdata.csv')}
        self.assertEqual(origins['import: avo-vcm163/AVOcardmatic.csv'], 'tester setting')
        # A tube's pins: the tester's table, mended where an override
        # touched a pin, and nothing where there is no basing.
        pins = {r['designator']: r['origin'] for r in self.table(files, 'tubes.csv')}
        self.assertEqual(pins['6AS7'], "tester's pin table")
        self.assertEqual(pins['EL34'], "tester's pin table, corrected from a second source")
        self.assertEqual(pins['BAD1'], '')
        # A hand-keyed basing is the maker's; a hand-keyed tube row that
        # leaves the basing empty keeps the tester's, and says so.
        with open(os.path.join(self.data, 'curated', 'tubes.csv'), 'w') as f:
            f.write('designator,basing,source\n6AS7,7AC,RCA 6AS7 data sheet\n'
                    '7T7,,RCA 7T7 data sheet\n')
        files, _ = self.run_import()
        pins = {r['designator']: r['origin'] for r in self.table(files, 'tubes.csv')}
        self.assertEqual((pins['6AS7'], pins['7T7']), ("maker's data sheet", "tester's pin table"))
        files, _ = self.run_import('--no-origin')
        for name in ('tubes.csv', 'ratings.csv', 'shortdata.csv'):
            self.assertEqual(files[name].decode('ascii').splitlines()[0].split(',')[-1], 'source')

    def test_doubts_are_listed_and_unknown_names_flagged(self):
        with open(os.path.join(self.data, 'doubts.csv'), 'w') as f:
            f.write('designator,what,reason\n'
                    'ecc83,shortdata S 1.6,"no sheet, no keying"\n'
                    'NOSUCH,base,gone\n')
        files, _ = self.run_import()
        report = files['CROSSCHECK.md'].decode('ascii')
        self.assertIn('- ecc83, shortdata S 1.6: no sheet, no keying\n', report)
        self.assertIn('- NOSUCH, base (no tube of this name in the tables): gone\n', report)
        # The values themselves stay as imported.
        shorts = [r for r in self.table(files, 'shortdata.csv') if r['designator'] == 'ECC83']
        self.assertEqual(shorts[0]['S'], '1.6')

    def test_without_curated_or_overrides(self):
        shutil.rmtree(os.path.join(self.data, 'curated'))
        os.remove(os.path.join(self.data, 'overrides.csv'))
        files, _ = self.run_import()
        tubes = {r['designator']: r['basing'] for r in self.table(files, 'tubes.csv')}
        self.assertRegex(tubes['EL34'], r'^Oct-')
        self.assertIn('## Suspected faults left as imported\n', files['CROSSCHECK.md'].decode('ascii'))


if __name__ == '__main__':
    unittest.main()
