#!/bin/sh
# Two facet-sim runs on one store: the second plays on the first's saves and
# writes none of its own, even when the first is killed; the next run saves.
# usage: facet_sim_two_games.sh FACET_SIM
sim="$1"
dir=$(mktemp -d)
first=
trap '[ -n "$first" ] && kill -9 "$first" 2>/dev/null; rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
store="$dir/settings.txt"
tab=$(printf '\t')

printf '0.2 click Menu/Bar/Music\n' >"$dir/music.txt"
printf '0.2 click Menu/Bar/Sound\n' >"$dir/sound.txt"
# The first game stays open (a day of game time) once its music switch is saved.
"$sim" --scene HomeScene --prefs "$store" --script "$dir/music.txt" --until 86400 2>"$dir/first.err" &
first=$!
tries=0
until grep -q "^i${tab}MUSIC${tab}1\$" "$store" 2>/dev/null; do
  kill -0 "$first" 2>/dev/null || fail "the first game ended before saving: $(cat "$dir/first.err")"
  tries=$((tries + 1))
  [ "$tries" -lt 600 ] || fail "the first game saved nothing in 60 s"
  sleep 0.1
done
saved=$(cat "$store")

"$sim" --scene HomeScene --prefs "$store" --script "$dir/sound.txt" --until 1 --dump "$dir/second.json" \
  2>"$dir/second.err" || fail "the second game failed: $(cat "$dir/second.err")"
kill -0 "$first" 2>/dev/null || fail "the first game had ended: the second was never a second"
grep -q "is in use by another game; playing on, nothing will be saved by this one" "$dir/second.err" \
  || fail "the second game did not say the store is another's: $(cat "$dir/second.err")"
grep -q '"MUSIC": 1' "$dir/second.json" || fail "the second game did not read the first's save"
grep -q '"SOUND": 1' "$dir/second.json" || fail "the second game's own switch was not kept for its run"
[ "$(cat "$store")" = "$saved" ] || fail "the second game wrote the store: $(cat "$store")"

kill -9 "$first"
wait "$first" 2>/dev/null
first=
[ "$(cat "$store")" = "$saved" ] || fail "the store changed when the first game was killed"
ls "$dir" | grep -q '\.tmp' && fail "a temporary file was left: $(ls "$dir")"

# The store is free again: the next game saves, on top of the first's saves.
"$sim" --scene HomeScene --prefs "$store" --script "$dir/sound.txt" --until 1 2>"$dir/third.err" \
  || fail "the third game failed: $(cat "$dir/third.err")"
grep -q "in use" "$dir/third.err" && fail "the store stayed locked after its game was killed"
grep -q "^i${tab}MUSIC${tab}1\$" "$store" || fail "the first game's save was lost"
grep -q "^i${tab}SOUND${tab}1\$" "$store" || fail "the third game did not save"
exit 0
