#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The user's trial, as a table of the tool's outputs on the program's own
# database: names typed in Cyrillic letters, and the data verbs without a
# PACK, run from a folder of their own (not the build tree) with no
# RUZEDO_PACK, as a user runs them.
#
#     trial_tool_names.sh TUBEPACK
set -uo pipefail
tool=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset RUZEDO_PACK
failed=0

# The output (standard output and error) must begin with the expected text
# and the status be 0.
check() {
    local expect=$1
    shift
    local out
    out=$("$tool" "$@" 2>&1)
    local status=$?
    out+=$'\n' # what $(...) took off
    if [[ $status != 0 || $out != "$expect"* ]]; then
        echo "FAIL: tubepack $* (status $status)"
        echo "  expected to begin: ${expect//$'\n'/\\n}"
        echo "  got:               $(head -c 300 <<<"$out" | tr '\n' '|')"
        failed=1
    fi
}

# 6Н2П once dropped its Cyrillic letters and listed 6201 first.
check $'6N2P\n6N2P-ER\n6N2P-EV\n'               find 6Н2П
check '{"basing":{"base":"B9A"'                  show 6Н2П
check $'6N2P\n\nPinout\n  basing 9A, base B9A'   show 6н2п --format text
check $'6P14P\n'                                 find 6П14П
check $'GU-50\n'                                 find ГУ-50
check $'6C33C\n6C33CB\n6S33S-V\n6S33S-VR\n'      find 6С33С
check $'6C33C\n'                                 show 6С33С --format text
# The data verbs without a pack path read the program's own database.
check '{"basing":{"base":"B9A"'                  show 12AX7
check $'12AX7\n\nPinout\n  basing 9A, base B9A\n' show 12AX7 --format text
check '6V6GT (basing 7AC'                        fits 6V6GT --format text --limit 1
check '{"rows":'                                 compare EL34 KT88
check 'Database created: '                       stats
check $'12AX7, resistive load 100000 ohm at 300 V\n  Va 196 V' loadline 12AX7 --bplus 300 --load 100k --rk 1.5k --format text
check '{"curves":'                              curves 6Н2П
check 'item 1: 6L6GC (6L6GC in the pack), 1 tube' stock add 6L6GC --db "$work/stock.sqlite"
check 'item 2: 6П14П (6P14P in the pack), 1 tube' stock add 6П14П --db "$work/stock.sqlite"
exit $failed
