# SPDX-License-Identifier: GPL-3.0-or-later
"""Reader for the board-design tube library (XML). Used only to cross-check
pinouts: nothing from it reaches the tables."""
import xml.etree.ElementTree as ET


def read_devices(path):
    """Return {device set name: {pad: pin name}} for the first device of
    every device set that has pad connections."""
    root = ET.parse(path).getroot()
    out = {}
    for ds in root.iter('deviceset'):
        for dev in ds.iter('device'):
            pads = {}
            for c in dev.iter('connect'):
                for pad in c.get('pad').split():
                    pads[pad] = c.get('pin')
            if pads:
                out[ds.get('name')] = pads
                break
    return out


# Pin names of that library -> our pin functions.
PIN_NAMES = {
    'TA': 'Anode', 'PA': 'Anode', 'A': 'Anode', 'TG': 'Grid 1', 'PG': 'Grid 1',
    'GT': 'Grid 1', 'TK': 'Cathode', 'PK': 'Cathode', 'K': 'Cathode',
    'K_G1': 'Cathode', 'PSG': 'Grid 2', 'PBG': 'Grid 3', 'H1': 'Heater',
    'H2': 'Heater', 'H3': 'Heater centre tap', 'K/H1': 'Heater', 'K/H2': 'Heater',
    'A1': 'Anode', 'A2': 'Anode', 'L': 'Target', 'ST': 'Deflector',
}


def pinout(pads):
    """Pad map -> {position: function}; rectifier anodes (no grid in the
    device) become diode anodes."""
    has_grid = any(p in ('TG', 'PG', 'GT') for p in pads.values())
    # Its three-pin heater symbol draws H1, H2, H3 top to bottom: H2 is the tap.
    tapped = 'H3' in pads.values()
    out = {}
    for pad, pin in pads.items():
        f = PIN_NAMES.get(pin)
        if tapped and pin == 'H2':
            f = 'Heater centre tap'
        elif tapped and pin == 'H3':
            f = 'Heater'
        if f is None:
            continue
        if f == 'Anode' and not has_grid:
            f = 'Diode anode'
        out[pad] = f
    return out
