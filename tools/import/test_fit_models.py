# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of the tube models: the equations against values worked by hand,
fits that recover the parameters of synthetic tubes, the one-point law, the
reading of the published points, and the choice on a small data set."""
import contextlib
import csv
import io
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# The fits need Debian's python3-scipy, which /usr/bin/python3 sees; under
# another interpreter without it (a virtual environment) these tests run
# themselves there.
DEBIAN_PYTHON = '/usr/bin/python3'
try:
    import scipy  # noqa: F401
except ImportError:
    HAVE_SCIPY = False
else:
    HAVE_SCIPY = True
    import fit_models as fm  # noqa: E402

ECC83 = {'family': 'koren-triode', 'pentode': False, 'mu': 100.0, 'ex': 1.4, 'kg1': 1060.0, 'kp': 600.0,
         'kvb': 300.0, 'vct': 0.0}
EL34 = {'family': 'koren-pentode', 'pentode': True, 'mu': 11.0, 'ex': 1.35, 'kg1': 650.0, 'kp': 60.0, 'kvb': 24.0}


def point(va, vg1, ia, s=None, vg2=None, mu=None, what='data sheet', line=0):
    return fm.Point(designator='X', kind='pentode' if vg2 else 'triode', va=va, vg1=vg1, vg2=vg2, ia=ia, s=s,
                    mu=mu, what=what, line=line, estimated_vg1=False)


def synthetic(model, grid):
    """Points (with S from a central difference) of a known model."""
    out = []
    for va, vg1, vg2 in grid:
        ia = fm.plate_current_ma(model, va, vg1, vg2 or 0.0)
        s = (fm.plate_current_ma(model, va, vg1 + 0.01, vg2 or 0.0) -
             fm.plate_current_ma(model, va, vg1 - 0.01, vg2 or 0.0)) / 0.02
        out.append(point(va, vg1, ia, s, vg2))
    return out


@unittest.skipIf(HAVE_SCIPY, 'scipy is here: the tests run in this interpreter')
class UnderDebianPythonTest(unittest.TestCase):
    def test_all_in_debian_python(self):
        self.assertTrue(os.path.exists(DEBIAN_PYTHON), 'the model fits need %s with python3-scipy' % DEBIAN_PYTHON)
        run = subprocess.run([DEBIAN_PYTHON, '-m', 'unittest', 'test_fit_models'], cwd=HERE, capture_output=True,
                             text=True)
        self.assertEqual(run.returncode, 0, run.stderr[-3000:])


def needs_scipy(cls):
    return unittest.skipUnless(HAVE_SCIPY, 'run under %s' % DEBIAN_PYTHON)(cls)


@needs_scipy
class EquationTest(unittest.TestCase):
    def test_values_worked_by_hand(self):
        # Koren triode at 250 V, -2 V: E1 = 250/600 ln(1 + e^(600 (0.01 - 2/sqrt(62800)))) = 0.6120,
        # Ia = 2 x 0.6120^1.4 / 1060 A = 0.952 mA. Power32: 1e-3 (-5 + 200/20)^1.5 = 11.18 mA;
        # the pentode's 2e-4 (-10 + 250/10)^1.5 (2/pi) atan(250/21) = 11.00 mA.
        p32 = {'family': 'power32', 'pentode': False, 'mu': 20.0, 'k': 1e-3}
        p32p = {'family': 'power32', 'pentode': True, 'mu': 10.0, 'k': 2e-4, 'kvb': 21.0}
        cases = [
            (ECC83, (250, -2), 0.95180),
            (ECC83, (100, -1), 0.10039),
            (dict(ECC83, vct=0.5), (250, -2), 1.99187),
            (EL34, (250, -13.5, 250), 96.9617),
            (EL34, (10, -13.5, 250), 25.9507),   # the knee: atan(10/24)
            (p32, (200, -5), 11.1803),
            (p32, (200, -10), 0.0),              # at cut-off
            (p32, (200, -12), 0.0),              # beyond it
            (p32p, (250, -10, 250), 10.9991),
        ]
        for model, args, want in cases:
            with self.subTest(model=model['family'], args=args):
                self.assertAlmostEqual(fm.plate_current_ma(model, *args), want, places=3)

    def test_slope_is_the_derivative(self):
        for model, kind, va, vg1, vg2 in ((ECC83, 'triode', 250, -2, None), (EL34, 'pentode', 250, -13.5, 250)):
            h = 1e-4
            num = (fm.plate_current_ma(model, va, vg1 + h, vg2 or 0) -
                   fm.plate_current_ma(model, va, vg1 - h, vg2 or 0)) / (2 * h)
            if kind == 'triode':
                _, ls = fm.koren_triode_log(va, vg1, *(model[k] for k in ('mu', 'ex', 'kg1', 'kp', 'kvb')))
            else:
                _, ls = fm.koren_pentode_log(va, vg2, vg1, *(model[k] for k in ('mu', 'ex', 'kg1', 'kp', 'kvb')))
            self.assertAlmostEqual(1000 * math.exp(float(ls)) / num, 1.0, places=5)

    def test_deep_cut_off_has_a_logarithm(self):
        lia, ls = fm.koren_triode_log(100, -60, 100, 1.4, 1060, 600, 300)
        self.assertTrue(math.isfinite(float(lia)) and math.isfinite(float(ls)))


@needs_scipy
class FitTest(unittest.TestCase):
    def test_recovers_a_synthetic_triode(self):
        true = {'family': 'koren-triode', 'pentode': False, 'mu': 20.0, 'ex': 1.4, 'kg1': 1500.0, 'kp': 350.0,
                'kvb': 300.0, 'vct': 0.3}
        grid = [(100, 0, None), (150, -2, None), (250, -8, None), (250, -4, None), (300, -10, None),
                (200, -6, None)]
        pts = synthetic(true, grid)
        m = fm.fit_koren(pts, 'triode')
        self.assertAlmostEqual(m['mu'] / true['mu'], 1, delta=0.02)
        self.assertAlmostEqual(m['ex'], true['ex'], delta=0.05)
        self.assertAlmostEqual(m['kp'] / true['kp'], 1, delta=0.2)
        # and it predicts points it never saw
        for va, vg1 in ((180, -5), (280, -9), (120, -1)):
            want = fm.plate_current_ma(true, va, vg1)
            self.assertAlmostEqual(fm.plate_current_ma(m, va, vg1) / want, 1, delta=0.02)
        self.assertLess(fm.worst(fm.leave_one_out(pts, 'triode')), 5)

    def test_recovers_a_synthetic_pentode(self):
        true = dict(EL34, mu=10.0, ex=1.35, kg1=700.0, kp=50.0, kvb=20.0)
        grid = [(250, -10, 250), (250, -15, 250), (300, -12, 200), (200, -20, 300), (150, -8, 150)]
        pts = synthetic(true, grid)
        m = fm.fit_koren(pts, 'pentode')
        self.assertAlmostEqual(m['mu'] / true['mu'], 1, delta=0.05)
        self.assertAlmostEqual(m['ex'], true['ex'], delta=0.05)
        for va, vg1, vg2 in ((250, -12, 250), (350, -18, 250)):
            want = fm.plate_current_ma(true, va, vg1, vg2)
            self.assertAlmostEqual(fm.plate_current_ma(m, va, vg1, vg2) / want, 1, delta=0.02)

    def test_screen_current_gives_kg2(self):
        # (-10 + 250/10)^1.5 / 5 mA = 58.09 / 0.005 = 11619
        pts = [point(250, -10, 40, vg2=250), point(250, -10, 40, vg2=250), point(200, -12, 30, vg2=250)]
        pts[0].ig2, pts[2].ig2 = 5.0, 0.0
        self.assertAlmostEqual(fm.screen_kg2(pts, 10.0), 15 ** 1.5 / 0.005, places=3)
        self.assertIsNone(fm.screen_kg2(pts[1:], 10.0))

    def test_the_published_mu_holds(self):
        pts = [point(250, -2, 1.2, 1.6, mu=100), point(100, -1, 0.5, 1.25, mu=100)]
        m = fm.fit_koren(pts, 'triode')
        self.assertAlmostEqual(m['mu'], 100, delta=3)
        # Deterministic: the same points give the same parameters.
        self.assertEqual(m['kg1'], fm.fit_koren(pts, 'triode')['kg1'])

    def test_one_point_law_passes_through_its_point_and_slope(self):
        for p, kind in ((point(250, -8, 9, 2.6), 'triode'), (point(250, -12.5, 45, 4.1, vg2=250), 'pentode')):
            with self.subTest(kind=kind):
                m = fm.one_point(p, kind)
                self.assertAlmostEqual(fm.plate_current_ma(m, p.va, p.vg1, p.vg2 or 0), p.ia, places=6)
                s = (fm.plate_current_ma(m, p.va, p.vg1 + 1e-4, p.vg2 or 0) -
                     fm.plate_current_ma(m, p.va, p.vg1 - 1e-4, p.vg2 or 0)) / 2e-4
                self.assertAlmostEqual(s, p.s, places=4)
        # A triode's law takes the data's mu where it gives one, S or not; a
        # pentode without S has no law.
        for s in (2.6, None):
            m = fm.one_point(point(250, -8, 9, s, mu=20), 'triode')
            self.assertEqual(m['mu'], 20)
            self.assertAlmostEqual(fm.plate_current_ma(m, 250, -8), 9, places=6)
        self.assertIsNone(fm.one_point(point(250, -8, 9, vg2=250), 'pentode'))
        # An S that makes mu absurd gives no model.
        self.assertIsNone(fm.one_point(point(250, 0, 1, 1000), 'triode'))


SHORT_HEADER = ('designator,Class,Va,Vg2,Vg1,Ia,Ig2,Ra,S,Rk,Zout,Pout,THD,RMSin,IRect,Cout,RSer,Notes,'
                'source,origin\n')


@needs_scipy
class DataTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.data = os.path.join(self.dir, 'data')
        self.models = os.path.join(self.dir, 'models')
        os.makedirs(self.data)
        os.makedirs(self.models)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, path, text):
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text)

    def test_reading_points(self):
        path = os.path.join(self.data, 'shortdata.csv')
        self.write(path, SHORT_HEADER + (
            'A,A1,250,,-2,1.2,,62500,1.6,,,,,,,,,mu 100; per section,sheet,"maker\'s data sheet"\n'
            'A,AB1,300,,-20,80,,,,,,,,,,,,,sheet,x\n'
            'A,A1,300,,-20,80,,,,,,,,,,,,push-pull; values for two tubes,sheet,x\n'
            'A,,250,,-2,1.3,,,1.6,,,,,,,,,Tester test point,import: t,tester setting\n'
            'B,A1,250,250,,45,5,,4,100,,,,,,,,,sheet,"1981 handbook, p. 1"\n'
            'B,A1,250,,,45,,,4,100,,,,,,,,Each section; Rk common to both sections,sheet,x\n'
            'C,A1,250,,-2,x1.2,,,1.6,,,,,,,,,,sheet,x\n'
            'C,A1,250,,+3,1.2,,,1.6,,,,,,,,,,sheet,x\n'
            'D,A1,250,2O0,-2,1.2,,,1.6,,,,,,,,,,sheet,x\n'))
        warnings = []
        pts, skipped = fm.read_points(path, warn=warnings.append)
        self.assertEqual(warnings, ["shortdata.csv line 8: Ia 'x1.2' not a number; the row is left out of the points",
                                    "shortdata.csv line 10: Vg2 '2O0' not a number; the row is left out of the points"])
        a = pts['A']
        self.assertEqual([(p.what, p.mu, p.line) for p in a], [('data sheet', 100, 2), ('tester', None, 5)])
        b = pts['B']
        self.assertEqual(len(b), 1)
        self.assertTrue(b[0].estimated_vg1)
        self.assertAlmostEqual(b[0].vg1, -5.0)  # (45 + 5) mA x 100 ohm
        self.assertEqual((b[0].kind, b[0].what), ('pentode', 'handbook'))
        self.assertNotIn('C', pts)
        self.assertEqual(skipped['not one tube at one point in its own wiring'], 2)
        self.assertEqual(skipped['no grid bias given'], 1)
        self.assertEqual(skipped['unreadable number'], 2)
        self.assertNotIn('D', pts)  # not taken for a triode for want of its screen voltage
        self.assertEqual(skipped['positive grid'], 1)

    def test_sections(self):
        t, p = point(100, -1, 2), point(200, -8, 20, 3, vg2=200)
        secs, compound, kinds = fm.sections_of('X', [t, p], 'Triode pentode')
        self.assertTrue(compound)
        self.assertEqual(sorted(secs), ['pentode', 'triode'])
        # A pentode type's point without a screen voltage is left out.
        secs, compound, kinds = fm.sections_of('X', [t, p], 'Pentode')
        self.assertEqual((list(secs), compound, kinds), ([''], False, {'pentode'}))
        # Two tester rows that differ may test two sections: neither is used.
        t2 = point(250, -2, 1.2, what='tester')
        secs, _, _ = fm.sections_of('X', [point(100, -1, 2, what='tester'), t2], 'Double triode')
        self.assertEqual(secs, {})
        # The same point twice counts once.
        secs, _, _ = fm.sections_of('X', [t2, point(250, -2, 1.2, what='tester')], 'Double triode')
        self.assertEqual(len(secs['']), 1)

    def test_choice(self):
        self.write(os.path.join(self.data, 'tubes.csv'), 'designator,basing,source\n' + ''.join(
            '%s,,x\n' % d for d in ('ECC83', 'ECC803', 'EL34', 'ONE', 'ECL82', 'NONE', 'PAIR')))
        self.write(os.path.join(self.data, 'testerinfo.csv'), 'designator,Vh,class,source\n'
                   'ECC83,6.3,Double triode,x\nECC803,6.3,Double triode,x\nEL34,6.3,Pentode,x\n'
                   'ECL82,6.3,Triode pentode,x\n')
        self.write(os.path.join(self.data, 'substitutes.csv'), 'tube,substitute,kind,source\n'
                   'ECC83,ECC803,identical,x\nEL34,PAIR,ratings,x\n')
        rows = ''.join('ECC83,A1,%g,,%g,%.4f,,,%.4f,,,,,,,,,,sheet,x\n' % (p.va, p.vg1, p.ia, p.s)
                       for p in synthetic(dict(ECC83, kp=1500.0), [(250, -2, None), (100, -1, None),
                                                                   (200, -1.5, None)]))
        self.write(os.path.join(self.data, 'shortdata.csv'), SHORT_HEADER + rows + (
            'EL34,A1,250,250,-13.5,100,,,11,,,,,,,,,,sheet,x\n'
            'ONE,,250,,-8,9,,,2.6,,,,,,,,,Tester test point,t,tester setting\n'
            'ECL82,A1,100,,0,3.5,,,2.5,,,,,,,,,mu 70,sheet,x\n'
            'ECL82,A1,200,200,-16,35,,,6.4,,,,,,,,,,sheet,x\n'))
        self.write(os.path.join(self.models, 'models.csv'),
                   'library,file,model,line,kind,family,designators,tags,pin_conflict,licence,shippable\n'
                   'lib/A@1,K.lib,ECC83,1,triode,Koren triode,ECC83,,,,yes\n'
                   'lib/A@1,K.lib,EL34,2,pentode,Koren pentode,EL34,,,,yes\n'
                   'lib/A@1,K.lib,EL34T,3,triode,Koren triode,EL34,tconn,,,yes\n')
        params = 'designator,model,family,parameter,value,origin,licence,shippable\n'
        for d, name, fam, values, ship in (
                ('ECC83', 'ECC83', 'Koren triode', dict(MU=100, EX=1.4, KG1=1060, KP=600, KVB=300), 'yes'),
                ('ECC83', 'ECC83X', 'Koren triode', dict(MU=100, EX=1.4, KG1=1060, KP=1500, KVB=300), 'no'),
                ('EL34', 'EL34', 'Koren pentode', dict(MU=11, EX=1.35, KG1=650, KP=60, KVB=24, KG2='4.2k'), 'yes'),
                ('EL34', 'EL34T', 'Koren triode', dict(MU=11, EX=1.35, KG1=650, KP=60, KVB=24), 'yes')):
            for k, v in values.items():
                params += '%s,%s,%s,%s,%s,lib/A@1 K.lib,x,%s\n' % (d, name, fam, k, v, ship)
        self.write(os.path.join(self.models, 'parameters.csv'), params)

        with contextlib.redirect_stderr(io.StringIO()):
            self.assertEqual(fm.main(['--models', self.models, '--data', self.data]), 0)
        with open(os.path.join(self.data, 'models.csv'), 'rb') as f:
            first = f.read()
        with open(os.path.join(self.data, 'models.csv'), newline='', encoding='ascii') as f:
            got = {(r['designator'], r['section']): r for r in csv.DictReader(f)}
        self.assertEqual(first.splitlines()[0].decode(), ','.join(fm.COLUMNS))
        self.assertEqual(list(got), sorted(got))
        # ECC83: the published set misses the 100 V point by 80 %; our fit
        # (the unshippable set's curves) is shipped, measured point by point.
        e = got[('ECC83', '')]
        self.assertEqual((e['family'], e['origin_kind'], e['points']), ('koren-triode', 'fit', '3'))
        self.assertLess(float(e['worst_error_pct']), 20)
        self.assertEqual(e['origin'], "our fit of a Koren triode to the data sheet's 3 points")
        # Its identical twin carries it, saying so.
        self.assertTrue(got[('ECC803', '')]['origin'].startswith('as ECC83 (identical type): our fit'))
        # EL34: the pentode set, not the triode-connected one.
        el = got[('EL34', '')]
        self.assertEqual((el['family'], el['origin_kind'], el['kg2'], el['pentode']),
                         ('koren-pentode', 'published', '4200', 'yes'))
        self.assertEqual(el['origin'], 'Koren pentode parameters published in A (K.lib, model EL34)')
        self.assertAlmostEqual(float(el['worst_error_pct']), abs(96.9617 - 100) / 100 * 100, places=1)
        # One tester point: a 3/2-power law, with no error to give.
        one = got[('ONE', '')]
        self.assertEqual((one['family'], one['origin_kind'], one['worst_error_pct'], one['points']),
                         ('power32', 'one-point', '', '0'))
        self.assertIn("tester's point at 250 V", one['origin'])
        # A compound tube: one row per section.
        self.assertEqual((got[('ECL82', 'triode')]['pentode'], got[('ECL82', 'pentode')]['pentode']), ('no', 'yes'))
        self.assertNotIn(('NONE', ''), got)
        self.assertNotIn(('PAIR', ''), got)  # not identical
        for r in got.values():
            self.assertLessEqual(len(r['origin']), 255)
        with open(os.path.join(self.data, 'MODELS.md'), encoding='utf-8') as f:
            report = f.read()
        self.assertIn('| ECC83 | Koren triode parameters published in A (K.lib, model ECC83) | misses', report)
        # The same input gives the same files.
        with contextlib.redirect_stderr(io.StringIO()):
            fm.main(['--models', self.models, '--data', self.data])
        with open(os.path.join(self.data, 'models.csv'), 'rb') as f:
            self.assertEqual(f.read(), first)
        # --check passes on the files it wrote and fails, writing nothing, on a stale one.
        args = ['--models', self.models, '--data', self.data, '--check']
        self.assertEqual(fm.main(args), 0)
        with open(os.path.join(self.data, 'models.csv'), 'wb') as f:
            f.write(first.replace(b'ECC803', b'ECC804'))
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            self.assertEqual(fm.main(args), 1)
        self.assertIn('models.csv not what the data makes', err.getvalue())
        with open(os.path.join(self.data, 'models.csv'), 'rb') as f:
            self.assertIn(b'ECC804', f.read())

    def test_missing_sources_say_so(self):
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            self.assertEqual(fm.main(['--models', self.models, '--data', self.data]), 2)
        self.assertIn('parameters.csv not found', err.getvalue())


if __name__ == '__main__':
    unittest.main()
