# SPDX-License-Identifier: GPL-3.0-or-later
"""Pinouts from published maps and keyings from memory; the Notes markers."""
import csv
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import import_all  # noqa: E402
import pins  # noqa: E402
import tables  # noqa: E402


def arr(*fns, **caps):
    out = {p: '' for p in tables.POSITIONS}
    out.update({str(i + 1): f for i, f in enumerate(fns)})
    out.update(caps)
    return out


BEAM = arr('', 'Heater', 'Anode', 'Grid 2', 'Grid 1', '', 'Heater', 'Cathode')


class TesterComparisonTest(unittest.TestCase):
    def test_what_the_tester_can_and_cannot_tell(self):
        tester = arr('Cathode', 'Heater', 'Anode', 'Grid 2', 'Grid 1', '', 'Heater', 'Cathode')
        cases = [
            # The tester ties a suppressor to the cathode: grid 3 on pin 1 is no fault.
            (arr('Grid 3', 'Heater', 'Anode', 'Grid 2', 'Grid 1', '', 'Heater', 'Cathode'), True),
            (arr('Cathode', 'Filament', 'Anode (1)', 'Grid 2', 'Grid 1', '', 'Heater', 'Cathode'),
             True),
            # Grids exchanged, an anode lost: faults.
            (arr('Cathode', 'Heater', 'Anode', 'Grid 1', 'Grid 2', '', 'Heater', 'Cathode'), False),
            (arr('Cathode', 'Heater', '', 'Grid 2', 'Grid 1', '', 'Heater', 'Cathode'), False),
        ]
        for keyed, want in cases:
            with self.subTest(keyed=keyed):
                self.assertEqual(pins.matches_tester('Octal', keyed, 'Octal', tester), want)
        self.assertFalse(pins.matches_tester('Loctal', tester, 'Octal', tester))


def keyings(*rows_by_keyer):
    return {k: {'x': ('X', base, p, sure)} for k, (base, p, sure) in zip(pins.KEYERS, rows_by_keyer)
            if p is not None}


class AgreementTest(unittest.TestCase):
    def test_rules(self):
        other = dict(BEAM, **{'4': 'Grid 1', '5': 'Grid 2'})
        two = keyings(('Octal', BEAM, True), ('Octal', BEAM, False), ('Octal', other, True))
        self.assertEqual(pins.agreed(two, 'x', 2, False)[:2], ('Octal', BEAM))
        self.assertIsNone(pins.agreed(two, 'x', 3, False))
        self.assertIsNone(pins.agreed(two, 'x', 2, True))   # only one of the two is sure
        # A keying left blank is no vote.
        self.assertIsNone(pins.agreed(keyings(('Octal', BEAM, True), ('Octal', None, True),
                                              ('Octal', other, True)), 'x', 2, False))

    def test_sections_written_differently_agree_without_them(self):
        a = arr('', 'Heater', 'Diode anode (1)', '', 'Diode anode (2)', '', 'Heater')
        b = arr('', 'Heater', 'Diode anode (2)', '', 'Diode anode (1)', '', 'Heater')
        got = pins.agreed(keyings(('Octal', a, False), ('Octal', b, False), ('Octal', a, False)),
                          'x', 3, False)
        self.assertEqual(got[1]['3'], 'Diode anode')

    def test_rule_chosen_only_at_97_percent_on_20_types(self):
        def m(h, miss):
            return (['t%d' % i for i in range(h)], ['m%d' % i for i in range(miss)])
        measured = {'two of three agree': m(40, 1), 'two of three agree, both sure': m(20, 0),
                    'all three agree': m(30, 0), 'all three agree, all sure': m(10, 0)}
        # The largest sample at 97 % or more: 40 of 41 (97.6 %) before 30 of 30.
        self.assertEqual(pins.chosen_rule(measured), 'two of three agree')
        measured['two of three agree'] = m(40, 2)   # 95.2 %
        self.assertEqual(pins.chosen_rule(measured), 'all three agree')
        measured['all three agree'] = m(19, 0)
        self.assertEqual(pins.chosen_rule(measured), 'two of three agree, both sure')
        measured['two of three agree, both sure'] = m(19, 0)
        self.assertIsNone(pins.chosen_rule(measured))

    def test_with_two_rounds_only_a_rule_that_hears_all_six(self):
        def m(h):
            return (['t%d' % i for i in range(h)], [])
        measured = {'two of three agree': m(40), 'round 2: two of three agree': m(35),
                    'three or more of six agree, none contradicts': m(25),
                    'four or more of six agree, none contradicts': m(25)}
        self.assertEqual(pins.chosen_rule(measured, pins.KEYERS[:3]), 'two of three agree')
        # Equal figures: the one that gives more names a pinout.
        self.assertEqual(pins.chosen_rule(measured, pins.KEYERS, {
            'three or more of six agree, none contradicts': 40,
            'four or more of six agree, none contradicts': 30}),
            'three or more of six agree, none contradicts')

    def test_lower_bound(self):
        # All of n right: the exact one-sided bound is 0.05 ** (1 / n).
        for n in (20, 26, 100):
            self.assertAlmostEqual(pins.lower_bound(n, n), 0.05 ** (1.0 / n), places=6)
        self.assertLess(pins.lower_bound(29, 29), 0.97)
        self.assertAlmostEqual(pins.lower_bound(0, 10), 0.0)
        self.assertLess(pins.lower_bound(9, 10), pins.lower_bound(10, 10))


class SixKeyingsTest(unittest.TestCase):
    """Two rounds of three keyings."""

    def test_sections_agree_only_when_exchanged_consistently(self):
        a = arr('Anode (2)', 'Grid 1 (2)', 'Cathode (2)', 'Heater', 'Heater',
                'Anode (1)', 'Grid 1 (1)', 'Cathode (1)')
        swapped = arr('Anode (1)', 'Grid 1 (1)', 'Cathode (1)', 'Heater', 'Heater',
                      'Anode (2)', 'Grid 1 (2)', 'Cathode (2)')
        # One grid paired with the other section's anode and cathode.
        crossed = arr('Anode (2)', 'Grid 1 (1)', 'Cathode (2)', 'Heater', 'Heater',
                      'Anode (1)', 'Grid 1 (2)', 'Cathode (1)')
        self.assertTrue(pins.same_arrangement(('B9A', a), ('B9A', swapped)))
        self.assertFalse(pins.same_arrangement(('B9A', a), ('B9A', crossed)))
        # The sections as most keyers number them.
        got = pins.agreed(keyings(('B9A', a, False), ('B9A', swapped, False), ('B9A', a, False)),
                          'x', 3, False)
        self.assertEqual(got[1], a)

    def test_a_pin_named_as_wired_agrees_and_the_fuller_name_is_kept(self):
        bare = dict(BEAM)
        full = dict(BEAM, **{'8': 'Cathode and beam plates'})
        got = pins.agreed(keyings(('Octal', bare, False), ('Octal', full, False),
                                  ('Octal', full, False)), 'x', 3, False)
        self.assertEqual(got[1]['8'], 'Cathode and beam plates')
        # Another electrode on the pin is no such agreement.
        self.assertFalse(pins.same_arrangement(('Octal', bare),
                                               ('Octal', dict(BEAM, **{'8': 'Grid 3'}))))

    def test_rules_of_six(self):
        other = dict(BEAM, **{'4': 'Grid 1', '5': 'Grid 2'})
        rule = {r.name: r for r in pins.RULES}
        three = 'three or more of six agree, none contradicts'
        either = 'three or more of six agree and none contradicts, or five or more agree'
        cases = [
            # (keyings k1..k6, None for a blank one) -> (three none contradicts, either)
            ((BEAM, None, BEAM, None, BEAM, None), (True, True)),
            ((BEAM, None, BEAM, other, BEAM, None), (False, False)),
            ((BEAM, BEAM, BEAM, other, BEAM, BEAM), (False, True)),
            ((BEAM, BEAM, None, other, None, None), (False, False)),
        ]
        for rows, want in cases:
            ks = keyings(*[('Octal', p, False) for p in rows])
            for name, w in zip((three, either), want):
                with self.subTest(rows=rows, rule=name):
                    self.assertEqual(pins.agreed_by(ks, 'x', rule[name]) is not None, w)
        # Two rounds' majorities must give the same pins.
        ks = keyings(*[('Octal', p, False) for p in (BEAM, BEAM, other, other, other, BEAM)])
        self.assertIsNone(pins.agreed_by(ks, 'x', rule["two rounds' majorities agree"]))
        ks = keyings(*[('Octal', p, False) for p in (BEAM, BEAM, other, BEAM, other, BEAM)])
        self.assertIsNotNone(pins.agreed_by(ks, 'x', rule["two rounds' majorities agree"]))

    def test_a_battery_pentodes_suppressor_on_the_filament(self):
        # As round 2 writes it; the tester sees a filament end there.
        self.assertEqual(pins.our_function('Filament; Grid 3'), 'Filament and grid 3')
        keyed = arr('Filament and grid 3', 'Anode', 'Grid 2', '', 'Grid 1', '', 'Filament')
        tester = arr('Heater', 'Anode', 'Grid 2', '', 'Grid 1', '', 'Heater')
        self.assertTrue(pins.matches_tester('B7G', keyed, 'B7G', tester))
        self.assertTrue(pins.same_arrangement(('B7G', keyed), ('B7G', dict(keyed, **{'1': 'Filament'}))))

    def test_descriptions(self):
        cases = [
            (arr('', 'Cathode', '', '', 'Diode anode', '', 'Cathode'), 'Cold-cathode diode'),
            (arr('', 'Heater', '', 'Diode anode', '', 'Diode anode', '', 'Heater and cathode'),
             'Full-wave rectifier'),
            (arr('', 'Heater', 'Diode anode (2)', 'Cathode (2)', 'Diode anode (1)', '', 'Heater',
                 'Cathode (1)'), 'Double diode'),
        ]
        for p, want in cases:
            with self.subTest(want=want):
                self.assertEqual(pins.describe(p), want)

    def test_a_rectifiers_anode_numbers_are_dropped(self):
        a = arr('', 'Heater', '', 'Diode anode (2)', '', 'Diode anode (1)', '', 'Heater and cathode')
        b = arr('', 'Heater', '', 'Diode anode (1)', '', 'Diode anode (2)', '', 'Heater and cathode')
        got = pins.agreed(keyings(('Octal', a, False), ('Octal', b, False), ('Octal', a, False)),
                          'x', 3, False)
        self.assertEqual((got[1]['4'], got[1]['6']), ('Diode anode', 'Diode anode'))


class AddPinsTest(unittest.TestCase):
    """A plain published map goes in with its origin; one its finder flags
    goes in only where the keyings agree with it."""

    def test_published_maps(self):
        with tempfile.TemporaryDirectory() as src, tempfile.TemporaryDirectory() as data:
            os.mkdir(os.path.join(src, pins.PUBLISHED_DIR))
            with open(os.path.join(src, pins.PUBLISHED_DIR, 'maps.csv'), 'w', newline='') as f:
                w = csv.writer(f)
                w.writerow(['designator', 'base', 'basing_code', 'pin', 'function', 'origin',
                            'licence', 'note'])
                odd = dict(BEAM, **{'1': 'Grid 3'})
                for name, m in (('KT90', BEAM), ('6P45S', BEAM), ('X1', odd)):
                    for p, fn in m.items():
                        if fn:
                            w.writerow([name, 'Octal', '', p, fn, 'some/cad db.js', 'MIT', ''])
            tubes = [{'designator': n, 'basing': '', 'source': 's'} for n in ('KT90', '6P45S', 'X1')]
            basings = [dict(BEAM, basing='7AC', base='Octal', description='', source='')]
            rep = pins.add_pins(tubes, basings, {}, src, data, {}, None)
        self.assertEqual([(r['designator'], r['basing']) for r in tubes][:2],
                         [('KT90', '7AC'), ('6P45S', '')])
        self.assertIn('published pin map', tubes[0]['source'])
        # The Pinout tab names whose map it is.
        self.assertEqual(tubes[0]['origin'], 'published pin map (cad)')
        self.assertEqual(pins.map_maker('Debian lepton-eda 1.9.18-1 sym/tube/35Z5GT-1.sym'),
                         'lepton-eda symbol')
        # An arrangement only this source gives says so beside its picture.
        new = [b for b in basings if b['basing'] == tubes[2]['basing']]
        self.assertEqual(len(new), 1)
        self.assertIn('published pin map', new[0]['description'])
        self.assertEqual([d for d, _ in rep['published_out']], ['6P45S'])


class SectionRowsTest(unittest.TestCase):
    def test_a_section_never_takes_the_other_sections_limits(self):
        def row(vh, notes, **f):
            r = {'designator': 'PCL82', 'Vh': vh, 'Notes': notes}
            r.update(f)
            return r
        keyed_triode = row('16', 'Triode section')
        once_pentode = row('16', 'Pentode section', VaMax='250', PaMax='7')
        once_triode = row('', 'Triode section', VaMax='250', PaMax='1')
        self.assertFalse(import_all.same_section_rating_row(keyed_triode, once_pentode))
        self.assertTrue(import_all.same_section_rating_row(keyed_triode, once_triode))
        self.assertTrue(import_all.same_section_rating_row(row('16', ''), once_pentode))
        self.assertFalse(import_all.same_section_rating_row(row('6.3', 'Triode section'),
                                                            row('16', 'Triode section')))


class NotesMarkerTest(unittest.TestCase):
    def test_markers_first(self):
        cases = [
            ('push-pull; values for two tubes; Zout anode to anode',
             'Two tubes, push-pull; Zout anode to anode'),
            ('push-pull, values for two tubes', 'Two tubes, push-pull'),
            ('Two tubes, common cathode resistor', 'Two tubes, common cathode resistor'),
            ('triode section', 'Triode section'),
            ('rated point; pentode section', 'Pentode section; rated point'),
            ('Per section; twin triode', 'Per section; twin triode'),
            ('sections in series', 'sections in series'),
            ('single tube', 'single tube'),
        ]
        for notes, want in cases:
            with self.subTest(notes=notes):
                self.assertEqual(import_all.marked_notes(notes), want)


if __name__ == '__main__':
    unittest.main()
