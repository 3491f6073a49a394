#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of tubepack: what it offers, and that its verbs,
# options and headings are the ones the tool itself lists.
# usage: test_completion.sh COMPLETION_SCRIPT TUBEPACK
set -uo pipefail
completion=$1
tubepack=$2
failures=0

# shellcheck source=/dev/null
source "$completion"

# The words offered for a command line whose last word is being typed.
complete_line() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tubepack
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' ' -
}

expect() {
    local what=$1 got=$2 want=$3
    if [[ "$got" != "$want" ]]; then
        echo "FAIL $what: got \"$got\", want \"$want\""
        failures=$((failures + 1))
    fi
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/tubes.pack" "$dir/tubes two.pack"
mkdir "$dir/data"

# A table of cases: the words typed so far (the last one being completed)
# and the words offered.
while IFS='|' read -r line want; do
    [[ -z "$line" ]] && continue
    eval "words=($line)"
    expect "tubepack ${words[*]}" "$(complete_line tubepack "${words[@]}")" "$want"
done <<CASES
's'|search show stats stock synth
'--'|--help --version
'search' 'p' '--b'|--base --basing --blank-ok
'search' 'p' '--where' 'V'|VaMax Vg2Max Vh
'search' 'p' '--where' 'Ra' ''|< = > ~
'search' 'p' '--where' 'Ra' '=' ''|
'search' 'p' '--kind' 'd'|diode diode-pentode diode-triode double-pentode double-triode
'synth' '--scale' ''|
'verify' '$dir/tubes'|$dir/tubes two.pack $dir/tubes.pack
'picture' 'p' 'b9a' '-o' '$dir/tubes.'|$dir/tubes.pack
'build' '$dir/'|$dir/data
'verify' '-'|--help
'fits' 'p' 'EL34' '--'|--format --help --limit
'fits' 'p' 'EL34' '--format' ''|json text
'fits' 'p' 'EL34' '--limit' ''|
'curves' 'p' '12AX7' '--format' ''|csv json spice svg
'curves' 'p' '12AX7' '--at' ''|
'loadline' 'p' 'EL34' '--p'|--push-pull
'loadline' 'p' 'EL34' '--class' ''|a ab
'loadline' 'p' 'EL34' '--format' ''|json text
'loadline' 'p' 'EL34' '--bplus' ''|
'c'|compare curves
'stock' ''|--help add delete export import list match measure
'stock' 'm'|match measure
'stock' 'add' '6L6GC' '--c'|--condition --count
'stock' 'list' '--what' ''|items measurements sets
'stock' 'export' '--what' ''|items measurements
'stock' 'match' '6L6GC' '--size' ''|2 4
'stock' 'match' '6L6GC' '--format' ''|json text
'stock' 'measure' '1' '--va' ''|
'stock' 'list' '--db' '$dir/tubes'|$dir/tubes two.pack $dir/tubes.pack
'stock' 'import' '$dir/tubes.'|$dir/tubes.pack
'stock' 'add' '6L'|
CASES

# The verbs the tool lists.
tool_verbs=$("$tubepack" --help | sed -n '/^verbs:/,$p' | grep -E '^  [a-z]' | awk '{print $1}' | sort | paste -sd' ' -)
expect "the verbs" "$(complete_line tubepack '' | tr ' ' '\n' | grep -v '^-' | sort | paste -sd' ' -)" "$tool_verbs"

# The options each verb's help lists.
for verb in $tool_verbs; do
    listed=$("$tubepack" "$verb" --help | sed -n '/^options:/,$p' | awk '$1 ~ /^-/ {print $1}' | sort | paste -sd' ' -)
    offered=$(_tubepack_options "$verb" | tr ' ' '\n' | sort | paste -sd' ' -)
    expect "the options of $verb" "$offered" "$listed"
done

# The subverbs of stock, and the options each one's help lists.
stock_subverbs=$("$tubepack" stock --help | sed -n '/^subverbs:/,/^options:/p' | grep -E '^  [a-z]' | awk '{print $1}' | sort | paste -sd' ' -)
expect "the subverbs of stock" "$(complete_line tubepack stock '' | tr ' ' '\n' | grep -v '^-' | sort | paste -sd' ' -)" "$stock_subverbs"
for sub in $stock_subverbs; do
    listed=$("$tubepack" stock "$sub" --help | sed -n '/^options:/,$p' | awk '$1 ~ /^-/ {print $1}' | sort | paste -sd' ' -)
    offered=$(_tubepack_stock_options "$sub" | tr ' ' '\n' | sort | paste -sd' ' -)
    expect "the options of stock $sub" "$offered" "$listed"
done

# The headings of --where.
listed=$("$tubepack" search --help | grep -A1 -- '--where HEADING' | tail -1 | tr -d ' ' | tr ',' ' ')
expect "the --where headings" "$(complete_line tubepack search p --where '' | tr ' ' '\n' | paste -sd' ' -)" \
    "$(tr ' ' '\n' <<<"$listed" | sort | paste -sd' ' -)"

# The kinds of --kind.
listed=$("$tubepack" search --help | sed -n '/^options:/,$p' | grep -- '--kind KIND' | sed 's/.*: //' | tr -d ',')
expect "the --kind kinds" "$(complete_line tubepack search p --kind '' | tr ' ' '\n' | paste -sd' ' -)" \
    "$(tr ' ' '\n' <<<"$listed" | sort | paste -sd' ' -)"

if ((failures)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "OK"
