# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of the derived rows: data copied between identical types, pairs
implied by the hand-checked pairs, the tester-based substitute rules and how
their candidates are judged."""
import os
import random
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import derive  # noqa: E402


def rating(d, vh, source='Maker %s data sheet', **kw):
    r = {'designator': d, 'Vh': vh, 'source': source % d if '%s' in source else source}
    r.update(kw)
    return r


def tester_rating(d, vh):
    return rating(d, vh, source='import: tester')


def short(d, source='Maker %s data sheet', **kw):
    r = {'designator': d, 'source': source % d if '%s' in source else source}
    r.update(kw)
    return r


def pair(a, b, kind):
    return {'tube': a, 'substitute': b, 'kind': kind, 'source': 'x'}


class PropagateTest(unittest.TestCase):
    def run_case(self, ratings, shorts, subs, tester_vh):
        spelling = {}
        for r in ratings + shorts:
            spelling[r['designator'].casefold()] = r['designator']
        return derive.propagate(ratings, shorts, subs, tester_vh, spelling)

    def test_copies_follow_identical_chains_only(self):
        ratings = [rating('ECC83', '6.3', PaMax='1'), rating('ECC83', '12.6'),
                   tester_rating('12AX7', '6.3'), tester_rating('7025', '6.3'),
                   tester_rating('PCC83', '6.3'), tester_rating('CV4004', '6.3')]
        shorts = [short('ECC83', Ra='62500', S='1.6'), short('7025', source='import: tester')]
        subs = [pair('ECC83', '12AX7', 'identical'), pair('12AX7', '7025', 'identical'),
                pair('ECC83', 'PCC83', 'heater'), pair('PCC83', 'CV4004', 'identical')]
        vh = {n: {'6.3'} for n in ('12ax7', '7025', 'pcc83', 'cv4004')}
        r, s, copied, refused = self.run_case(ratings, shorts, subs, vh)
        got = [(x['designator'], x['Vh'], x.get('PaMax', ''), x['source']) for x in r]
        self.assertIn(('7025', '6.3', '1', 'as ECC83 (identical type): Maker ECC83 data sheet'), got)
        self.assertIn(('7025', '12.6', '', 'as ECC83 (identical type): Maker ECC83 data sheet'), got)
        # The tester row of a name that got copies is replaced, as curated
        # rows replace imported ones.
        self.assertNotIn(('7025', '6.3', '', 'import: tester'), got)
        # Never through a heater pair.
        self.assertIn(('PCC83', '6.3', '', 'import: tester'), got)
        self.assertNotIn('CV4004', [x['designator'] for x in r if x['source'].startswith('as')])
        self.assertEqual([x['designator'] for x in s if x['source'].startswith('as')],
                         ['12AX7', '7025'])
        self.assertEqual(refused, [])
        self.assertIn(('12AX7', 'ECC83', 'ratings', 2), copied)

    def test_own_rows_are_kept_and_nearest_type_gives(self):
        ratings = [rating('ECC83', '6.3', PaMax='1'), rating('12AX7', '6.3', PaMax='1.2'),
                   tester_rating('7025', '6.3')]
        subs = [pair('ECC83', '12AX7', 'identical'), pair('12AX7', '7025', 'identical')]
        r, _, _, _ = self.run_case(ratings, [], subs, {'7025': {'6.3'}})
        self.assertEqual([(x['designator'], x['PaMax'], x['source']) for x in r],
                         [('ECC83', '1', 'Maker ECC83 data sheet'),
                          ('12AX7', '1.2', 'Maker 12AX7 data sheet'),
                          ('7025', '1.2', 'as 12AX7 (identical type): Maker 12AX7 data sheet')])

    def test_heater_clash_refuses_the_copy(self):
        ratings = [rating('6SN7', '6.3', PaMax='2.5'), tester_rating('B65', '12.6'),
                   tester_rating('X65', '12.6')]
        shorts = [short('6SN7', Ra='7700')]
        subs = [pair('6SN7', 'B65', 'identical'), pair('B65', 'X65', 'identical')]
        r, s, copied, refused = self.run_case(ratings, shorts, subs,
                                              {'b65': {'12.6'}, 'x65': {'12.6'}})
        self.assertEqual(copied, [])
        self.assertEqual(refused, [('B65', '6SN7', 'heater 6.3 V in the rows to copy, '
                                    '12.6 V in the tester table')])
        self.assertEqual(r, ratings)
        self.assertEqual(s, shorts)

    def test_heater_written_otherwise_is_the_same_heater(self):
        ratings = [rating('EL84', '6.30'), tester_rating('6BQ5', '6.3')]
        _, _, copied, refused = self.run_case(ratings, [], [pair('EL84', '6BQ5', 'identical')],
                                              {'6bq5': {'6.3'}})
        self.assertEqual((len(copied), refused), (1, []))

    def test_output_does_not_depend_on_input_order(self):
        ratings = [rating('A1', '6.3', PaMax='1'), rating('B1', '6.3', PaMax='2'),
                   tester_rating('C1', '6.3'), tester_rating('D1', '6.3')]
        subs = [pair('A1', 'C1', 'identical'), pair('B1', 'C1', 'identical'),
                pair('C1', 'D1', 'identical')]
        first = self.run_case(ratings, [], subs, {})
        rnd = random.Random(4)
        for _ in range(5):
            rs, ss = ratings[:], subs[:]
            rnd.shuffle(rs)
            rnd.shuffle(ss)
            got = self.run_case(rs, [], ss, {})
            self.assertEqual(sorted(map(repr, got[0])), sorted(map(repr, first[0])))
        # C1 is as near to A1 as to B1: the smaller name gives.
        self.assertIn('as A1', [x['source'] for x in first[0] if x['designator'] == 'D1'][0])


class ImpliedTest(unittest.TestCase):
    def test_cases(self):
        pairs = [('ECC88', '6DJ8', 'identical'), ('ECC88', 'E88CC', 'ratings'),
                 ('E88CC', '6922', 'identical'), ('6DJ8', '6922', 'ratings'),
                 ('ECC83', '12AX7', 'identical'), ('12AX7', '7025', 'identical'),
                 ('ECC83', 'PCC83', 'heater'),
                 # Two kinds between one pair of types: nothing implied.
                 ('X1', 'Y1', 'identical'), ('X1', 'Z1', 'pinout'), ('Y1', 'Z1', 'ratings')]
        got = {(a, b): k for a, b, k, _ in derive.implied(pairs)}
        self.assertEqual(got, {
            ('6922', 'ECC88'): 'ratings', ('6DJ8', 'E88CC'): 'ratings',
            ('12AX7', 'PCC83'): 'heater', ('7025', 'ECC83'): 'identical',
            ('7025', 'PCC83'): 'heater'})
        # Never a pair already listed, nor a name with itself.
        self.assertNotIn(('12AX7', 'ECC83'), got)

    def test_leave_one_out(self):
        pairs = [('A', 'B', 'identical'), ('B', 'C', 'identical'), ('A', 'C', 'identical'),
                 ('A', 'D', 'heater')]
        m = derive.measure_implied(pairs)
        self.assertEqual((m['hits'], m['misses'], m['unjudged']), (3, 0, 1))


class RulesTest(unittest.TestCase):
    def test_heater_family(self):
        for name, want in [('6SN7GT', ('us', 'SN7GT')), ('12SN7GT', ('us', 'SN7GT')),
                           ('ECC83', ('eu', 'CC83')), ('PCC83', ('eu', 'CC83')),
                           ('E88CC', None), ('KT88', None), ('5U4G', ('us', 'U4G')),
                           ('DAF91', None), ('300B', None)]:
            with self.subTest(name):
                self.assertEqual(derive.heater_family(name), want)

    def test_same_heater(self):
        for x, y, want in [(('6.3',), ('6.3',), True), (('12.5',), ('12.6',), True),
                           (('0.6',), ('0.625',), True), (('12',), ('12.6',), False),
                           (('6.3',), ('6.3', '12.6'), False), (('6.3', '12.6'), ('12.6', '6.3'), True),
                           (('7',), ('7.5',), False)]:
            with self.subTest(x=x, y=y):
                self.assertEqual(derive.same_heater(x, y), want)

    def test_candidates(self):
        tp1, tp2 = (('250', '', '-2', '1.2', '1.6'),), (('250', '', '-8', '9', '2.6'),)
        tester = {
            'ECC83': ('9A', ('6.3',), tp1), '12AX7': ('9A', ('6.3',), tp1),
            '12AX7A': ('9A', ('6.3',), tp1),          # a version: not identical
            'PCC83': ('9A', ('7',), tp1),
            '5751': ('9A', ('6.3',), tp2),
            '6SN7': ('8BD', ('6.3',), tp2), '12SN7': ('8BD', ('12.6',), tp2),
            '12SN7GT': ('8BD', ('12.6',), tp2),
        }
        c = derive.candidates(tester)
        self.assertEqual(c['R1'], [('12AX7', 'ECC83'), ('12AX7A', 'ECC83'), ('12SN7', '12SN7GT')])
        self.assertEqual(c['R2'], [('12AX7', '5751'), ('12AX7A', '5751'), ('5751', 'ECC83')])
        self.assertEqual(c['R3'], [('12SN7', '6SN7'), ('ECC83', 'PCC83')])
        self.assertEqual(c['R4'], [('12AX7', 'PCC83'), ('12AX7A', 'PCC83'), ('12SN7', '6SN7'),
                                   ('12SN7GT', '6SN7'), ('ECC83', 'PCC83')])

    def test_judge(self):
        truth = derive.Truth(
            [('ECC83', '12AX7', 'identical'), ('12AX7', '5751', 'ratings'),
             ('ECC83', 'PCC83', 'heater'), ('PCC83', 'UCC83', 'heater'),
             ('6SN7', '5692', 'ratings'), ('EL84', '6BQ5', 'identical')],
            facts={'ecc83': {'mu': 100.0}, 'el84': {'mu': 19.0, 'PaMax': 12.0},
                   '6sn7': {'mu': 20.0, 'Vh': {6.3}, 'PaMax': 2.5}, '5692': {'Vh': {6.3}}})
        for a, b, kind, want in [
                ('12AX7', 'ECC83', 'identical', True),
                ('5751', 'ECC83', 'ratings', True),     # a listed pair holds for the type
                ('5751', 'ECC83', 'identical', False),
                ('UCC83', '12AX7', 'heater', True),     # heater variants of one system
                ('EL84', 'ECC83', 'identical', False),  # known apart: mu 19 and 100
                ('EL84', '6SN7', 'identical', False),
                ('6BQ5', '6SN7', 'identical', None),    # no keyed data for 6BQ5
                ('ECC83', 'ECC99', 'identical', None),  # ECC99 not hand-checked
        ]:
            with self.subTest(a=a, b=b, kind=kind):
                self.assertEqual(truth.judge(a, b, kind), want)

    def test_measure_gate_and_no_override(self):
        truth = derive.Truth([('A%d' % i, 'B%d' % i, 'identical') for i in range(30)])
        good = [('A%d' % i, 'B%d' % i) for i in range(27)] + [('A1', 'A2'), ('A3', 'B4')]
        m = derive.measure({'R1': good, 'R3': good[:10]}, truth)
        # Pairs between different types are not judged without keyed data.
        self.assertEqual((m['R1']['hits'], m['R1']['misses'], m['R1']['unjudged']), (27, 0, 2))
        self.assertTrue(m['R1']['accepted'])
        self.assertFalse(m['R3']['accepted'])          # R3 proposes heater: all misses
        m['R3']['accepted'] = True
        existing = {'a0\tb0'}
        out = derive.derive_pairs({'R1': good, 'R3': good[:10]}, m, truth, existing)
        keys = [(r['tube'], r['substitute'], r['kind']) for r in out]
        self.assertNotIn(('A0', 'B0', 'identical'), keys)
        # The truth says identical: a heater candidate is dropped, not added.
        self.assertFalse([k for k in keys if k[2] == 'heater'])
        self.assertIn(('A1', 'A2', 'identical'), keys)
        self.assertEqual(out[0]['source'],
                         'derived: same basing, heater and tester settings (rule R1)')


    def test_derived_pairs_carry_to_identical_types(self):
        truth = derive.Truth([('6SN7', 'B65', 'identical'), ('6SN7', 'ECC33', 'identical'),
                              ('ECC33', '12SN7', 'ratings')])
        cands = {'R3': [('12SN7', '6SN7'), ('14SN7', '6SN7')]}
        measured = {'R3': {'accepted': True}}
        out = derive.derive_pairs(cands, measured, truth, set(),
                                  {'b65': 'B65', 'ecc33': 'ECC33', '6sn7': '6SN7'})
        # 12SN7 / 6SN7 is contradicted: ECC33, one type with 6SN7, is a rated
        # version of the 12SN7 by the hand-checked pairs.
        self.assertEqual([(r['tube'], r['substitute'], r['source']) for r in out], [
            ('14SN7', '6SN7', 'derived: same type number and basing, another heater (rule R3)'),
            ('14SN7', 'B65', 'derived: rule R3 pair 14SN7 / 6SN7, carried to identical types'),
            ('14SN7', 'ECC33', 'derived: rule R3 pair 14SN7 / 6SN7, carried to identical types')])


if __name__ == '__main__':
    unittest.main()
