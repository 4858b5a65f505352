#!/bin/sh
# facet-sim's exit status and messages for the ways a run can end.
# usage: facet_sim_cli.sh FACET_SIM VERSION   (VERSION: the project's)
sim="$1"
version="$2"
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
# Options as --opt=value too; the same run either way.
"$sim" --mode=0 --script="$dir/ok.txt" --until=1.5 --dump="$dir/dump2.json" 2>"$dir/err" \
  || fail "--opt=value was not taken: $(cat "$dir/err")"
cmp -s "$dir/dump.json" "$dir/dump2.json" || fail "--opt=value gave another run than --opt value"

# Every command ends with the run: a drag of days stops at --until, its release not applied.
for seconds in 1e6 3.4e38; do
  printf '0.5 drag 240 600 240 200 %s\n' "$seconds" >"$dir/drag.txt"
  timeout 120 "$sim" --scene HomeScene --script "$dir/drag.txt" --until 1 2>"$dir/err" \
    || fail "a $seconds s drag did not end with --until 1: status $?"
  grep -q '^facet-sim: 1 scripted event at or after 1 s was not applied$' "$dir/err" \
    || fail "a $seconds s drag cut off at --until is not told: $(cat "$dir/err")"
done

"$sim" --version >"$dir/out" 2>&1 || fail "--version failed"
[ "$(cat "$dir/out")" = "facet-sim $version" ] || fail "--version printed: $(cat "$dir/out")"

# Bad usage: status 2, one line naming the option and what is wrong, then the usage.
bad() {
  want="$1"
  shift
  "$sim" "$@" >"$dir/out" 2>"$dir/err"
  [ $? -eq 2 ] || fail "$* must exit 2"
  [ "$(head -1 "$dir/err")" = "facet-sim: $want" ] || fail "$*: unclear error: $(head -1 "$dir/err")"
  sed -n 2p "$dir/err" | grep -q '^usage: facet-sim \[options\]$' || fail "$*: no usage after the error"
  [ ! -s "$dir/out" ] || fail "$*: wrote to standard output"
}
bad "unknown option --foo" --foo
bad "unknown option --foo" --until 0.1 --foo=1
bad "unexpected argument stray" stray
bad "--seed needs a value" --mode 1 --seed
bad "--help takes no value" --help=yes
until="(seconds from 0 to 86400)"
bad "bad value for --until: 1e18 $until" --until 1e18
bad "bad value for --until: nan $until" --until=nan
bad "bad value for --until: inf $until" --until inf
bad "bad value for --until: -1 $until" --until=-1
bad "bad value for --until: \"\" $until" --until=
bad "bad value for --seed: -1 (a whole number from 0 to 18446744073709551615)" --seed -1
bad "bad value for --seed: 18446744073709551616 (a whole number from 0 to 18446744073709551615)" \
  --seed 18446744073709551616
bad "bad value for --level: 0 (a whole number from 1 to 2147483647)" --level=0
bad "bad value for --level: 2147483648 (a whole number from 1 to 2147483647)" --level 2147483648
bad "bad value for --mode: 2 (0, 1 or 10)" --mode 2
bad "bad value for --scene: \"\" (a text that is not empty)" --scene=
exit 0
