# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of the published-figures importer: name matching, the merge rule,
known faults, substitute pairs from the handbook, heater variants and rows
that repeat each other."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import derive  # noqa: E402
import published as pub  # noqa: E402
import tubeimport as ti  # noqa: E402

OURS = ['6SN7GT', '6V6', '6L6G', '6H13C', '12AX7', '7027', '7027(A)', '6U8', 'ECL82',
        '6CA7', '6CA7A', 'EL34', 'EL84', '6C33C']


def record(designator, field, value, unit, label='amp-calculator-pa-max', note='',
           source_name=None):
    files = {label: name for name, (label, _) in pub.ORIGINS.items()}
    return {'designator': designator, 'field': field, 'value': value, 'unit': unit,
            'source_name': source_name or designator, 'note': note,
            '_file': files[label], '_line': 2, '_label': label}


class NameMatchingTest(unittest.TestCase):
    CASES = [
        # (name as the origin gives it, source_name, our name or None, how)
        ('12ax7', '', '12AX7', 'same name'),
        ('6N7 ', '', None, ''),
        ('12-AX-7', '', '12AX7', 'same name'),
        ('6SN7', '', '6SN7GT', 'same type in the GT envelope'),
        ('6V6GT', '', '6V6', 'same type without the GT envelope suffix'),
        ('6L6', '', '6L6G', 'same type in the G envelope'),
        # The Cyrillic name with Latin look-alikes is the tester's spelling.
        ('6N13S', '6\u041d13\u0421', '6H13C', 'the Cyrillic name spelled with Latin look-alikes'),
        # A version letter only where identical pairs make the two one type.
        ('6CA7A', '', '6CA7A', 'same name'),
        ('EL34A', '', None, ''),
        ('EL84A', '', 'EL84', 'identical type without the A'),
        # Two of our spellings under one key: the one written alike.
        ('7027(A)', '', '7027(A)', 'same name'),
    ]

    def test_cases(self):
        names = pub.Names(OURS, [('EL84', 'EL84A')])
        for given, cyr, want, how in self.CASES:
            with self.subTest(given=given):
                self.assertEqual(names.match(given, cyr), (want, how))

    def test_sections(self):
        cases = [
            # (name, note, model library?) -> (base, section, skipped?)
            ('ECL82PentodeSect', '', False, ('ECL82', 'pentode section', False)),
            ('EFL200PreSect', '', False, ('EFL200', 'preamp section', False)),
            ('6U8P', 'pentode section; Pentode_Ayumi.lib', True, ('6U8', 'pentode section', False)),
            ('6U8T', 'triode section', True, ('6U8', 'triode section', False)),
            # A Soviet name ends in P (miniature) without naming a section.
            ('6F3P', 'pentode section; K&L 1981 p.355', False, ('6F3P', 'pentode section', False)),
            ('6DE71', 'section 1; Triode_Ayumi.lib', True, ('6DE7', 'section 1', False)),
            ('6DE72', 'section 2 of 6DE7 (kept apart: the project keeps section 1 '
                      'capacitances)', True, ('6DE72', '', True)),
        ]
        for name, note, model, (base, section, skipped) in cases:
            with self.subTest(name=name):
                b, s, skip = pub.section_of(name, note, model)
                self.assertEqual((b, s, skip is not None), (base, section, skipped))


class MergeRuleTest(unittest.TestCase):
    def build(self, records, hand_ratings=(), hand_shorts=(), ours=OURS):
        result = pub.Result()
        pub.build(records, pub.Names(ours), list(hand_ratings), list(hand_shorts), result)
        return result

    def test_precedence_table(self):
        """One figure from two places: who wins, and whether it is listed."""
        keyed = {'designator': '12AX7', 'PaMax': '1', 'source': 'RCA 12AX7 data sheet; keyed twice'}
        cases = [
            # (records, hand rows, PaMax rows left [(source, value)], disagreements, repeats)
            ([record('12AX7', 'PaMax', '1.05', 'W')], [keyed], [], 0, 1),
            ([record('12AX7', 'PaMax', '1.2', 'W', 'curve-tracer-limits')], [keyed], [], 1, 0),
            ([record('12AX7', 'PaMax', '1.2', 'W', 'curve-tracer-limits')], [],
             [('published: curve-tracer-limits', '1.2')], 0, 0),
            # Handbook over calculator, both published.
            ([record('12AX7', 'PaMax', '0.8', 'W'),
              record('12AX7', 'PaMax', '1', 'W', 'soviet-handbook-1981', 'K&L 1981 p.140')], [],
             [('published: soviet-handbook-1981 p.140', '1')], 1, 0),
            # A curve tracer's limits over a calculator's table.
            ([record('12AX7', 'PaMax', '1.2', 'W', 'curve-tracer-limits'),
              record('12AX7', 'PaMax', '1.25', 'W')], [],
             [('published: curve-tracer-limits', '1.2')], 0, 1),
        ]
        for i, (recs, hand, left, n_dis, n_rep) in enumerate(cases):
            with self.subTest(case=i):
                res = self.build(recs, hand)
                self.assertEqual([(r['source'], r['PaMax']) for r in res.ratings if r.get('PaMax')],
                                 left)
                self.assertEqual(len(res.disagreements), n_dis)
                self.assertEqual(sum(res.repeats.values()), n_rep)

    def test_origins_never_share_a_row(self):
        res = self.build([record('EL84', 'PaMax', '12', 'W'),
                          record('EL84', 'Cgk', '10.8', 'pF', 'spice-ayumi-capacitances')])
        self.assertEqual(sorted((r['source'], r.get('PaMax', ''), r.get('Cgk', ''))
                                for r in res.ratings),
                         [('published: amp-calculator-pa-max', '12', ''),
                          ('published: spice-ayumi-capacitances', '', '10.8')])
        self.assertEqual({r['origin'] for r in res.ratings},
                         {'calculator table', pub.MODEL_WORDS})

    def test_handbook_row(self):
        note = 'K&L 1981 p.140'
        recs = [record('6N2P', f, v, u, 'soviet-handbook-1981', note, '6\u041d2\u041f')
                for f, v, u in (('Vh', '6.3', 'V'), ('Ih', '340', 'mA'), ('VaMax', '300', 'V'))]
        recs += [record('6N2P', 'Va', '250', 'V', 'soviet-handbook-1981', note + '; rated point'),
                 record('6N2P', 'Vg1', '-1.5', 'V', 'soviet-handbook-1981',
                        note + '; rated point; Vg1 = -Ik*Rk, Rk 1500 ohm'),
                 record('6N2P', 'S', '2.1', 'mA/V', 'soviet-handbook-1981', note)]
        res = self.build(recs, ours=OURS + ['6N2P'])
        (r,), (p,) = res.ratings, res.shorts
        # Ih in A, the page in source and origin.
        self.assertEqual((r['Vh'], r['Ih'], r['VaMax']), ('6.3', '0.34', '300'))
        self.assertEqual(r['source'], 'published: soviet-handbook-1981 p.140')
        self.assertEqual(r['origin'], '1981 handbook, p. 140')
        # A grid bias the transcriber computed from the cathode resistor is
        # not taken; the printed resistor is.
        self.assertEqual((p.get('Vg1'), p['Rk'], p['Va'], p['S']), (None, '1500', '250', '2.1'))

    def test_operating_point_at_a_better_points_voltage(self):
        keyed = {'designator': 'EL84', 'Class': 'A1', 'Va': '250', 'Vg2': '250', 'Ra': '38000',
                 'S': '11.3', 'source': 'Mullard EL84 data sheet; keyed twice'}
        recs = [record('EL84', f, v, u, 'soviet-handbook-1981', 'K&L 1981 p.299')
                for f, v, u in (('Va', '250', 'V'), ('Vg2', '250', 'V'), ('Ra', '30000', 'ohm'),
                                ('S', '11.3', 'mA/V'))]
        res = self.build(recs, hand_shorts=[keyed])
        self.assertEqual(res.shorts, [])
        self.assertEqual([(d[0], d[1], d[2], d[4]) for d in res.disagreements],
                         [('EL84', 'Ra', '30000', '38000')])
        # At another anode voltage it is a point of its own.
        res = self.build([dict(r, value='170') if r['field'] == 'Va' else r for r in recs],
                         hand_shorts=[keyed])
        self.assertEqual(len(res.shorts), 1)

    def test_known_faults_and_bad_rows_are_not_taken(self):
        recs = [record('6P14P', 'PaMax', '14', 'W', 'soviet-handbook-1981', 'K&L 1981 p.299'),
                record('6V6', 'VaMax', '450', 'V', 'curve-tracer-limits'),
                record('6080', 'Cgk', '6', 'pF', 'spice-ayumi-capacitances'),
                record('12AT7', 'PaMax', '2.5', 'W',
                       note='double triode; no other source here to tell per section from total'),
                record('12AX7', 'PaMax', '1000', 'mW'),
                record('12AX7', 'Mu', '100', '', 'curve-tracer-limits'),
                record('2SK79', 'Cgk', '3', 'pF', 'spice-ayumi-capacitances'),
                record('PX25(Osram)', 'PaMax', '25', 'W')]
        res = self.build(recs, ours=OURS + ['6P14P', '6080', '12AT7'])
        self.assertEqual(res.ratings, [])
        self.assertEqual(len(res.left_out), 6)
        self.assertEqual(sorted(u[1] for u in res.unmatched), ['2SK79', 'PX25(Osram)'])
        self.assertEqual(res.new_tubes, {})

    def test_new_tubes(self):
        recs = [record('6P30B', 'PaMax', '12', 'W', 'soviet-handbook-1981', 'K&L 1981 p.320'),
                record('801', 'Cgk', '4.5', 'pF', 'spice-ayumi-capacitances'),
                record('2A3-40 JJ', 'PaMax', '40', 'W')]
        res = self.build(recs)
        self.assertEqual(list(res.new_tubes), ['6P30B', '801'])

    def test_equivalents(self):
        cases = [
            ('identical electrical data; variant grade 6N2P-EV per K&L 1981 p.140', 'identical'),
            ('close; foreign analog per K&L 1981 p.140', 'ratings'),
            ('close; foreign analog, other pin connections per K&L 1981 p.140', 'pinout'),
        ]
        for note, kind in cases:
            with self.subTest(note=note):
                r = pub.equivalent_pair('6N2P', 'X', {'note': note}, 'published: h p.140', 'h')
                self.assertEqual(r['kind'], kind)


class RowsTest(unittest.TestCase):
    def test_drop_repeats(self):
        H = ti.SHORT_HEADINGS
        rows = [
            {'designator': '6L6GC', 'Class': 'A1', 'Va': '250', 'Ia': '72', 'source': 'k2'},
            {'designator': '6L6GC', 'Class': 'AB1', 'Va': '450', 'Ia': '116', 'source': 'k2'},
            {'designator': '6L6GC', 'Class': 'A1 single', 'Va': '250', 'Ia': '72.0', 'source': 'k1'},
            {'designator': '6L6GC', 'Class': 'AB1 push-pull', 'Va': '450', 'Ia': '116', 'source': 'k1'},
            # Another section or class, or the tester's point, stays.
            {'designator': '6L6GC', 'Class': 'A1', 'Va': '250', 'Ia': '72',
             'Notes': 'triode section', 'source': 'k1'},
            {'designator': '6L6GC', 'Class': 'B', 'Va': '450', 'Ia': '116', 'source': 'k1'},
            {'designator': '6L6GC', 'Class': '', 'Va': '250', 'Ia': '72', 'source': 'tester'},
            # Fewer figures, all given by another row, and no class: a repeat.
            {'designator': '6L6GC', 'Class': '', 'Va': '450', 'source': 'k1'},
            # Class A is A1: "A single" repeats the A1 point (EL34's earlier keying).
            {'designator': '6L6GC', 'Class': 'A single', 'Va': '250', 'Ia': '72', 'source': 'k1'},
            # AB2 is not AB1.
            {'designator': '6L6GC', 'Class': 'AB2', 'Va': '450', 'Ia': '116', 'source': 'k1'},
        ]
        kept, dropped = ti.drop_repeats(rows, H, lambda r: r['source'] == 'tester')
        self.assertEqual([(r['Class'], r['Va'], r['source']) for r in kept],
                         [('A1', '250', 'k2'), ('AB1', '450', 'k2'), ('A1', '250', 'k1'),
                          ('B', '450', 'k1'), ('', '250', 'tester'), ('AB2', '450', 'k1')])
        self.assertEqual(len(dropped), 4)

    def test_pinout_override_drops_another_types_row(self):
        tubes = {'XL84': {'base': 'B7G', 'pins': {'1': 'Anode'}, 'class': 'T', 'sw': '802'}}
        ov = [{'table': 'tubes', 'key': 'XL84', 'field': 'pinout', 'old': '802', 'new': '',
               'reason': 'r', 'line': 2},
              {'table': 'tubes', 'key': 'XL84', 'field': 'pinout', 'old': '999', 'new': '',
               'reason': 'r', 'line': 3}]
        applied, stale = ti.apply_tube_overrides(tubes, ov)
        self.assertIsNone(tubes['XL84']['pins'])
        self.assertEqual([o['line'] for o in applied], [2])
        self.assertEqual([o['line'] for o, _ in stale], [3])


class HeaterVariantTest(unittest.TestCase):
    def test_agreement_and_copies(self):
        ratings = [
            {'designator': '6SN7', 'Vh': '6.3', 'Ih': '0.6', 'VaMax': '450', 'PaMax': '5',
             'source': 'RCA 6SN7 data sheet; keyed twice'},
            {'designator': '12SN7', 'Vh': '12.6', 'Ih': '0.3', 'VaMax': '450', 'PaMax': '3.5',
             'source': 'RCA 12SN7 data sheet; keyed twice'},
            {'designator': '6V6', 'Vh': '6.3', 'Ih': '0.45', 'VhkMax': '200', 'VaMax': '350',
             'PaMax': '12', 'source': 'RCA 6V6 data sheet; keyed twice'},
            {'designator': '12V6', 'Vh': '12.6', 'source': 'import: tester'},
            # A copy of an identical type counts as the name's own rows.
            {'designator': '25L6', 'VaMax': '1', 'source': 'as 50L6 (identical type): x'},
        ]
        subs = [{'tube': '6SN7', 'substitute': '12SN7', 'kind': 'heater'},
                {'tube': '6V6', 'substitute': '12V6', 'kind': 'heater'},
                {'tube': '6V6', 'substitute': '25L6', 'kind': 'heater'}]
        m = derive.heater_agreement(ratings, [], subs)
        self.assertEqual((m['pairs'], m['figures'], m['agree']), (1, 2, 1))
        self.assertEqual(m['differ'], [('12SN7', '6SN7', 'PaMax', '3.5', '5')])
        new, _, copied = derive.heater_copies(ratings, [], subs, {'12v6': '12V6'})
        got = [r for r in new if r['designator'] == '12V6' and r['source'] != 'import: tester']
        self.assertEqual(len(got), 1)
        # Never the heater: no Vh, Ih or heater-cathode rating.
        self.assertEqual({k: got[0].get(k) for k in ('Vh', 'Ih', 'VhkMax', 'VaMax', 'PaMax')},
                         {'Vh': None, 'Ih': None, 'VhkMax': None, 'VaMax': '350', 'PaMax': '12'})
        self.assertTrue(got[0]['source'].startswith('as 6V6 (same electrodes, other heater): '))
        self.assertEqual(copied, [('12V6', '6V6', 'ratings', 1)])

    def test_capacitances_follow_identical_pairs(self):
        ratings = [
            {'designator': 'EL34', 'Vh': '6.3', 'Cgk': '15.2', 'Cak': '8.4', 'Cga': '1.1',
             'source': 'Mullard EL34 data sheet; keyed twice'},
            {'designator': '6CA7', 'Vh': '6.3', 'PaMax': '25', 'source': 'RCA 6CA7 data sheet'},
            {'designator': 'KT77', 'Vh': '6.3', 'source': 'GEC KT77 data sheet'},
            {'designator': '6550', 'Cgk': '14', 'source': 'published: spice-ayumi-capacitances'},
            {'designator': 'KT88', 'source': 'import: tester'},
        ]
        subs = [{'tube': 'EL34', 'substitute': '6CA7', 'kind': 'identical', 'source': 'k'},
                {'tube': 'EL34', 'substitute': 'KT77', 'kind': 'ratings', 'source': 'k'},
                {'tube': '6550', 'substitute': 'KT88', 'kind': 'identical',
                 'source': 'derived: rule R1'}]
        out, copied = derive.share_capacitances(ratings, subs, {'6ca7': '6CA7'})
        new = out[len(ratings):]
        # Only along identical pairs that are not derived; the figures
        # keep their row, the copy holds nothing else.
        self.assertEqual(copied, [('6CA7', 'EL34', 'capacitance', 1)])
        self.assertEqual({k: v for k, v in new[0].items() if v},
                         {'designator': '6CA7', 'Cgk': '15.2', 'Cak': '8.4', 'Cga': '1.1',
                          'source': 'as EL34 (identical type): Mullard EL34 data sheet; keyed twice'})


if __name__ == '__main__':
    unittest.main()


class OriginTest(unittest.TestCase):
    def test_words_the_user_reads(self):
        import import_all
        cases = [
            ({'source': 'import: avo-vcm163/AVOcardmatic.csv'}, 'tester setting'),
            ({'source': 'RCA 6V6 data sheet; keyed twice'}, "maker's data sheet, keyed twice"),
            ({'source': 'RCA 6V6 data sheet'}, "maker's data sheet, keyed once"),
            ({'source': 'RCA 6V6 data sheet; keyed twice; Cgk keyed from recall, agreed by two '
                        'of three keyings'},
             "maker's data sheet, keyed twice; Cgk settled by a third keying from memory"),
            # Which figures the third keying settled, named as the user reads them.
            ({'source': 'RCA 6V6 data sheet; keyed twice; VaMax keyed from recall, agreed by two '
                        'of three keyings; VaMax, PaMax keyed from recall, agreed by two of three '
                        'keyings'},
             "maker's data sheet, keyed twice; Va max and Pa max settled by a third keying from "
             "memory"),
            ({'source': 'published: soviet-handbook-1981 p.140'}, '1981 handbook, p. 140'),
            ({'source': 'published: spice-library-comments', 'Cgk': '3'}, pub.MODEL_WORDS),
            ({'source': 'published: spice-library-comments', 'PaMax': '3'},
             "rating table in a model's comments"),
            # A copy says whose it is and where the copied row came from.
            ({'source': 'as 6N2P (identical type): published: soviet-handbook-1981 p.140'},
             'as 6N2P (identical type), 1981 handbook, p. 140'),
            ({'source': 'as 6V6 (same electrodes, other heater): RCA 6V6 data sheet; keyed twice'},
             "as 6V6 (same electrodes, other heater), maker's data sheet, keyed twice"),
        ]
        for row, want in cases:
            with self.subTest(source=row['source']):
                self.assertEqual(import_all.origin_of(row), want)


class ThirdKeyingTest(unittest.TestCase):
    def test_two_of_three(self):
        import types
        import keying
        rows = {'ratings.csv': [{'designator': '6146', 'Vh': '6.3', 'Cgk': '', 'Cak': '',
                                 'Cga': '', 'PaMax': '', 'source': 'RCA 6146 data sheet; keyed twice'}],
                'shortdata.csv': []}
        disputes = [{'table': 'ratings', 'designator': '6146', 'Vh': '6.3', 'Class': '', 'Va': '',
                     'figure': f} for f in ('Cgk', 'Cak', 'Cga', 'PaMax')]
        results = [types.SimpleNamespace(disagreed=[
            ('ratings.csv', '6146, Vh 6.3', 'Cgk', '13', '(x)'),
            ('ratings.csv', '6146, Vh 6.3', 'Cak', '8.5', ''),
            ('ratings.csv', '6146, Vh 6.3', 'Cga', '0.24', '0.2'),
            ('ratings.csv', '6146, Vh 6.3', 'PaMax', '25', '20')])]
        merged = types.SimpleNamespace(rows=rows, disputes=disputes, conflicts=[])
        key = lambda f: ('ratings.csv', '6146, Vh 6.3', f)  # noqa: E731
        third = {key('Cgk'): ('13.0', 'RCA 6146 data sheet, keyed from recall'),
                 key('Cak'): ('8.5', 'RCA 6146 data sheet, keyed from recall'),
                 key('Cga'): ('0.3', 'RCA 6146 data sheet, keyed from recall')}
        settled = keying.settle_by_third(results, merged, third)
        row = rows['ratings.csv'][0]
        # Agreeing with one earlier value: in. Agreeing with none, or not
        # keyed a third time: still disputed and blank.
        self.assertEqual((row['Cgk'], row['Cak'], row['Cga'], row['PaMax']), ('13', '8.5', '', ''))
        self.assertEqual([d['figure'] for d in merged.disputes], ['Cga', 'PaMax'])
        self.assertEqual(len(settled), 2)
        self.assertTrue(row['source'].endswith(
            '; Cgk, Cak keyed from recall, agreed by two of three keyings'))
