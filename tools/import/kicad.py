# SPDX-License-Identifier: GPL-3.0-or-later
"""Reader for the schematic symbol library (s-expression text).

Only what the importer needs: per symbol its description, data sheet
address, the symbol it extends (aliases) and, for full drawings, every pin
as (unit, number, name).
"""
import re

_TOKEN = re.compile(r'\(|\)|"(?:[^"\\]|\\.)*"|[^\s()"]+')


def parse_sexpr(text):
    stack = [[]]
    for m in _TOKEN.finditer(text):
        tok = m.group(0)
        if tok == '(':
            stack.append([])
        elif tok == ')':
            done = stack.pop()
            stack[-1].append(done)
        elif tok.startswith('"'):
            stack[-1].append(bytes(tok[1:-1], 'utf-8').decode('unicode_escape'))
        else:
            stack[-1].append(tok)
    if len(stack) != 1:
        raise ValueError('unbalanced parentheses in symbol library')
    return stack[0]


def _children(node, head):
    return [c for c in node if isinstance(c, list) and c and c[0] == head]


def read_symbols(path):
    """Return {name: {'description', 'datasheet', 'extends', 'pins'}}.

    Aliases (symbols that extend another) inherit the pins of their parent.
    pins is a sorted list of (unit, number, name); unit 0 means common to all.
    """
    with open(path, encoding='utf-8') as f:
        tree = parse_sexpr(f.read())
    lib = tree[0]
    out = {}
    for sym in _children(lib, 'symbol'):
        name = sym[1]
        props = {p[1]: p[2] for p in _children(sym, 'property')}
        ext = _children(sym, 'extends')
        pins = set()
        for unit in _children(sym, 'symbol'):
            m = re.match(r'.*_(\d+)_(\d+)$', unit[1])
            unit_no = int(m.group(1)) if m else 0
            for pin in _children(unit, 'pin'):
                pname = _children(pin, 'name')[0][1]
                pnum = _children(pin, 'number')[0][1]
                pins.add((unit_no, pnum, pname))
        out[name] = {
            'description': props.get('ki_description', props.get('Description', '')),
            'datasheet': props.get('Datasheet', ''),
            'extends': ext[0][1] if ext else '',
            'pins': sorted(pins),
        }
    for name, sym in out.items():
        if sym['extends'] and not sym['pins']:
            sym['pins'] = out[sym['extends']]['pins']
    return out
