# SPDX-License-Identifier: GPL-3.0-or-later
"""Fixed tables of the importer: pin-function vocabulary, base names,
tester base and class codes, and the basing codes we are sure of.

Everything here was keyed and checked by hand; change it with care, the
tests in test_import.py hold the invariants (unique names, one arrangement
per code, no case clashes).
"""

# Pin function name -> diagram abbreviation. Multi-section tubes use the same
# names for every section: the tester does not say which anode or cathode
# belongs to which grid, so we do not pretend to know.
PIN_FUNCTIONS = {
    'Anode': 'a',
    'Grid 1': 'g1',
    'Grid 2': 'g2',
    'Grid 3': 'g3',
    'Grid 4': 'g4',
    'Grid 5': 'g5',
    'Grids 3 and 5': 'g35',
    'Grids 2 and 4': 'g24',
    'Cathode': 'k',
    'Cathode and grid 3': 'k+g3',
    'Cathode and beam plates': 'k+bp',
    'Heater': 'h',
    'Filament': 'f',
    'Filament centre tap': 'fct',
    'Heater centre tap': 'hct',
    'Heater and grid 3': 'h+g3',
    'Filament and grid 3': 'f+g3',
    'Heater and cathode': 'h+k',
    'Heater tap': 'htp',
    'Diode anode': 'd',
    'Beam plates': 'bp',
    'Internal shield': 'is',
    'Internal connection': 'ic',
    'Target': 'tgt',
    'Deflector': 'dfl',
    'Anode and deflector': 'a+df',
    'Grid 1 on shell': 'g1s',
}

# Tester selector code (one character per pin) -> our pin function.
# 2 and 3 are the two sides of the heater supply; 4, 5 and 6 the control grids
# of the first, second and third section under test; 9, X and Y the anodes of
# the first, second and third diode. Code 1 also covers a suppressor grid or
# beam plates that the tester ties to the cathode.
TESTER_CODES = {
    '0': '',
    '1': 'Cathode',
    '2': 'Heater',
    '3': 'Heater',
    '4': 'Grid 1',
    '5': 'Grid 1',
    '6': 'Grid 1',
    '7': 'Grid 2',
    '8': 'Anode',
    '9': 'Diode anode',
    'X': 'Diode anode',
    'Y': 'Diode anode',
}
HEATER_CODES = ('2', '3')

# Our base name -> (layout, pins, diagram prefix for generated basing names).
BASES = {
    'B9A': ('gap', 9, 'B9A'),
    'Octal': ('key', 8, 'Oct'),
    'B7G': ('gap', 7, 'B7G'),
    'Loctal': ('key', 8, 'Loc'),
    'Rimlock': ('circle', 8, 'Rim'),
    'Magnoval': ('gap', 9, 'Mag'),
    'Decal': ('gap', 10, 'Dcl'),
    'Duodecar': ('gap', 12, 'Duo'),
    'Nuvistor': ('other', 12, 'Nuv'),
    'Acorn': ('other', 5, 'Acn'),
    'Side contact': ('other', 8, 'SC'),
    'Mazda octal': ('key', 8, 'MO'),
    'UX4': ('ux', 4, 'UX4'),
    # The large 4-pin base of transmitting triodes (845, 211): the UX4 layout.
    'Jumbo 4-pin': ('ux', 4, 'J4'),
    'UX5': ('ux', 5, 'UX5'),
    'UX6': ('ux', 6, 'UX6'),
    'UX7': ('ux', 7, 'UX7'),
    'B4': ('other', 4, 'B4'),
    'B5': ('circle', 5, 'B5'),
    'B6': ('other', 6, 'B6'),
    'B7': ('other', 7, 'B7'),
    'B9': ('other', 9, 'B9'),
    'B3G': ('inline', 3, 'B3G'),
    'B5A': ('inline', 5, 'B5A'),
    'B5B': ('inline', 5, 'B5B'),
    'B5D': ('other', 8, 'B5D'),
    'B7A': ('other', 7, 'B7A'),
    'B7B': ('other', 7, 'B7B'),
    'B8D': ('other', 8, 'B8D'),
    'B8G': ('key', 8, 'B8G'),
    'B9E': ('other', 9, 'B9E'),
    'B9G': ('key', 9, 'B9G'),
    'F8': ('other', 8, 'F8'),
    'C7': ('other', 7, 'C7'),
    'D5': ('other', 5, 'D5'),
    'A10': ('gap', 10, 'A10'),
    'A03': ('other', 8, 'A03'),
    'B84': ('other', 8, 'B84'),
    'M07': ('other', 7, 'M07'),
    'SM4': ('inline', 4, 'SM4'),
    'SM5': ('inline', 5, 'SM5'),
}

# Tester base code -> our base name. Codes without a common name keep the
# British code the tester uses; A03 and B84 occur once each and could not be
# identified, so they are kept as the tester wrote them.
TESTER_BASES = {
    'B9A': 'B9A', 'AO8': 'Octal', 'B7G': 'B7G', 'B7G/F': 'B7G',
    'B8B': 'Loctal', 'B8A': 'Rimlock', 'B9D': 'Magnoval', 'B10B': 'Decal',
    'A12': 'Duodecar', 'NV5': 'Nuvistor', 'NV7': 'Nuvistor', 'NV': 'Nuvistor',
    'NU5': 'Nuvistor', '5AA': 'Acorn', '8SC': 'Side contact',
    'M08': 'Mazda octal', 'UX4': 'UX4', 'UX5': 'UX5', 'UX6': 'UX6',
    'UX7': 'UX7', 'Sm7': 'UX7', 'B4': 'B4', 'B5': 'B5', 'B6': 'B6', 'B7': 'B7',
    'B9': 'B9', 'B3G': 'B3G', 'B5A': 'B5A', 'B5B': 'B5B', 'B5D': 'B5D',
    'B7A': 'B7A', 'B7B': 'B7B', 'B8D': 'B8D', 'B8G': 'B8G', 'B9E': 'B9E',
    'B9G': 'B9G', 'F8': 'F8', 'C7': 'C7', 'D5': 'D5', 'A10': 'A10',
    'A03': 'A03', 'B84': 'B84', 'M07': 'M07', 'SM4': 'SM4', 'Sm4': 'SM4',
    'SM5': 'SM5', 'Sm5': 'SM5',
}

# Tester class code -> description. Letters: D diode, T triode, P pentode (the
# tester also files tetrodes here), H heptode or hexode, O octode, R rectifier,
# I tuning indicator.
CLASSES = {
    'T': 'Triode',
    'TT': 'Double triode',
    'TTT': 'Triple triode',
    'P': 'Pentode',
    'PP': 'Double pentode',
    'TP': 'Triode pentode',
    'PT': 'Pentode triode',
    'TPP': 'Triode double pentode',
    'TTP': 'Double triode pentode',
    'D': 'Diode',
    'DD': 'Double diode',
    'DT': 'Diode triode',
    'DDT': 'Double diode triode',
    'DDDT': 'Triple diode triode',
    'DTT': 'Diode double triode',
    'DDTT': 'Double diode double triode',
    'DP': 'Diode pentode',
    'DDP': 'Double diode pentode',
    'DPP': 'Diode double pentode',
    'DTP': 'Diode triode pentode',
    'DTR': 'Diode triode rectifier',
    'H': 'Heptode',
    'TH': 'Triode hexode',
    'O': 'Octode',
    'TO': 'Triode octode',
    'R': 'Rectifier',
    'RP': 'Rectifier pentode',
    'TI': 'Triode indicator',
    'DDI': 'Double diode indicator',
    'THY': 'Thyratron',
}

# Sectioned names, used where the section of each electrode is known (hand-
# keyed basings): "Anode (1)", "Grid 1 (2)", ... The diagram marks the section
# with primes, as European data books do; a control grid drops its "1".
# A section may also be named by its kind: "Anode (triode)" -> at.
SECTION_MARKS = {'1': "'", '2': "''", '3': "'''", 'triode': 't', 'pentode': 'p',
                 'tetrode': 'q', 'diode': 'd', 'hexode': 'x', 'heptode': 'x',
                 'octode': 'o'}
SECTION_BASE_ABBR = {'Grid 1': 'g'}


def abbreviation(function):
    """Diagram label of a pin function, or None when it is not ours."""
    if function in PIN_FUNCTIONS:
        return PIN_FUNCTIONS[function]
    if function.endswith(')') and ' (' in function:
        name, sec = function[:-1].rsplit(' (', 1)
        if name in PIN_FUNCTIONS and sec in SECTION_MARKS and name not in (
                'Heater', 'Heater centre tap', 'Filament', 'Filament centre tap',
                'Grid 1 on shell'):
            abbr = SECTION_BASE_ABBR.get(name, PIN_FUNCTIONS[name]) + SECTION_MARKS[sec]
            if len(abbr) <= 4:
                return abbr
    return None


POSITIONS = ('TC1', 'TC2') + tuple(str(i) for i in range(1, 13))


def _arr(*pins, tc1='', tc2=''):
    """Arrangement from the functions of pins 1, 2, ... (shorthand)."""
    short = {'a': 'Anode', 'g': 'Grid 1', 'g2': 'Grid 2', 'g3': 'Grid 3',
             'k': 'Cathode', 'h': 'Heater', 'hct': 'Heater centre tap',
             'd': 'Diode anode', 'is': 'Internal shield', '': ''}
    out = {'TC1': short[tc1], 'TC2': short[tc2]}
    for i in range(12):
        out[str(i + 1)] = short[pins[i]] if i < len(pins) else ''
    return out


# Established basing codes, each with the one arrangement it names, written
# in the vocabulary above. Only codes we could check against known tubes are
# listed (the tube in the comment); any other arrangement gets a generated
# name. Unused positions are empty.
BASING_CODES = {
    '9A': ('B9A', _arr('a', 'g', 'k', 'h', 'h', 'a', 'g', 'k', 'hct')),      # 12AX7
    '9AJ': ('B9A', _arr('a', 'g', 'k', 'h', 'h', 'a', 'g', 'k', 'is')),      # 6DJ8
    '9CV': ('B9A', _arr('', 'g', 'k', 'h', 'h', '', 'a', '', 'g2')),         # 6BQ5
    '7BZ': ('B7G', _arr('g', 'k', 'h', 'h', 'a', 'g2', 'g')),                # 6AQ5
    '7BD': ('B7G', _arr('g', 'k', 'h', 'h', 'a', 'g2', 'k')),                # 6AK5
    '7BT': ('B7G', _arr('g', 'k', 'h', 'h', 'd', 'd', 'a')),                 # 6AV6
    '6BG': ('B7G', _arr('a', '', 'h', 'h', 'a', 'g', 'k')),                  # 6C4
    '7BF': ('B7G', _arr('a', 'a', 'h', 'h', 'g', 'g', 'k')),                 # 6J6
    '7CH': ('B7G', _arr('g3', 'k', 'h', 'h', 'a', 'g2', 'g')),               # 6BE6
    '8BD': ('Octal', _arr('g', 'a', 'k', 'g', 'a', 'k', 'h', 'h')),          # 6SN7
    '7AC': ('Octal', _arr('', 'h', 'a', 'g2', 'g', '', 'h', 'k')),           # 6V6GT
    '8ET': ('Octal', _arr('g3', 'h', 'a', 'g2', 'g', '', 'h', 'k')),         # 6CA7
    '8Q': ('Octal', _arr('', 'g', 'k', 'd', 'd', 'a', 'h', 'h')),            # 6SQ7
    '5T': ('Octal', _arr('', 'h', '', 'd', '', 'd', '', 'h')),               # 5U4G
    '4D': ('UX4', _arr('h', 'a', 'g', 'h')),                                 # 2A3
    '4C': ('UX4', _arr('h', 'd', 'd', 'h')),                                 # 80
}
