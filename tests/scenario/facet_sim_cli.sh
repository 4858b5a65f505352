#!/bin/sh
# facet-sim's exit status and messages for the ways a run can end.
# usage: facet_sim_cli.sh FACET_SIM
sim="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$sim" --scene Nowhere --until 0.1 2>"$dir/err"
[ $? -eq 1 ] || fail "an unknown scene must exit 1"
grep -q 'scene "Nowhere" does not exist' "$dir/err" || fail "no log line for the unknown scene"

printf '0.5 click HUD/NoSuchButton\n' >"$dir/click.txt"
"$sim" --mode 1 --script "$dir/click.txt" --until 2 2>"$dir/err"
[ $? -eq 2 ] || fail "a click naming no entity must exit 2"
grep -q 'script line 1: click HUD/NoSuchButton: no entity has this name path' "$dir/err" || fail "unclear click error"

printf '0.5 click HUD/PauseButton\n0.6 drag 240 600 240 200\n0.7 wheel 1\n0.8 minimize\n0.9 restore\n' >"$dir/ok.txt"
"$sim" --mode 0 --script "$dir/ok.txt" --until 1.5 --dump "$dir/dump.json" 2>"$dir/err" || fail "a good script failed: $(cat "$dir/err")"
grep -q '"scene": "PlayScene"' "$dir/dump.json" || fail "the dump does not name the play scene"
grep -q '"quit": false' "$dir/dump.json" || fail "the dump does not tell the quit request"
exit 0
