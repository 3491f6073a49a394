# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of the data audit: each check catches its fault and passes a sound
row, exceptions excuse only what they name, and --check fails on a stale
AUDIT.md."""
import io
import os
import shutil
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import audit  # noqa: E402
import tubeimport as ti  # noqa: E402

HAND = 'Maker data sheet'
TESTER = 'import: tester'


def table(columns, rows):
    return ti.csv_text(columns, [dict(zip(columns, r)) for r in rows])


PINS = ['TC1', 'TC2'] + [str(i) for i in range(1, 13)]


def basing(name, base, *pins):
    return [name, base, ''] + list(pins) + [''] * (14 - len(pins)) + ['x']


class AuditTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.write_tables()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, text):
        with open(os.path.join(self.dir, name), 'w') as f:
            f.write(text)

    def write_tables(self, ratings=(), shorts=(), subs=(), exceptions=None):
        r9 = ['', '', 'Anode', 'Grid 1', 'Cathode', 'Heater', 'Heater', 'Anode', 'Grid 1',
              'Cathode', 'Heater centre tap']
        self.write('tubes.csv', table(ti.TUBE_COLUMNS, [
            ['ECC83', '9A', HAND], ['12AX7', '9A-T', TESTER], ['EL84', '9CV', TESTER],
            ['6BQ5', '9CV', TESTER], ['EZ80', '', TESTER], ['X1', '9A', TESTER]]))
        self.write('basings.csv', table(ti.BASING_COLUMNS, [
            basing('9A', 'B9A', *r9[2:]),
            # The tester's view of the same arrangement, sections aside.
            basing('9A-T', 'B9A', 'Anode (2)', 'Grid 1 (2)', 'Cathode', 'Heater', 'Heater',
                   'Anode (1)', 'Grid 1 (1)', 'Cathode', 'Heater'),
            basing('9CV', 'B9A', '', 'Grid 1', 'Cathode', 'Heater', 'Heater', '', 'Anode', '',
                   'Grid 2')]))
        self.write('testerinfo.csv', table(['designator', 'Vh', 'class'], [
            ['ECC83', '6.3', 'Double triode'], ['12AX7', '6.3', 'Double triode'],
            ['EL84', '6.3', 'Pentode'], ['6BQ5', '6.3', 'Pentode'],
            ['EZ80', '6.3', 'Rectifier'], ['X1', '12.5', 'Double triode']]))
        base_ratings = [
            ['ECC83', '6.3', '0.3', '300', '', '180', '1', '', '', '1.6', '0.46', '1.7', '', HAND],
            ['EL84', '6.3', '0.76', '300', '300', '100', '12', '2', '65', '', '', '', '', HAND],
            ['EZ80', '6.3', '0.6', '', '', '', '', '', '', '', '', '', '', TESTER]]
        self.write('ratings.csv', table(ti.RATING_COLUMNS, base_ratings + list(ratings)))
        base_shorts = [
            ['ECC83', 'A1', '250', '', '-2', '1.2', '', '62500', '1.6'] + [''] * 8 +
            ['mu 100', HAND],
            ['EL84', 'A1', '250', '250', '-7.3', '48', '5.5', '38000', '11.3'] + [''] * 8 +
            ['', HAND]]
        self.write('shortdata.csv', table(ti.SHORT_COLUMNS, base_shorts + list(shorts)))
        self.write('substitutes.csv', table(ti.SUBSTITUTE_COLUMNS, [
            ['ECC83', '12AX7', 'identical', HAND], ['EL84', '6BQ5', 'identical', HAND]]
            + list(subs)))
        if exceptions is not None:
            self.write('audit_exceptions.csv', table(audit.EXCEPTION_COLUMNS, exceptions))

    def failures(self):
        results = audit.run_checks(audit.Data(self.dir))
        return {(check, name) for check, (_, fails) in results.items() for name, _ in fails}

    def test_sound_tables_pass(self):
        self.assertEqual(self.failures(), set())

    def test_each_check_catches_its_fault(self):
        short = lambda *v: list(v) + [''] * (18 - len(v)) + [HAND]  # noqa: E731
        cases = [
            ('heater', 'X1', dict(ratings=[['X1', '6.3'] + [''] * 11 + [HAND]]), None),
            # The tester writes 12.5 V for 12.6 V: the same heater.
            (None, None, dict(ratings=[['X1', '12.6'] + [''] * 11 + [HAND]]), None),
            ('mu', 'ECC83', dict(shorts=[short('ECC83', 'A1', '100', '', '-1', '0.5', '',
                                               '80000', '1.6', '', '', '', '', '', '', '', '',
                                               'mu 100')]), None),
            ('anode', 'EL84', dict(shorts=[short('EL84', 'A', '300', '', '', '48')]), None),
            # Push-pull: Ia is for two tubes.
            (None, None, dict(shorts=[short('EL84', 'A push-pull', '300', '', '', '72')]), None),
            # Class AB rows are not class A operating points.
            (None, None, dict(shorts=[short('EL84', 'AB1', '300', '', '', '90')]), None),
            ('screen', 'EL84', dict(shorts=[short('EL84', 'A1', '250', '300', '', '10',
                                                  '8')]), None),
            ('identical', 'ECC83/EL84', dict(subs=[['ECC83', 'EL84', 'identical', HAND]]), None),
            ('identical', 'ECC83/X1', dict(subs=[['ECC83', 'X1', 'identical', HAND]]), None),
            ('pairs', '6BQ5/EL84', dict(subs=[['6BQ5', 'EL84', 'ratings', HAND]]), None),
            ('range', 'EL84', dict(ratings=[['EL84', '6.3', '760'] + [''] * 10 + [HAND]]), None),
            ('range', 'ECC83', dict(ratings=[['ECC83', '12.6', '', '', '300', '', '', '2', '',
                                              '', '', '', '', HAND]]), None),
            ('range', 'EZ80', dict(ratings=[['EZ80', '6.3', '', '', '', '', '', '', '', '5',
                                             '', '', '', HAND]]), None),
            ('range', 'EL84', dict(ratings=[['EL84', '6.3', '', '', '', '', '', '', '', '', '',
                                             '12', '', HAND]]), None),
        ]
        for check, name, tables, _ in cases:
            with self.subTest(check=check, name=name, tables=tables):
                self.write_tables(**tables)
                want = {(check, name)} if check else set()
                self.assertEqual(self.failures(), want)

    def run_audit(self, *args):
        out = io.StringIO()
        with redirect_stdout(out):
            rc = audit.main(['--data', self.dir] + list(args))
        return rc, out.getvalue()

    def test_exceptions_and_check_mode(self):
        bad = [['EL84', 'A', '300', '', '', '48'] + [''] * 12 + [HAND]]
        self.write_tables(shorts=bad)
        rc, out = self.run_audit('--check')
        self.assertEqual(rc, 1)
        self.assertIn('anode, EL84: Va 300 V x Ia 48 mA = 14.4 W, PaMax 12 W', out)
        # Excused with a reason: passes once AUDIT.md is written.
        self.write_tables(shorts=bad, exceptions=[['anode', 'el84', 'supply voltage given']])
        self.assertEqual(self.run_audit('--check')[0], 1)      # no AUDIT.md yet
        self.assertEqual(self.run_audit()[0], 0)
        self.assertEqual(self.run_audit('--check')[0], 0)
        with open(os.path.join(self.dir, 'AUDIT.md')) as f:
            self.assertIn('Excused: supply voltage given', f.read())
        # An exception with no reason, or one that excuses nothing, fails.
        for exc in ([['anode', 'EL84', '']], [['anode', 'EL84', 'x'], ['mu', 'EL84', 'old']],
                    [['anode', 'EL84', 'x'], ['colour', 'EL84', 'y']]):
            with self.subTest(exc=exc):
                self.write_tables(shorts=bad, exceptions=exc)
                self.run_audit()
                self.assertEqual(self.run_audit('--check')[0], 1)

    def test_family_of_the_common_list_wins_over_the_tester_class(self):
        os.makedirs(os.path.join(self.dir, 'curated'))
        self.write(os.path.join('curated', 'common.csv'),
                   'designator,family,category,region,source\n'
                   'ECC83,power pentode,power,EU,x\n'      # as if the tester misfiled it
                   '0A2,regulator,regulator,US,x\n')
        self.write_tables(ratings=[['ECC83', '12.6', '', '', '300', '', '', '2'] + [''] * 5 + [HAND],
                                   ['0A2', '6.3'] + [''] * 11 + [HAND]])
        self.assertEqual(self.failures(), {('range', '0A2')})

    def test_pair_exception_in_either_order(self):
        self.write_tables(subs=[['6BQ5', 'EL84', 'ratings', HAND]],
                          exceptions=[['pairs', 'el84/6bq5', 'two lists differ']])
        self.run_audit()
        self.assertEqual(self.run_audit('--check')[0], 0)

    def test_counts(self):
        rc, out = self.run_audit('--counts')
        self.assertEqual(rc, 0)
        self.assertEqual([int(line.split()[0]) for line in out.splitlines()], [2, 2, 1, 2])


if __name__ == '__main__':
    unittest.main()
