# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of the double-keying comparison: what counts as agreement, how rows
are matched, what is left out and reported, and a whole run on two tiny
keyings that must copy only finished keyings and be reproducible."""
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

import keying  # noqa: E402
import tubeimport as ti  # noqa: E402


class AgreeTest(unittest.TestCase):
    CASES = [
        # a, b, agreed text or None
        ('6.3', '6.3', '6.3'),
        ('6.3', '6.30', '6.3'),        # trailing zero: same figure
        ('0.5', '0.52', '0.5'),        # coarser precision is one decimal
        ('1.65', '1.7', '1.7'),        # half up
        ('1.6', '1.65', None),
        ('300', '330', None),
        ('100', '101', None),          # no percentage tolerance
        ('250', '250.4', '250'),
        ('-2', '-2.0', '-2'),
        ('-2', '2', None),             # a lost sign is a disagreement
        ('', '', ''),
        ('', '0', None),               # a blank is not a zero
        ('0', '', None),
        ('A1', 'a1', 'A1'),            # texts: case and spacing aside
        ('AB1', 'A1', None),
        ('.5', '0.5', '0.5'),
    ]

    def test_cases(self):
        for a, b, want in self.CASES:
            with self.subTest(a=a, b=b):
                self.assertEqual(keying.agree(a, b), want)
                # Symmetric, except that a text is written as keying a has it.
                self.assertEqual(keying.agree(b, a) is None, want is None)


def rating(d, vh, **kw):
    r = {c: '' for c in ti.RATING_COLUMNS}
    r.update(designator=d, Vh=vh, source='Maker %s data sheet' % d, _line=2)
    r.update(kw)
    return r


def short(d, cls, va, **kw):
    r = {c: '' for c in ti.SHORT_COLUMNS}
    r.update(designator=d, Class=cls, Va=va, source='Maker %s data sheet' % d, _line=2)
    r.update(kw)
    return r


def sub(a, b, kind):
    return {'tube': a, 'substitute': b, 'kind': kind, 'source': 'Maker %s data sheet' % b,
            '_line': 2}


class ComparePartTest(unittest.TestCase):
    def compare(self, a, b):
        return keying.compare_part('part1', a, b)

    def test_ratings_match_by_designator_and_heater(self):
        a = {'ratings.csv': [rating('ECC83', '6.3', Ih='0.3', VaMax='300', PaMax='1'),
                             rating('ECC83', '12.6', Ih='0.15'),
                             rating('EL84', '6.3', PaMax='12')]}
        b = {'ratings.csv': [rating('ecc83', '12.60', Ih='0.150'),
                             rating('ECC83', '6.30', Ih='0.3', VaMax='330', PaMax='1.0'),
                             rating('EL86', '6.3', PaMax='12')]}
        res = self.compare(a, b)
        rows = res.rows['ratings.csv']
        self.assertEqual([(r['designator'], r['Vh'], r['Ih']) for r in rows],
                         [('ECC83', '6.3', '0.3'), ('ECC83', '12.6', '0.15')])
        # The disagreeing maximum stays blank and is listed with both values.
        self.assertEqual(rows[0]['VaMax'], '')
        self.assertEqual(rows[0]['PaMax'], '1')
        self.assertIn(('ratings.csv', 'ECC83, Vh 6.3', 'VaMax', '300', '330'), res.disagreed)
        # Rows keyed once do not go in; both are listed.
        self.assertEqual(sorted((k, key) for t, k, key, _ in res.only),
                         [('a', 'EL84, Vh 6.3'), ('b', 'EL86, Vh 6.3')])
        self.assertEqual(res.matched['ratings.csv'], 2)
        self.assertTrue(rows[0]['source'].endswith('; keyed twice'))

    def test_blank_against_figure_is_a_disagreement(self):
        res = self.compare({'ratings.csv': [rating('6V6', '6.3', Cgk='')]},
                           {'ratings.csv': [rating('6V6', '6.3', Cgk='9')]})
        self.assertEqual(res.rows['ratings.csv'][0]['Cgk'], '')
        self.assertEqual(len(res.disagreed), 1)

    def test_shortdata_match_by_class_and_anode_voltage(self):
        a = {'shortdata.csv': [short('EL84', 'A1', '250', Ia='48', S='11.3', Notes='from a'),
                               short('EL84', 'AB1 push-pull', '250', Ia='20'),
                               short('EL84', 'A1', '250', Ia='36')]}
        b = {'shortdata.csv': [short('EL84', 'AB1 PUSH-PULL', '250.0', Ia='20'),
                               short('EL84', 'A1', '250', Ia='48', S='11.3', Notes='from b')]}
        res = self.compare(a, b)
        rows = res.rows['shortdata.csv']
        self.assertEqual([(r['Class'], r['Ia']) for r in rows],
                         [('A1', '48'), ('AB1 push-pull', '20')])
        self.assertEqual(rows[0]['Notes'], 'from a')
        self.assertEqual([(t, k) for t, k, _, _ in res.only], [('shortdata.csv', 'a')])

    def test_bad_figure_is_reported_and_the_row_keeps_the_rest(self):
        a = {'shortdata.csv': [short('6SN7', 'A1', '250', Ia='9', S='2.6', Ra='7700')]}
        b = {'shortdata.csv': [short('6SN7', 'A1', '250', Ia='9', S='2,6', Ra='7700')]}
        res = self.compare(a, b)
        row = res.rows['shortdata.csv'][0]
        self.assertEqual((row['Ia'], row['Ra'], row['S']), ('9', '7700', ''))
        self.assertEqual(len(res.bad), 1)
        self.assertIn("S '2,6' is not a number", res.bad[0][1])

    def test_substitutes_need_the_same_pair_and_kind(self):
        a = {'substitutes.csv': [sub('ECC83', '12AX7', 'identical'), sub('EL84', '6BQ5', 'identical'),
                                 sub('6SN7', '6SN7GTB', 'ratings'), sub('EL34', 'KT77', 'pinout')]}
        b = {'substitutes.csv': [sub('12ax7', 'ECC83', 'identical'), sub('6BQ5', 'EL84', 'ratings'),
                                 sub('6SN7GTB', '6SN7', 'Ratings')]}
        res = self.compare(a, b)
        self.assertEqual([(r['tube'], r['substitute'], r['kind'])
                          for r in res.rows['substitutes.csv']],
                         [('ECC83', '12AX7', 'identical'), ('6SN7', '6SN7GTB', 'ratings')])
        self.assertEqual(res.disagreed, [('substitutes.csv', 'EL84 / 6BQ5', 'kind',
                                          'identical', 'ratings')])
        self.assertEqual([key for _, _, key, _ in res.only], ['EL34 / KT77'])

    def test_earlier_keying_settles_a_disagreement(self):
        a = {'ratings.csv': [rating('6V6GT', '6.3', VaMax='315', PaMax='12', Cgk='9')]}
        b = {'ratings.csv': [rating('6V6GT', '6.3', VaMax='350', PaMax='14', Cgk='')]}
        earlier = {'ratings.csv': [rating('6V6GT', '6.3', VaMax='315', PaMax='13', Cgk='',
                                          source='RCA 6V6GT data sheet')]}
        res = keying.compare_part('part1', a, b, earlier)
        row = res.rows['ratings.csv'][0]
        # 315 is given by a and by the earlier keying: two agree.
        self.assertEqual((row['VaMax'], row['PaMax'], row['Cgk']), ('315', '', ''))
        self.assertTrue(row['source'].endswith('VaMax as keyed earlier from RCA 6V6GT data sheet'))
        self.assertEqual([d[2] for d in res.settled], ['VaMax'])
        # A blank of the earlier keying settles nothing; both stay disputed.
        self.assertEqual([d['figure'] for d in res.disputes], ['PaMax', 'Cgk'])

    def test_row_without_any_source_is_left_out(self):
        a = {'ratings.csv': [rating('6AU6', '6.3', source='')]}
        b = {'ratings.csv': [rating('6AU6', '6.3', source='')]}
        res = self.compare(a, b)
        self.assertEqual(res.rows['ratings.csv'], [])
        self.assertEqual(len(res.left_out), 1)


class AcrossPartsTest(unittest.TestCase):
    """A designator keyed in two parts: figure by figure, what either part
    agreed on goes in; where both parts agreed on different values the
    figure is blank and disputed."""

    def part(self, name, a, b):
        return keying.compare_part(name, a, b)

    def test_rows_of_two_parts_combine_per_figure(self):
        p1 = self.part('part1',
                       {'ratings.csv': [rating('EL34', '6.3', Ih='1.5', VaMax='800', PaMax='25',
                                               Cgk='15')],
                        'shortdata.csv': [short('EL34', 'A1', '250', Ia='100', S='11')]},
                       {'ratings.csv': [rating('EL34', '6.3', Ih='1.5', VaMax='800', PaMax='27',
                                               Cgk='')],
                        'shortdata.csv': [short('EL34', 'A1', '250', Ia='100', S='11')]})
        p4 = self.part('part4',
                       {'ratings.csv': [rating('EL34', '6.30', Ih='1.5', VaMax='750',
                                               PaMax='25', Vg2Max='425', Cgk='15.2')],
                        'shortdata.csv': [short('EL34', 'A1', '250', Ia='100', S='11', Ra='15000'),
                                          short('EL34', 'AB1 push-pull', '400', Ia='60')]},
                       {'ratings.csv': [rating('EL34', '6.3', Ih='1.5', VaMax='750', PaMax='25',
                                               Vg2Max='425', Cgk='15')],
                        'shortdata.csv': [short('EL34', 'A1', '250', Ia='100', S='11', Ra='15000'),
                                          short('EL34', 'AB1 push-pull', '400', Ia='60')]})
        m = keying.merged_rows([p1, p4])
        rows = m.rows['ratings.csv']
        self.assertEqual(len(rows), 1)
        r = rows[0]
        # Agreed in part4 only: in. Disputed in part1, agreed in part4: in.
        self.assertEqual((r['Vg2Max'], r['PaMax']), ('425', '25'))
        # Agreed in both parts, differently: blank and disputed.
        self.assertEqual(r['VaMax'], '')
        self.assertIn(('part4', 'ratings.csv', 'EL34, Vh 6.3', 'VaMax', '800', '750'), m.conflicts)
        # Disputed in part1 (15 against blank), agreed in part4 (15 and 15.2).
        self.assertEqual(r['Cgk'], '15')
        self.assertEqual(sorted(c for _, _, _, c, _, _ in m.settled), ['Cgk', 'PaMax'])
        self.assertEqual([(d['designator'], d['figure']) for d in m.disputes], [('EL34', 'VaMax')])
        # The same operating point merges; a new one is added after it.
        shorts = m.rows['shortdata.csv']
        self.assertEqual([(s['Class'], s['Ra']) for s in shorts],
                         [('A1', '15000'), ('AB1 push-pull', '')])
        self.assertEqual(m.new_rows, [('part4', 'shortdata.csv', 'EL34, AB1 push-pull, Va 400')])
        self.assertEqual(m.same[('part4', 'ratings.csv')], 1)

    def test_figures_from_another_sheet_name_it(self):
        p1 = self.part('part1', {'ratings.csv': [rating('6V6GT', '6.3', Ih='0.45')]},
                       {'ratings.csv': [rating('6V6GT', '6.3', Ih='0.45')]})
        other = 'GE 6V6GT data sheet'
        p4 = self.part('part4', {'ratings.csv': [rating('6V6GT', '6.3', Ih='0.45', PaMax='14',
                                                        source=other)]},
                       {'ratings.csv': [rating('6V6GT', '6.3', Ih='0.45', PaMax='14',
                                               source=other)]})
        r = keying.merged_rows([p1, p4]).rows['ratings.csv'][0]
        self.assertEqual(r['PaMax'], '14')
        self.assertEqual(r['source'], 'Maker 6V6GT data sheet; keyed twice; PaMax from '
                         'GE 6V6GT data sheet; keyed twice')

    def test_figures_from_the_same_sheet_add_no_note(self):
        p1 = self.part('part1', {'ratings.csv': [rating('6V6GT', '6.3', Ih='0.45')]},
                       {'ratings.csv': [rating('6V6GT', '6.3', Ih='0.45')]})
        p4 = self.part('part4', {'ratings.csv': [rating('6V6GT', '6.3', Ih='0.45', PaMax='14')]},
                       {'ratings.csv': [rating('6V6GT', '6.3', Ih='0.45', PaMax='14')]})
        r = keying.merged_rows([p1, p4]).rows['ratings.csv'][0]
        self.assertEqual((r['PaMax'], r['source']), ('14', 'Maker 6V6GT data sheet; keyed twice'))

    def test_disputed_in_both_parts_stays_disputed_once(self):
        p1 = self.part('part1', {'ratings.csv': [rating('6AU6', '6.3', VaMax='300')]},
                       {'ratings.csv': [rating('6AU6', '6.3', VaMax='330')]})
        p4 = self.part('part4', {'ratings.csv': [rating('6AU6', '6.3', VaMax='')]},
                       {'ratings.csv': [rating('6AU6', '6.3', VaMax='330')]})
        m = keying.merged_rows([p1, p4])
        self.assertEqual(m.rows['ratings.csv'][0]['VaMax'], '')
        self.assertEqual([d['figure'] for d in m.disputes], ['VaMax'])

    def test_pair_with_two_kinds_in_two_parts_is_left_out(self):
        p1 = self.part('part1', {'substitutes.csv': [sub('EL84', '6BQ5', 'identical'),
                                                     sub('EL34', '6CA7', 'identical')]},
                       {'substitutes.csv': [sub('EL84', '6BQ5', 'identical'),
                                            sub('EL34', '6CA7', 'identical')]})
        p4 = self.part('part4', {'substitutes.csv': [sub('6BQ5', 'EL84', 'ratings'),
                                                     sub('6CA7', 'EL34', 'identical')]},
                       {'substitutes.csv': [sub('6BQ5', 'EL84', 'ratings'),
                                            sub('6CA7', 'EL34', 'identical')]})
        m = keying.merged_rows([p1, p4])
        self.assertEqual([(r['tube'], r['substitute']) for r in m.rows['substitutes.csv']],
                         [('EL34', '6CA7')])
        self.assertEqual([c[:4] for c in m.conflicts],
                         [('part4', 'substitutes.csv', 'EL84 / 6BQ5', 'kind')])


RATING_HEAD = ','.join(ti.RATING_COLUMNS) + '\n'
SHORT_HEAD = ','.join(ti.SHORT_COLUMNS) + '\n'
SUB_HEAD = ','.join(ti.SUBSTITUTE_COLUMNS) + '\n'


class WholeRunTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.src = os.path.join(self.dir, 'keying')
        self.curated = os.path.join(self.dir, 'curated')
        os.makedirs(self.curated)
        ecc83 = 'ECC83,6.3,0.3,300,,180,1,,,1.6,0.46,1.7,Per section,Mullard ECC83 data sheet\n'
        self.keying('a', 'part1', RATING_HEAD + ecc83, SHORT_HEAD +
                    'ECC83,A1,250,,-2,1.2,,62500,1.6,,,,,,,,,\u00b5 100,Mullard ECC83 data sheet\n',
                    SUB_HEAD + 'ECC83,12AX7,identical,Mullard ECC83 data sheet\n')
        self.keying('b', 'part1', RATING_HEAD + ecc83.replace(',1.7,', ',1.6,'), SHORT_HEAD +
                    'ECC83,A1,250,,-2,1.2,,62500,1.6,,,,,,,,,mu 100,Mullard ECC83 data sheet\n'
                    # a short row: reported, not used, and kept in the raw copy
                    'ECC83,A1,100,,-1\n'
                    # a designator in Cyrillic letters: the row is not used
                    '6\u041d8\u0421,A1,250,,-2,1.2,,62500,1.6,,,,,,,,,,Mullard\n',
                    SUB_HEAD + 'ECC83,12AX7,identical,Mullard ECC83 data sheet\n')
        # part2: keying b still at work (no DONE).
        self.keying('a', 'part2', RATING_HEAD + 'EL84,6.3,0.76,300,300,100,12,2,65,,,,,x\n',
                    SHORT_HEAD, SUB_HEAD)
        self.keying('b', 'part2', RATING_HEAD, SHORT_HEAD, SUB_HEAD, done=False)

    def keying(self, k, part, ratings, shorts, subs, done=True):
        d = os.path.join(self.src, k, part)
        os.makedirs(d)
        for name, text in (('ratings.csv', ratings), ('shortdata.csv', shorts),
                           ('substitutes.csv', subs)):
            with open(os.path.join(d, name), 'w', encoding='utf-8') as f:
                f.write(text)
        if done:
            open(os.path.join(d, 'DONE'), 'w').close()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def run_keying(self, *args):
        err, out = io.StringIO(), io.StringIO()
        with redirect_stderr(err), redirect_stdout(out):
            rc = keying.main(list(args) + ['--curated', self.curated])
        self.assertEqual(rc, 0)
        files = {}
        for root, _, names in os.walk(self.curated):
            for n in names:
                with open(os.path.join(root, n), 'rb') as f:
                    files[os.path.relpath(os.path.join(root, n), self.curated)] = f.read()
        return files, err.getvalue()

    def test_run(self):
        first, err = self.run_keying('--from', self.src)
        second, _ = self.run_keying()
        self.assertEqual(first, second)
        self.assertIn(os.path.join('keyings', 'a', 'part2', 'ratings.csv'), first)
        self.assertNotIn(os.path.join('keyings', 'b', 'part2', 'ratings.csv'), first)
        self.assertIn(b'ECC83,A1,100,,-1', first[os.path.join('keyings', 'b', 'part1',
                                                              'shortdata.csv')])
        self.assertIn('line 3', err)
        rows = list(csv.DictReader(io.StringIO(first[os.path.join('keyed', 'ratings.csv')]
                                               .decode())))
        self.assertEqual([(r['designator'], r['Cgk'], r['Cga']) for r in rows],
                         [('ECC83', '1.6', '')])
        report = first['KEYING.md'].decode()
        self.assertIn('| ratings | ECC83, Vh 6.3 | Cga | 1.7 | 1.6 |', report)
        self.assertIn('part2 (finished: a)', report)
        self.assertIn('5 fields, the header has 19', report)
        # A sheet's micro sign in a text is written plainly, and said so.
        shorts = list(csv.DictReader(io.StringIO(first[os.path.join('keyed', 'shortdata.csv')]
                                                 .decode())))
        self.assertEqual([r['Notes'] for r in shorts], ['u 100'])
        self.assertIn("field Notes: '\\xb5 100' written as 'u 100'", err)
        self.assertIn('field designator: not 7-bit printable ASCII; row not used', report)


if __name__ == '__main__':
    unittest.main()
