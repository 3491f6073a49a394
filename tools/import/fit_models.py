#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The tube models behind the plate curves: data/models.csv and data/MODELS.md.

    /usr/bin/python3 tools/import/fit_models.py --models DIR [--data data] [--check]

DIR holds the collected published model sets (parameters.csv, models.csv and
checked-at-published-points.csv; ../shared/data-sources/tube-models). With
--check nothing is written and the run fails when the files are stale.
For each type (or each section of a compound tube) the candidates are

  - the shippable published parameter sets of a Koren triode or pentode or a
    3/2-power law, measured at the type's published points;
  - our own Koren fit where the type has two or more published points,
    measured by leaving each point out of the fit and predicting it;
  - where one point is all there is, a 3/2-power law through that point and
    its mu or S;

and the one with the least worst error at the published points is kept.
A model that misses its own type's published Ia by more than 50 % is never
shipped. A type with no model of its own may carry an identical type's.

The fits are deterministic: fixed starting points, no random numbers. The
least squares come from scipy (Debian's python3-scipy), which is why this
runs under /usr/bin/python3.
"""
import argparse
import collections
import csv
import io
import math
import os
import re
import sys

import numpy as np
from scipy.optimize import least_squares

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

COLUMNS = ['designator', 'section', 'family', 'origin_kind', 'pentode', 'mu', 'ex', 'kg1', 'kg2', 'kp', 'kvb',
           'vct', 'k', 'worst_error_pct', 'points', 'source', 'origin']

SHIP_LIMIT = 50.0    # never ship a model that misses its own type by more
APPROX_LIMIT = 20.0  # the program calls such a model approximate

# Priors of the fits, from the shippable published Koren sets (308 triode,
# 142 pentode sets): the median exponent and its spread, kp against mu on a
# log scale, the median knee. They keep a fit through two or three points
# from wandering where the points say nothing (the knee, the cut-off shape).
# The triode's kp is centred 2.7 times (e^1) above the published sets': the
# published sets follow whole curves down to cut-off, while our points sit
# where tubes are used, and with the published centre a fit through one
# point predicted the other far worse (of the 27 distinct sets of triode
# points, 44 % against 63 % within 20 % when left out).
TRIODE_PRIOR = {'ex': (1.36, 0.25), 'kp': (3.32, 0.85, 0.87), 'kvb': (math.log(300.0), 1.0),
                'mu': (math.log(30.0), 1.0)}
PENTODE_PRIOR = {'ex': (1.35, 0.18), 'kp': (1.37, 1.03, 0.78), 'kvb': (math.log(21.0), 0.54),
                 'mu': (math.log(17.5), 0.70)}
# The weights of the published figures against the priors: log Ia to about
# 3 %, log S to about 10 % (S is read off a slope and rounder).
IA_SIGMA = 0.03
S_SIGMA = 0.10
MU_SIGMA = 0.05
# The contact potential (vct) of a triode: a volt or so either way.
VCT_SIGMA = 1.0

# A one-point model whose mu comes out beyond these is no tube's.
ONE_POINT_MU = (1.0, 1000.0)

MU_NOTE = re.compile(r'\bmu\s+(\d+(?:\.\d+)?)', re.IGNORECASE)
TESTER_NOTE = 'Tester test point'


# ------------------------------------------------------------------ models

def _log_softplus(z):
    """log(ln(1 + e^z)), also where e^z underflows."""
    z = np.asarray(z, dtype=float)
    sp = np.logaddexp(0.0, z)
    with np.errstate(divide='ignore'):
        return np.where(z > -30.0, np.log(np.maximum(sp, 1e-300)), z)


def _log_sigmoid(z):
    return -np.logaddexp(0.0, -np.asarray(z, dtype=float))


def koren_triode_log(va, vg, mu, ex, kg1, kp, kvb, vct=0.0):
    """log Ia [A] and log S [A/V] of a Koren triode (E1 > 0 everywhere in
    this form, so the logs always exist)."""
    va = np.asarray(va, dtype=float)
    root = np.sqrt(kvb + va * va)
    z = kp * (1.0 / mu + (np.asarray(vg, dtype=float) + vct) / root)
    log_e1 = np.log(va / kp) + _log_softplus(z)
    log_ia = math.log(2.0) + ex * log_e1 - math.log(kg1)
    log_s = log_ia + math.log(ex) + _log_sigmoid(z) + np.log(va) - np.log(root) - log_e1
    return log_ia, log_s


def koren_pentode_log(va, vg2, vg1, mu, ex, kg1, kp, kvb):
    va = np.asarray(va, dtype=float)
    vg2 = np.asarray(vg2, dtype=float)
    z = kp * (1.0 / mu + np.asarray(vg1, dtype=float) / vg2)
    log_e1 = np.log(vg2 / kp) + _log_softplus(z)
    log_ia = math.log(2.0) + ex * log_e1 - math.log(kg1) + np.log(np.arctan(va / kvb))
    log_s = log_ia + math.log(ex) + _log_sigmoid(z) - log_e1
    return log_ia, log_s


def plate_current_ma(m, va, vg1, vg2=0.0):
    """The model's Ia in mA at one point: m holds the columns of a
    models.csv row as numbers (family, pentode, mu, ex, kg1, kp, kvb, vct, k)."""
    fam = m['family']
    if fam == 'koren-triode':
        return 1000.0 * math.exp(float(koren_triode_log(va, vg1, m['mu'], m['ex'], m['kg1'], m['kp'], m['kvb'],
                                                        m.get('vct') or 0.0)[0]))
    if fam == 'koren-pentode':
        return 1000.0 * math.exp(float(koren_pentode_log(va, vg2, vg1, m['mu'], m['ex'], m['kg1'], m['kp'],
                                                         m['kvb'])[0]))
    if fam == 'power32':
        x = vg1 + (vg2 if m['pentode'] else va) / m['mu']
        if x <= 0:
            return 0.0
        ia = m['k'] * x ** 1.5
        if m['pentode']:
            ia *= (2.0 / math.pi) * math.atan(va / m['kvb'])
        return 1000.0 * ia
    raise ValueError('unknown family %r' % fam)


# ------------------------------------------------------------------ points

class Point:
    __slots__ = ('designator', 'kind', 'va', 'vg2', 'vg1', 'ia', 's', 'mu', 'what', 'line', 'estimated_vg1', 'ig2')

    def __init__(self, **kw):
        for k in self.__slots__:
            setattr(self, k, kw.get(k))

    def key(self):
        return (self.kind, self.va, self.vg2, self.vg1, self.ia)


def _num(text):
    try:
        v = float(text)
    except (TypeError, ValueError):
        return None
    return v if math.isfinite(v) else None


# Rows that are not one tube at one point, or not the tube as it is wired
# in its own right.
SKIP_CLASS = re.compile(r'push-pull|^ab|^b\b|^b[12]|converter|regulator|wave|rectif|mixer', re.IGNORECASE)
SKIP_NOTES = re.compile(r'push-pull|two tubes|values for two|both tubes|conversion|triode connection|'
                        r'connected to anode|connected to plate|section [12]\b|oscillator', re.IGNORECASE)


def _warn(text):
    print('fit_models: ' + text, file=sys.stderr)


def read_points(shortdata_path, warn=_warn):
    """{designator: [Point]} and the reasons rows were left out
    ({reason: count}). Points of the maker's (or a handbook's) data come
    before the tester's."""
    points = collections.defaultdict(list)
    skipped = collections.Counter()
    with open(shortdata_path, newline='', encoding='utf-8') as f:
        reader = csv.DictReader(f)
        for row in reader:
            line = reader.line_num
            notes = row.get('Notes') or ''
            tester = notes.startswith(TESTER_NOTE)
            va, ia, vg1, vg2 = _num(row.get('Va')), _num(row.get('Ia')), _num(row.get('Vg1')), _num(row.get('Vg2'))
            bad = [(k, row[k]) for k in ('Va', 'Ia', 'Vg1', 'Vg2', 'S', 'Rk', 'Ig2')
                   if (row.get(k) or '').strip() and _num(row[k]) is None]
            if bad:
                skipped['unreadable number'] += 1
                warn('%s line %d: %s not a number; the row is left out of the points' % (
                    os.path.basename(shortdata_path), line, ', '.join('%s %r' % kv for kv in bad)))
                continue
            if va is None or ia is None:
                continue  # no operating point (regulators, rectifiers, blanks)
            if SKIP_CLASS.search((row.get('Class') or '').strip()) or SKIP_NOTES.search(notes):
                skipped['not one tube at one point in its own wiring'] += 1
                continue
            if va <= 0 or ia <= 0 or (vg2 is not None and vg2 <= 0):
                skipped['zero or negative Va, Ia or Vg2'] += 1
                continue
            estimated = False
            if vg1 is None:
                rk = _num(row.get('Rk'))
                ig2 = _num(row.get('Ig2')) or 0.0
                if rk is None or rk <= 0 or tester or re.search(r'common', notes, re.IGNORECASE):
                    skipped['no grid bias given'] += 1
                    continue
                # The cathode carries Ia and Ig2; the grid sits at the
                # cathode resistor's drop below the cathode.
                vg1 = -(ia + ig2) * rk / 1000.0
                estimated = True
            if vg1 > 0:
                skipped['positive grid'] += 1
                continue
            mu = None
            m = MU_NOTE.search(notes)
            if m:
                mu = float(m.group(1))
            s = _num(row.get('S'))
            ra = _num(row.get('Ra'))
            if mu is None and vg2 is None and s and ra:
                mu = s * ra / 1000.0
            if s is not None and s <= 0:
                s = None
            origin = row.get('origin') or ''
            what = 'tester' if tester else ('handbook' if 'handbook' in origin else 'data sheet')
            points[row['designator']].append(Point(
                designator=row['designator'], kind='pentode' if vg2 is not None else 'triode', va=va, vg2=vg2,
                vg1=vg1, ia=ia, s=s, mu=mu if vg2 is None else None, what=what, line=line,
                estimated_vg1=estimated, ig2=_num(row.get('Ig2')) if vg2 is not None else None))
    for d in points:
        points[d].sort(key=lambda p: (p.what == 'tester', p.line))
    return points, skipped


def kinds_of_class(cls):
    """(triodes, pentodes, other) in a tester class such as "Triode pentode"."""
    c = (cls or '').lower()
    return ('triode' in c, 'pentode' in c, bool(re.search(r'hexode|heptode|octode|tetrode', c)))


def sections_of(designator, pts, cls, tagged=()):
    """{section: [Point]} for a type, and whether it is compound: section ''
    for the whole tube, or 'triode' / 'pentode' for the sections of a
    compound tube. The tester's class tells the sections; without it, the
    points and the published sets' section tags (tagged: 'triode',
    'pentode') do. Points that fit no section (a pentode type tested as a
    triode, a hexode) are left out."""
    has_t, has_p, other = kinds_of_class(cls)
    if not cls:
        kinds = {p.kind for p in pts} or set(tagged)
        has_t, has_p = 'triode' in kinds, 'pentode' in kinds
    compound = (has_t and has_p) or (has_t and other)
    out = collections.defaultdict(list)
    seen = set()
    for p in pts:
        if p.kind == 'triode' and not has_t:
            continue
        if p.kind == 'pentode' and not has_p:
            continue
        if p.key() in seen:
            continue  # the same point twice (two sections, or a copy)
        seen.add(p.key())
        out[(p.kind if compound else '')].append(p)
    # The tester tests each section once: rows of one kind that differ test
    # different sections (or one of them is doubtful), and which point
    # belongs to which is unknown.
    for sec, lst in out.items():
        tester = [p for p in lst if p.what == 'tester']
        if len(tester) > 1:
            out[sec] = [p for p in lst if p.what != 'tester']
    kinds = {k for k, has in (('triode', has_t), ('pentode', has_p)) if has}
    return {s: lst for s, lst in out.items() if lst}, compound, kinds


def section_kind(section, pts, cls, family_kind=None):
    if section:
        return section
    if pts:
        return pts[0].kind
    has_t, has_p, _ = kinds_of_class(cls)
    if has_t and not has_p:
        return 'triode'
    if has_p and not has_t:
        return 'pentode'
    return family_kind


# ------------------------------------------------------------------ errors

def errors_pct(model, pts):
    """Signed (model - published) / published x 100 at each point."""
    out = []
    for p in pts:
        ia = plate_current_ma(model, p.va, p.vg1, p.vg2 or 0.0)
        out.append((ia - p.ia) / p.ia * 100.0)
    return out


def worst(errs):
    return max(abs(e) for e in errs) if errs else None


# ------------------------------------------------------------------ fits

def _fit_koren(pts, kind, fixed_mu=None):
    """Least-squares Koren parameters through pts (log Ia, log S and the
    published mu against the priors). Returns the model dict."""
    triode = kind == 'triode'
    prior = TRIODE_PRIOR if triode else PENTODE_PRIOR
    va = np.array([p.va for p in pts])
    vg1 = np.array([p.vg1 for p in pts])
    vg2 = np.array([p.vg2 or 0.0 for p in pts])
    log_ia_pub = np.log(np.array([p.ia for p in pts]) / 1000.0)
    s_mask = np.array([p.s is not None for p in pts])
    log_s_pub = np.log(np.array([(p.s or 1.0) for p in pts]) / 1000.0)

    def unpack(x):
        return (math.exp(x[0]), x[1], math.exp(x[2]), math.exp(x[3]), math.exp(x[4]), x[5] if triode else 0.0)

    def logs(x):
        mu, ex, kg1, kp, kvb, vct = unpack(x)
        if triode:
            return koren_triode_log(va, vg1, mu, ex, kg1, kp, kvb, vct)
        return koren_pentode_log(va, vg2, vg1, mu, ex, kg1, kp, kvb)

    def residuals(x):
        lmu, ex, _, lkp, lkvb = x[:5]
        lia, ls = logs(x)
        pri = [(ex - prior['ex'][0]) / prior['ex'][1],
               (lkp - (prior['kp'][0] + prior['kp'][1] * lmu)) / prior['kp'][2],
               (lkvb - prior['kvb'][0]) / prior['kvb'][1]]
        if fixed_mu:
            pri.append((lmu - math.log(fixed_mu)) / MU_SIGMA)
        else:
            pri.append((lmu - prior['mu'][0]) / prior['mu'][1])
        if triode:
            pri.append(x[5] / VCT_SIGMA)
        return np.concatenate([(lia - log_ia_pub) / IA_SIGMA, np.where(s_mask, (ls - log_s_pub) / S_SIGMA, 0.0),
                               np.array(pri)])

    lo = [math.log(0.5), 0.8, -30.0, math.log(0.1), math.log(1e-3)]
    hi = [math.log(2000.0), 2.5, 40.0, math.log(1e5), math.log(1e6)]
    if triode:
        lo.append(-5.0)
        hi.append(5.0)
    lo, hi = np.array(lo), np.array(hi)
    mus = [fixed_mu] if fixed_mu else ([8.0, 30.0, 90.0] if triode else [6.0, 17.5, 40.0])
    best = None
    for mu0 in mus:
        x0 = [math.log(mu0), prior['ex'][0], 0.0, prior['kp'][0] + prior['kp'][1] * math.log(mu0),
              prior['kvb'][0]] + ([0.0] if triode else [])
        x0 = np.array(x0)
        # kg1 through the first point, the rest from the priors.
        x0[2] = float(logs(x0)[0][0] - log_ia_pub[0])
        x0 = np.clip(x0, lo + 1e-9, hi - 1e-9)
        try:
            res = least_squares(residuals, x0, bounds=(lo, hi), method='trf', x_scale='jac', max_nfev=400)
        except (ValueError, FloatingPointError):
            continue
        if best is None or res.cost < best.cost - 1e-12:
            best = res
    mu, ex, kg1, kp, kvb, vct = unpack(best.x)
    return {'family': 'koren-' + kind, 'pentode': not triode, 'mu': mu, 'ex': ex, 'kg1': kg1, 'kp': kp,
            'kvb': kvb, 'vct': vct if triode else None, 'kg2': None, 'k': None, 'cost': best.cost}


def given_mu(pts):
    """The mu the data gives for a triode (the first point that says)."""
    for p in pts:
        if p.mu:
            return p.mu
    return None


def fit_koren(pts, kind):
    mu = given_mu(pts) if kind == 'triode' else None
    with np.errstate(all='ignore'):
        m = _fit_koren(pts, kind, fixed_mu=mu)
    if kind == 'pentode':
        m['kg2'] = screen_kg2(pts, m['mu'])
    return m


def screen_kg2(pts, mu):
    """kg2 of Ig2 = (Vg1 + Vg2/mu)^1.5 / kg2 from the points' screen
    currents (the median where several give one), or None."""
    vals = sorted((p.vg1 + p.vg2 / mu) ** 1.5 / (p.ig2 / 1000.0) for p in pts
                  if p.ig2 and p.ig2 > 0 and p.vg1 + p.vg2 / mu > 0)
    return float(np.median(vals)) if vals else None


def leave_one_out(pts, kind):
    """The error at each point of a fit to the others (pts: two or more)."""
    errs = []
    for i, p in enumerate(pts):
        rest = pts[:i] + pts[i + 1:]
        m = fit_koren(rest, kind)
        errs.append(errors_pct(m, [p])[0])
    return errs


def one_point(p, kind):
    """A 3/2-power law through one point: with the data's mu (a triode's
    "mu N" or Ra x S) the drive Vg1 + Va/mu follows; without it the point's
    Ia and S set the drive (1.5 Ia / S) and so mu. The data's mu predicts a
    triode's other points better than its S does (54 % against 35 % of the
    54 distinct cases within 20 %), S being a slope read off a curve."""
    kvb = math.exp(PENTODE_PRIOR['kvb'][0]) if kind == 'pentode' else None
    vx = p.vg2 if kind == 'pentode' else p.va
    mu = drive = None
    if kind == 'triode' and p.mu and p.vg1 + vx / p.mu > 0:
        mu = p.mu
        drive = p.vg1 + vx / mu
    elif p.s and 1.5 * p.ia / p.s - p.vg1 > 0:
        # (also where the data's mu puts the point at or beyond cut-off)
        drive = 1.5 * p.ia / p.s
        mu = vx / (drive - p.vg1)
    if mu is None or not ONE_POINT_MU[0] <= mu <= ONE_POINT_MU[1]:
        return None  # the point's figures do not make a 3/2-power law
    k = p.ia / 1000.0 / drive ** 1.5
    if kind == 'pentode':
        k /= (2.0 / math.pi) * math.atan(p.va / kvb)
    return {'family': 'power32', 'pentode': kind == 'pentode', 'mu': mu, 'k': k, 'kvb': kvb, 'ex': None,
            'kg1': None, 'kg2': None, 'kp': None, 'vct': None}


# ------------------------------------------------------------ published

LIBRARY_NAMES = {
    'kicad-spice-library/KiCad-Spice-Library': 'KiCad-Spice-Library',
    'vgreff/LTSpiceLibraries': 'LTSpiceLibraries',
    'kothf/tube-amp-cad': 'tube-amp-cad',
    'mjmvisser/tubestudio': 'tubestudio',
}
LIBRARY_RANK = {name: i for i, name in enumerate(LIBRARY_NAMES)}


def spice_number(text):
    v = text.strip().lower()
    for suffix, mult in (('meg', 1e6), ('p', 1e-12), ('n', 1e-9), ('u', 1e-6), ('m', 1e-3), ('k', 1e3)):
        if v.endswith(suffix):
            return float(v[:-len(suffix)]) * mult
    return float(v)


LEACH_BOUT = re.compile(r'\(\(uramp\(\(v\(\w+, *k\)/([0-9.eE+-]+)\)\+v\(g, *k\)\)\)\*\*1\.5\)/([0-9.eE+-]+)$',
                        re.IGNORECASE)
LEACH_E1 = re.compile(r'^\{V\(\w+,K\)\+([0-9.eE+-]+)\*V\(G,K\)\}$', re.IGNORECASE)
LEACH_GP = re.compile(r'^\{([0-9.eE+-]+)\*\(PWR\(V\(2\),1\.5\)\+PWRS\(V\(2\),1\.5\)\)/2\}$', re.IGNORECASE)


# A model name's ending that names a section or a triode connection.
SECTION_SUFFIX = re.compile(r'[-_ ]?(t|p|tr|pt|triode|pentode)$', re.IGNORECASE)


def convert_published(family, params):
    """Our row's parameters from a published set, or (None, why)."""
    p = {k.lower(): v for k, v in params.items()}
    try:
        if family in ('Koren triode', 'koren triode (tubestudio)', 'Koren triode (tube-amp-cad)'):
            ex = p['x'] if 'x' in p else p['ex']
            kg1 = p['kg'] if 'kg' in p else p['kg1']
            m = {'family': 'koren-triode', 'pentode': False, 'mu': spice_number(p['mu']), 'ex': spice_number(ex),
                 'kg1': spice_number(kg1), 'kp': spice_number(p['kp']), 'kvb': spice_number(p['kvb']),
                 'vct': spice_number(p['vct']) if p.get('vct') else 0.0, 'kg2': None, 'k': None}
        elif family in ('Koren pentode', 'koren pentode (tubestudio)'):
            m = {'family': 'koren-pentode', 'pentode': True, 'mu': spice_number(p['mu']), 'ex': spice_number(p['ex']),
                 'kg1': spice_number(p['kg1']), 'kp': spice_number(p['kp']), 'kvb': spice_number(p['kvb']),
                 'kg2': spice_number(p['kg2']) if p.get('kg2') else None, 'vct': None, 'k': None}
        elif family == 'Leach (3/2-power)':
            b = LEACH_BOUT.match(p.get('expr:bout', '').strip())
            if b:
                mu, k = float(b.group(1)), 1.0 / float(b.group(2))
            else:
                e1, gp = LEACH_E1.match(p.get('expr:e1', '').strip()), LEACH_GP.match(p.get('expr:gp', '').strip())
                if not (e1 and gp):
                    return None, 'expression not of the 3/2-power form'
                mu = float(e1.group(1))
                k = float(gp.group(1)) * mu ** 1.5  # (Va + mu Vg)^1.5 = mu^1.5 (Vg + Va/mu)^1.5
            m = {'family': 'power32', 'pentode': False, 'mu': mu, 'k': k, 'ex': None, 'kg1': None, 'kg2': None,
                 'kp': None, 'kvb': None, 'vct': None}
        else:
            return None, 'not a Koren or 3/2-power parameter set'
    except (KeyError, ValueError) as e:
        return None, 'parameter missing or unreadable (%s)' % e
    for name in ('mu', 'ex', 'kg1', 'kp', 'k'):
        if m.get(name) is not None and not m[name] > 0:
            return None, '%s not positive' % name
    if m.get('kvb') is not None and m['kvb'] < 0:
        return None, 'kvb negative'
    return m, None


def listed_without_parameters(models_dir):
    """The shippable Koren and 3/2-power models of our types the collection
    lists in models.csv but gives no parameters of in parameters.csv:
    (models, their designators)."""
    have = set()
    with open(os.path.join(models_dir, 'parameters.csv'), newline='', encoding='utf-8') as f:
        for r in csv.DictReader(f):
            have.add((r['origin'], r['model']))
    models, names = 0, set()
    with open(os.path.join(models_dir, 'models.csv'), newline='', encoding='utf-8') as f:
        for r in csv.DictReader(f):
            if r['shippable'] == 'yes' and r['family'] in ('Koren triode', 'Koren pentode', 'Leach (3/2-power)') \
                    and r['designators'] and (r['library'] + ' ' + r['file'], r['model']) not in have:
                models += 1
                names.update(r['designators'].split())
    return models, names


def read_published(models_dir, spelling):
    """The shippable published sets: [(designator, tags, model, why_not)]
    where model carries 'source' and 'origin' texts."""
    tags = {}
    with open(os.path.join(models_dir, 'models.csv'), newline='', encoding='utf-8') as f:
        for r in csv.DictReader(f):
            tags[(r['library'] + ' ' + r['file'], r['model'])] = set(r['tags'].split())
    sets = []
    cur = None
    with open(os.path.join(models_dir, 'parameters.csv'), newline='', encoding='utf-8') as f:
        for r in csv.DictReader(f):
            if r['shippable'] != 'yes':
                continue
            key = (r['designator'], r['model'], r['family'], r['origin'])
            name = r['parameter'].lower()
            # A file may hold two sets under one name: a repeated parameter
            # starts the next.
            if cur is None or cur['key'] != key or name in cur['params']:
                cur = {'key': key, 'params': {}, 'n': sum(1 for s in sets if s['key'] == key)}
                sets.append(cur)
            cur['params'][name] = r['value']
    out = []
    for s in sets:
        designator, model_name, family, origin = s['key']
        d = spelling.get(designator.casefold())
        if d is None:
            continue
        library, _, path = origin.partition(' ')
        lib_name = library.split('@')[0]
        m, why = convert_published(family, s['params'])
        t = tags.get((origin, model_name), set())
        if m is not None:
            kind = 'pentode' if m['pentode'] else 'triode'
            fam_words = {'koren-triode': 'Koren triode', 'koren-pentode': 'Koren pentode',
                         'power32': '3/2-power'}[m['family']]
            which = model_name + (' (set %d)' % (s['n'] + 1) if s['n'] else '')
            m['source'] = '%s %s %s' % (library, path, which)
            m['origin'] = '%s parameters published in %s (%s, model %s)' % (
                fam_words, LIBRARY_NAMES.get(lib_name, lib_name.split('/')[-1]), os.path.basename(path), which)
            m['rank'] = (LIBRARY_RANK.get(lib_name, 99), path, model_name, s['n'])
            m['kind'] = kind
            m['tags'] = t
            m['file_model'] = (path, SECTION_SUFFIX.sub('', model_name).casefold())
            if 'tconn' in t:
                m, why = None, 'a pentode wired as a triode'
            elif ('tsec' in t and 'psec' in t) or ('tsec' in t and kind != 'triode') or \
                    ('psec' in t and kind != 'pentode'):
                m, why = None, 'section tag and family disagree'
            elif 'old' in t:
                m['origin'] = m['origin'].replace('published in', 'published (an older set) in')
        out.append((d, t, m, why, '%s %s %s' % (library, path, model_name)))
    return agree_with_library(out, os.path.join(models_dir, 'checked-at-published-points.csv'))


def agree_with_library(sets, checked_path):
    """Drop the sets that we compute otherwise than their library does: the
    collection evaluated each set at the published points in its own
    simulator; where our equations give more than 10 % else at such a
    point, the file's model is not the one its parameters would make here
    (another knee or expression, a unit, a zero knee)."""
    if not os.path.isfile(checked_path):
        return sets
    keys = collections.Counter()
    for d, _, m, _, where in sets:
        if m is not None:
            library, rest = where.split(' ', 1)
            path, name = rest.rsplit(' ', 1)
            m['check_key'] = (library, os.path.basename(path), name, d.casefold())
            keys[m['check_key']] += 1
    checked = collections.defaultdict(list)
    with open(checked_path, newline='', encoding='utf-8') as f:
        for r in csv.DictReader(f):
            va, vg1, ia = _num(r['va']), _num(r['vg1']), _num(r['ia_model'])
            if va is None or vg1 is None or not ia or ia <= 0 or r.get('pp') == '1':
                continue
            checked[(r['library'], os.path.basename(r['file']), r['model'], r['designator'].casefold())].append(
                (va, vg1, _num(r['vg2']) or 0.0, ia))
    out = []
    for d, t, m, why, where in sets:
        if m is not None and keys[m['check_key']] == 1:
            for va, vg1, vg2, ia in checked.get(m['check_key'], []):
                if m['pentode'] and not vg2:
                    continue
                if abs(plate_current_ma(m, va, vg1, vg2) / ia - 1) > 0.10:
                    m, why = None, 'our equations give other currents than its own file (knee, expression or unit)'
                    break
        out.append((d, t, m, why, where))
    return out


# ------------------------------------------------------------------ choice

def describe_points(pts):
    """"the data sheet's 3 points and the tester's point"."""
    counts = collections.Counter(p.what for p in pts)
    parts = []
    for what in ('data sheet', 'handbook', 'tester'):
        n = counts.get(what)
        if n:
            parts.append("the %s's %s" % (what, 'point' if n == 1 else '%d points' % n))
    return ' and '.join(parts)


def fmt(v):
    if v is None:
        return ''
    if isinstance(v, bool):
        return 'yes' if v else 'no'
    return '%.6g' % v


def ascii_text(s):
    s = s.encode('ascii', 'replace').decode('ascii')
    return s[:255]


def choose(args_models, data_dir, log=sys.stderr):
    """Everything: returns (rows, report) where rows are models.csv dicts."""
    with open(os.path.join(data_dir, 'tubes.csv'), newline='', encoding='utf-8') as f:
        designators = [r['designator'] for r in csv.DictReader(f)]
    spelling = {d.casefold(): d for d in designators}
    classes = {}
    with open(os.path.join(data_dir, 'testerinfo.csv'), newline='', encoding='utf-8') as f:
        for r in csv.DictReader(f):
            classes[r['designator']] = r['class']
    points, skipped = read_points(os.path.join(data_dir, 'shortdata.csv'))
    published = read_published(args_models, spelling) if args_models else []

    rep = {'skipped_rows': skipped, 'rejected': [], 'unusable_sets': collections.Counter(), 'loo': [],
           'one_point_check': [], 'no_one_point': [], 'with_points': set(), 'all_rejected': set(),
           'all_rejected_sections': set(), 'eligible': set(),
           'sections': {}}
    if args_models:
        rep['listed_only'] = listed_without_parameters(args_models)
    pub_by_type = collections.defaultdict(list)
    for d, t, m, why, where in published:
        if m is None:
            rep['unusable_sets'][why] += 1
        else:
            pub_by_type[d].append(m)

    chosen = {}   # (designator, section) -> model dict
    for d in designators:
        cls = classes.get(d, '')
        pubs = pub_by_type.get(d, [])
        # A triode-connected pentode's set is sometimes tagged as a triode
        # section: only sets tagged for both sections make a tube compound.
        tagged = {m['kind'] for m in pubs if m['tags'] & {'tsec', 'psec'}}
        tagged = tagged if len(tagged) == 2 else set()
        secs, compound, kinds_ok = sections_of(d, points.get(d, []), cls, tagged)
        if not kinds_ok and pubs:
            # Nothing says what the type is: a triode set beside a pentode
            # set is most likely the pentode wired as a triode.
            kinds_ok = {'pentode'} if any(m['kind'] == 'pentode' for m in pubs) else {'triode'}
        keys = set(secs)
        # Where a file holds a pentode of the type's name and the type has no
        # pentode, the file's name is another tube's (6J4 is also a Russian
        # pentode's name): none of that file's sets of the name belongs here.
        other_tube = {m['file_model'] for m in pubs if m['kind'] == 'pentode' and 'psec' not in m['tags']} \
            if 'pentode' not in kinds_ok else set()
        for m in pubs:
            if m['kind'] not in kinds_ok:
                rep['rejected'].append((d, m['origin'], 'a %s set for a type without a %s' % (m['kind'], m['kind'])))
                continue
            if m['file_model'] in other_tube:
                rep['rejected'].append((d, m['origin'], 'the file gives the name to a pentode: another tube'))
                continue
            sec = m['kind'] if compound else ''
            m.setdefault('_sections', set()).add(sec)
            keys.add(sec)
        for sec in sorted(keys):
            pts = secs.get(sec, [])
            kind = section_kind(sec, pts, cls, None)
            cands = []
            for m in pubs:
                if sec not in m.get('_sections', ()):
                    continue
                errs = errors_pct(m, pts)
                c = dict(m, origin_kind='published', worst=worst(errs), npoints=len(pts), errs=errs)
                cands.append(c)
            if len(pts) >= 2 and kind:
                m = fit_koren(pts, kind)
                errs = leave_one_out(pts, kind)
                rep['loo'].append((d, sec, kind, len(pts), errs))
                estimated = any(p.estimated_vg1 for p in pts)
                m.update(origin_kind='fit', worst=worst(errs), npoints=len(pts), errs=errs, rank=(50,), kind=kind,
                         used={p.key() for p in pts},
                         source='fit: tools/import/fit_models.py from shortdata rows %s' %
                                ', '.join(str(p.line) for p in pts),
                         origin='our fit of a Koren %s to %s%s' % (
                             kind, describe_points(pts),
                             ' (grid bias from the cathode resistor)' if estimated else ''))
                cands.append(m)
                # How a one-point model would have done here: through each
                # point, predicting the others.
                for i, p in enumerate(pts):
                    op = one_point(p, kind)
                    rest = pts[:i] + pts[i + 1:]
                    rep['one_point_check'].append(worst(errors_pct(op, rest)) if op else None)
            if len(pts) == 1 and not cands and kind:
                p = pts[0]
                m = one_point(p, kind)
                if m:
                    m.update(origin_kind='one-point', worst=None, npoints=0, errs=[], rank=(60,), kind=kind,
                             used={p.key()},
                             source='one-point: tools/import/fit_models.py from shortdata row %d' % p.line,
                             origin="3/2-power model through the %s's point at %s V and its %s%s" % (
                                 p.what, fmt(p.va), 'mu' if m['mu'] == p.mu else 'S',
                                 ' (grid bias from the cathode resistor)' if p.estimated_vg1 else ''))
                    cands.append(m)
                else:
                    rep['no_one_point'].append((d, sec, p))
            if any(c['origin_kind'] in ('published', 'fit') for c in cands):
                rep['eligible'].add(d)
            ok = []
            for c in cands:
                if c['worst'] is not None and c['worst'] > SHIP_LIMIT:
                    rep['rejected'].append((d + (' ' + sec if sec else ''), c['origin'],
                                            'misses the published Ia by %.0f %%' % c['worst']))
                else:
                    ok.append(c)
            rep['sections'][(d, sec)] = pts
            if pts:
                rep['with_points'].add(d)
            if not ok:
                if cands:
                    rep['all_rejected'].add(d)
                    rep['all_rejected_sections'].add((d, sec))
                continue
            measured = [c for c in ok if c['worst'] is not None]
            if measured:
                best = min(measured, key=lambda c: (round(c['worst'], 6), c['rank']))
            else:
                best = min(ok, key=lambda c: c['rank'])
            chosen[(d, sec)] = best

    rep['has_published'] = {d for (d, _), m in chosen.items() if m['origin_kind'] == 'published'}

    # Identical types without a model of their own carry their twin's.
    twins = collections.defaultdict(list)
    with open(os.path.join(data_dir, 'substitutes.csv'), newline='', encoding='utf-8') as f:
        for r in csv.DictReader(f):
            if r['kind'] == 'identical':
                a, b = spelling.get(r['tube'].casefold()), spelling.get(r['substitute'].casefold())
                if a and b:
                    twins[a].append(b)
                    twins[b].append(a)
    own = set(d for d, _ in chosen)
    carried = {}
    for d in designators:
        # A type whose own candidates all missed its points carries nothing:
        # no twin's model would be checked against them independently.
        if d in own or d in rep['all_rejected']:
            continue
        for t in sorted(twins.get(d, [])):
            if t not in own:
                continue
            ca, cb = kinds_of_class(classes.get(d, '')), kinds_of_class(classes.get(t, ''))
            if classes.get(d) and classes.get(t) and ca != cb:
                rep['rejected'].append((d, 'as %s (identical type)' % t,
                                        "an identical type's, but their tester classes differ"))
                continue
            for (td, sec), m in chosen.items():
                if td != t:
                    continue
                c = dict(m)
                c['source'] = 'as %s (identical type): %s' % (t, m['source'])
                c['origin'] = ascii_text('as %s (identical type): %s' % (t, m['origin']))
                c['carried'] = True
                # Where the type has points of its own (not those the model was
                # made from), the model answers to them.
                own_pts = [p for p in rep['sections'].get((d, sec), []) if p.key() not in m.get('used', ())]
                if own_pts:
                    c['errs'] = errors_pct(c, own_pts)
                    c['worst'], c['npoints'], c['own_points'] = worst(c['errs']), len(own_pts), True
                    if c['worst'] > SHIP_LIMIT:
                        rep['rejected'].append((d + (' ' + sec if sec else ''), c['origin'],
                                                'misses the published Ia by %.0f %%' % c['worst']))
                        continue
                carried[(d, sec)] = c
            break
    chosen.update(carried)

    rows = []
    for (d, sec), m in sorted(chosen.items(), key=lambda kv: (kv[0][0], kv[0][1])):
        rows.append({
            'designator': d, 'section': sec, 'family': m['family'], 'origin_kind': m['origin_kind'],
            'pentode': 'yes' if m['pentode'] else 'no',
            'mu': fmt(m.get('mu')), 'ex': fmt(m.get('ex')), 'kg1': fmt(m.get('kg1')), 'kg2': fmt(m.get('kg2')),
            'kp': fmt(m.get('kp')), 'kvb': fmt(m.get('kvb')), 'vct': fmt(m.get('vct')), 'k': fmt(m.get('k')),
            'worst_error_pct': '' if m['worst'] is None else '%.1f' % m['worst'],
            'points': str(m['npoints']), 'source': ascii_text(m['source']), 'origin': ascii_text(m['origin']),
            '_carried': bool(m.get('carried')), '_twin_measured': bool(m.get('carried')) and not m.get('own_points'),
            '_errs': m.get('errs', [])})
    rep['points'] = points
    rep['classes'] = classes
    return rows, rep


# ------------------------------------------------------------------ report

def pct(n, total):
    return '%d %%' % round(100.0 * n / total) if total else '-'


def render_report(rows, rep):
    by_kind = collections.defaultdict(list)
    for r in rows:
        key = r['origin_kind'] + (' (carried from an identical type)' if r['_carried'] else '')
        by_kind[key].append(r)
    lines = []
    w = lines.append
    w('# The tube models of the plate curves')
    w('')
    w('Generated by `tools/import/fit_models.py` (run it with `/usr/bin/python3`, which sees')
    w("Debian's python3-scipy); do not edit. `models.csv` holds one model per type, or per section of a")
    w('compound tube (`section` triode or pentode).')
    w('')
    w('## How the model of a type is chosen')
    w('')
    w('- The published points of a type are the rows of `shortdata.csv` with an anode voltage, a grid bias and')
    w("  an anode current: the maker's or the handbook's points first, the tester's test point as another.")
    w('  Left out: push-pull and two-tube rows, class AB and B rows, converters, regulators and rectifiers,')
    w('  pentodes wired as triodes, rows of one named section of a tube with two unlike sections, a pentode')
    w("  type's point without a screen voltage, a triode type's point with one, a hexode's points, positive")
    w('  grids, and the same point given twice. Where a class A row gives a cathode resistor and no grid')
    w('  bias, the bias is taken as -(Ia + Ig2) x Rk (not where the resistor is shared by two sections);')
    w('  fits that use such a point say so in their origin. Where a type has two tester rows of one kind')
    w('  that differ, the tester tests two sections (or one row is doubtful) and neither row is used.')
    w("- Sections: the tester's class says which sections a tube has (\"Triode pentode\" gives a `triode`")
    w('  and a `pentode` row); without a class, its points do, and without points, published sets tagged')
    w('  for both sections.')
    w('- Candidates: every shippable published set of a Koren triode or pentode, or of a 3/2-power law, for the')
    w('  type; our own Koren fit where the type has two or more points; a 3/2-power law through the point and')
    w('  its mu or S where one point is all there is (no published set either). Pentode sets are measured in the')
    w('  atan knee form the program uses, whatever knee their file has. A published set is not used where')
    w('  it is for a kind of section the type lacks (most are pentodes wired as triodes), where the file')
    w("  gives the name to a pentode and the type has none (another tube of the same name), or where our")
    w("  equations give more than 10 % other currents than the collection's own simulation of the file at")
    w('  the published points (another knee or expression, a unit, a zero knee).')
    w('- Each candidate is measured by its worst |model - published| / published Ia over the points; for our')
    w('  fits each point is left out of the fit that predicts it (a fit is always close at the points it was')
    w('  fitted to; with two points, each is predicted from a fit to the other alone). The least worst error')
    w('  wins; between unmeasured published sets, KiCad-Spice-Library first, then LTSpiceLibraries,')
    w('  tube-amp-cad, tubestudio.')
    w('- A candidate that misses a published Ia by more than 50 % is never shipped; above 20 % the program')
    w('  calls the model approximate wherever it is shown. Where every candidate misses, the type has no')
    w('  model (also where its only point contradicts every published set by that much: the point or the')
    w('  sets are wrong, and a curve through the point would only repeat it).')
    w('- A type with no model of its own carries an identical type\'s (substitute kind `identical`), unless')
    w("  the tester's classes of the two differ; its error is the twin's, measured at the twin's points.")
    w('- The fits: Koren parameters mu, ex, kg1, kp, kvb (and vct for a triode) by least squares (scipy) on')
    w("  log Ia (weight 1/0.03) and log S (1/0.10) at the points, mu held at the data's value for a triode")
    w('  where the data gives it (a note "mu N", or Ra x S), with priors from the shippable published sets')
    w('  that hold what two or three points cannot say: triode ex 1.36 +- 0.25, ln kp = 3.32 + 0.85 ln mu')
    w('  +- 0.87, kvb 300 (x e^+-1), vct 0 +- 1 V, mu 30 (x e^+-1) where not given; pentode ex 1.35 +- 0.18,')
    w('  ln kp = 1.37 + 1.03 ln mu +- 0.78, kvb 21 (x e^+-0.54), mu 17.5 (x e^+-0.70). The triode kp centre')
    w("  lies e (2.7x) above the published sets' (whose fits follow whole curves down to cut-off): it was")
    w('  chosen by the leave-one-out measurement below (of the 27 distinct sets of triode points, 44 % within')
    w('  20 % at the published centre, 63 % here), so that figure is slightly flattering. Fixed starting')
    w('  points (three mu guesses where mu is free), no random numbers: the same data gives the same file.')
    w("- One-point models: Ia = k (Vg1 + Vx/mu)^1.5 through the point, with the data's mu for a triode where")
    w('  it gives one (a note "mu N", or Ra x S), else Vg1 + Vx/mu = 1.5 Ia / S from its S; for a pentode')
    w('  Vx = Vg2 and the knee factor (2/pi) atan(Va / 21 V). On the triodes with two or more points, a')
    w("  law through one point with the data's mu predicted the others within 20 % in 54 % of the 54")
    w('  distinct cases, with its S in 35 %.')
    w('  Where Ia and S give a mu beyond %g to %g the point gives no model.' % ONE_POINT_MU)
    w('')
    w('## Per origin: types and their worst error at the published points')
    w('')
    w('A row is a type, or one section of a compound tube. Measured: the rows with a published point to')
    w('check against (the one-point models have only the point they pass through).')
    w('')
    w('| origin | rows | measured | within 10 % | within 20 % | within 50 % | not measured |')
    w('|---|---|---|---|---|---|---|')
    for key in sorted(by_kind):
        rs = by_kind[key]
        ws = [float(r['worst_error_pct']) for r in rs if r['worst_error_pct']]
        w('| %s | %d | %d | %s | %s | %s | %d |' % (
            key, len(rs), len(ws), pct(sum(x <= 10 for x in ws), len(ws)), pct(sum(x <= 20 for x in ws), len(ws)),
            pct(sum(x <= 50 for x in ws), len(ws)), len(rs) - len(ws)))
    fams = collections.Counter((r['origin_kind'], r['family']) for r in rows)
    w('')
    w('By family: ' + ', '.join('%s %s %d' % (k, f, n) for (k, f), n in sorted(fams.items())) + '.')
    w('')
    w('## Our fits, each point left out')
    w('')
    loo = rep['loo']
    allerr = [abs(e) for _, _, _, _, errs in loo for e in errs]
    w('Every type (or section) with two or more points was fitted once per point with that point left out,')
    w('and the fit predicted it: %d fits of %d types, %d predictions.' % (
        sum(n for *_, n, _ in loo), len(loo), len(allerr)))
    w('')
    w('| | predictions within 10 % | 20 % | 50 % | median error |')
    w('|---|---|---|---|---|')
    if allerr:
        w('| all points | %s | %s | %s | %.1f %% |' % (
            pct(sum(e <= 10 for e in allerr), len(allerr)), pct(sum(e <= 20 for e in allerr), len(allerr)),
            pct(sum(e <= 50 for e in allerr), len(allerr)), float(np.median(allerr))))
        worsts = [max(abs(e) for e in errs) for *_, errs in loo]
        w('| worst point of each type | %s | %s | %s | %.1f %% |' % (
            pct(sum(e <= 10 for e in worsts), len(worsts)), pct(sum(e <= 20 for e in worsts), len(worsts)),
            pct(sum(e <= 50 for e in worsts), len(worsts)), float(np.median(worsts))))
    for kind in ('triode', 'pentode'):
        ws = [max(abs(e) for e in errs) for _, _, k, _, errs in loo if k == kind]
        if ws:
            w('| %s types (%d): worst point | %s | %s | %s | %.1f %% |' % (
                kind, len(ws), pct(sum(e <= 10 for e in ws), len(ws)), pct(sum(e <= 20 for e in ws), len(ws)),
                pct(sum(e <= 50 for e in ws), len(ws)), float(np.median(ws))))
    opc = [1e9 if e is None else e for e in rep['one_point_check']]
    if opc:
        w('')
        w('The one-point model, measured the same way on these types (built through each point in turn, its')
        w('worst error at the others): within 20 %% in %s, within 50 %% in %s of %d cases. That is what to' % (
            pct(sum(e <= 20 for e in opc), len(opc)), pct(sum(e <= 50 for e in opc), len(opc)), len(opc)))
        w('expect of the one-point models, which have no other point to be checked at.')
    w('')
    w('## Coverage')
    w('')
    types = collections.defaultdict(set)
    for r in rows:
        types[r['designator']].add(r['origin_kind'] + ('+carried' if r['_carried'] else ''))
    full = {d for d, ks in types.items() if ks & {'published', 'fit'}}
    onep = {d for d, ks in types.items() if 'one-point' in ks} - full
    carried_only = {d for d, ks in types.items() if all(k.endswith('+carried') for k in ks)}
    carried_full = {d for d in carried_only if types[d] & {'published+carried', 'fit+carried'}}
    own_full = full - carried_only
    w('- Types with curves from a published model or two or more points: %d (their own), and %d more that' % (
        len(own_full), len(carried_full)))
    w('  carry such a model of an identical type. Of the %d types with a usable published set or two or' % (
        len(rep['eligible'])))
    partly = len((rep['eligible'] - own_full) & set(types))
    w('  more usable points, %d have such curves%s and %d none (every candidate missed by more than 50 %%,' % (
        len(rep['eligible'] & own_full), ', %d a one-point model of a section instead,' % partly if partly else '',
        len(rep['eligible'] - set(types))))
    w('  listed under Quality).')
    carried_one = carried_only - carried_full
    w('- One-point models cover %d more types (%d of them carried from an identical type).' % (
        len(onep), len(carried_one)))
    w('- Rows: %d for %d types.' % (len(rows), len(types)))
    w('')
    w('## Quality')
    w('')
    measured = collections.defaultdict(list)
    for r in rows:
        if not r['_twin_measured'] and r['worst_error_pct']:
            measured[r['designator']].append(float(r['worst_error_pct']))
    good = [d for d, ws in measured.items() if max(ws) <= APPROX_LIMIT]
    failed = rep['all_rejected'] - set(measured)
    judged = len(measured) + len(failed)
    w('- Types with a usable published point and a model that can be checked there (a published set at')
    w('  any point; a fit, each point left out), or whose every candidate missed by more than 50 %%: %d.' % judged)
    w('  Within 20 %% at every point: %d, that is **%s** (goal 85 %%). Of the rest, %d are shipped as' % (
        len(good), pct(len(good), judged), len(measured) - len(good)))
    w('  approximate (20 to 50 %%) and %d have no model (all candidates missed by more than 50 %%).' % len(failed))
    w('')
    w('The types outside 20 % (shipped as approximate) or without a model; their points, as Va/Vg2/Vg1 V')
    w("and Ia mA (d the data sheet's, h the handbook's, t the tester's). Where there are two points, most")
    w('are a tester point that disagrees with the data sheet (the same current at another bias or another')
    w('voltage), which no model can meet; where there is one, the published sets miss it.')
    w('')
    w('| type | model | worst error | points |')
    w('|---|---|---|---|')
    shipped = {(r['designator'], r['section']): r for r in rows if not r['_twin_measured']}
    outside = [(d, sec) for (d, sec), r in shipped.items()
               if r['worst_error_pct'] and float(r['worst_error_pct']) > APPROX_LIMIT]
    outside += [(d, sec) for d, sec in rep['all_rejected_sections'] if d in failed]
    for d, sec in sorted(outside):
        r = shipped.get((d, sec))
        pts = rep['sections'][(d, sec)]
        w('| %s | %s | %s | %s |' % (
            d + (' (%s)' % sec if sec else ''), r['origin_kind'] if r else 'none',
            ('%s %%' % r['worst_error_pct']) if r else 'over 50 %',
            '; '.join('%s %s/%s/%s %s' % (p.what[0], fmt(p.va), fmt(p.vg2) or '-', fmt(p.vg1), fmt(p.ia))
                      for p in pts)))
    w('')
    one_only = {r['designator'] for r in rows if r['origin_kind'] == 'one-point' and not r['_carried']}
    w("- Types whose one point is all there is carry a one-point model (%d); it passes through that point," % (
        len(one_only)))
    w('  so it cannot be checked there; the one-point check above says what to expect of them.')
    no_model = sorted(d for d in rep['points'] if rep['points'][d] and d not in types)
    w('- Types with a usable row of short data and no model: %d (the point belongs to no section the' % len(no_model))
    w('  type has, its only point has neither S nor mu, or every candidate missed by more than 50 %).')
    w('')
    w('## Left out')
    w('')
    w('Rows of short data left out of the points:')
    w('')
    for why, n in sorted(rep['skipped_rows'].items()):
        w('- %s: %d' % (why, n))
    w('')
    if rep.get('listed_only'):
        n, names = rep['listed_only']
        w("The collection's models.csv lists %d shippable Koren or 3/2-power models (of %d designators, %d" % (
            n, len(names), len(names - rep['has_published'])))
        w('of them with no other usable set) whose parameters its parameters.csv does not give, such as the')
        w('triode and pentode sets of 6BM8 in Tubes_Koren.lib; they could not be considered.')
        w('')
    nop = rep['no_one_point']
    w('Types whose one point gives no 3/2-power law (no S and no mu, or a mu beyond %g to %g from Ia and S): %d.'
      % (ONE_POINT_MU[0], ONE_POINT_MU[1], len(nop)))
    w('')
    w('Published sets that could not be used:')
    w('')
    for why, n in sorted(rep['unusable_sets'].items()):
        w('- %s: %d' % (why, n))
    w('')
    w('Models rejected:')
    w('')
    grouped = collections.defaultdict(set)
    misses = []
    for d, origin, why in sorted(rep['rejected']):
        if why.startswith('misses'):
            misses.append((d, origin, why))
        else:
            grouped[why].add(d)
    for why, names in sorted(grouped.items()):
        n = sum(1 for _, _, y in rep['rejected'] if y == why)
        w('- %s: %d set%s, of %s' % (why, n, '' if n == 1 else 's', ', '.join(sorted(names))))
    w('')
    w('| type | model | why |')
    w('|---|---|---|')
    for d, origin, why in misses:
        w('| %s | %s | %s |' % (d, origin, why))
    return '\n'.join(lines) + '\n'


def render_models(rows):
    buf = io.StringIO()
    wr = csv.DictWriter(buf, fieldnames=COLUMNS, extrasaction='ignore', lineterminator='\n')
    wr.writeheader()
    wr.writerows(rows)
    return buf.getvalue()


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--models', required=True, help='folder of the published sets (parameters.csv, models.csv)')
    ap.add_argument('--data', default=os.path.join(ROOT, 'data'))
    ap.add_argument('--check', action='store_true',
                    help='write nothing; fail if models.csv or MODELS.md is not what this run makes')
    args = ap.parse_args(argv)
    for name in ('parameters.csv', 'models.csv'):
        if not os.path.isfile(os.path.join(args.models, name)):
            print('fit_models: %s not found in %s' % (name, args.models), file=sys.stderr)
            return 2
    rows, rep = choose(args.models, args.data)
    made = {'models.csv': render_models(rows), 'MODELS.md': render_report(rows, rep)}
    if args.check:
        stale = []
        for name, text in made.items():
            try:
                with open(os.path.join(args.data, name), encoding='utf-8', newline='') as f:
                    if f.read() != text:
                        stale.append(name)
            except OSError:
                stale.append(name)
        if stale:
            print('fit_models: %s not what the data makes; run tools/import/fit_models.py' % ' and '.join(stale),
                  file=sys.stderr)
            return 1
        return 0
    for name, text in made.items():
        with open(os.path.join(args.data, name), 'w', encoding='ascii' if name.endswith('.csv') else 'utf-8',
                  newline='') as f:
            f.write(text)
    print('fit_models: %d models written' % len(rows), file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())
