#!/bin/sh
# What both apps tell the user before a game starts: a level that does not
# exist (past the last level, or its file missing from a trimmed install) is
# refused with exit status 2 and one clear line, before any window opens; the
# usage text names the command as typed.
# usage: app_cli.sh APP [APP...]   (facet-sim, facet; FACET_ASSETS set)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# facet keeps rasters in the user's cache folder: the runs here keep theirs in ours.
export XDG_CACHE_HOME="$dir/cache"
fail() { echo "FAIL: $*"; exit 1; }

# A trimmed install: the first level and classic play only.
mkdir -p "$dir/trim/Maps" "$dir/trim/Maps1"
cp "$FACET_ASSETS/Maps/1.txt" "$FACET_ASSETS/Maps/classic.txt" "$dir/trim/Maps/"

for app in "$@"; do
  name=$(basename "$app")
  # Refusing must not wait for a window: a run that opens one (on the dummy
  # video driver) would be stopped by the timeout and fail here.
  run() { SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "$app" "$@" --until 0.1 2>"$dir/err" >/dev/null; }
  runPlain() { SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 20 "$app" "$@" 2>"$dir/err" >/dev/null; }
  [ "$name" = facet ] && run() { runPlain "$@"; }

  run --mode 1 --level 2001
  [ $? -eq 2 ] || fail "$name: level 2001 of the first world must exit 2"
  grep -q "^$name: level 2001 does not exist: the first world has levels 1 to 2000$" "$dir/err" \
    || fail "$name: unclear refusal: $(cat "$dir/err")"
  run --mode 10 --level 2001
  [ $? -eq 2 ] || fail "$name: level 2001 of the second world must exit 2"
  grep -q "the second world has levels 1 to 2000" "$dir/err" || fail "$name: no world named: $(cat "$dir/err")"
  run --mode 0 --level 999999
  [ $? -eq 2 ] || fail "$name: a classic level whose target overflows must exit 2"

  run --assets "$dir/trim" --mode 1 --level 2
  [ $? -eq 2 ] || fail "$name: a level whose file is missing must exit 2"
  grep -q "^$name: level 2 cannot be played: level file Maps/2 rejected: it does not exist or cannot be read$" \
    "$dir/err" || fail "$name: unclear refusal of a missing file: $(cat "$dir/err")"
  run --assets "$dir/trim" --mode 10 --level 1
  [ $? -eq 2 ] || fail "$name: the second world's missing first level must exit 2"
  printf 'not a level\n' >"$dir/trim/Maps/3.txt"
  run --assets "$dir/trim" --mode 1 --level 3
  [ $? -eq 2 ] || fail "$name: a damaged level file must exit 2"

  # The usage names the command the user typed.
  ln -sf "$app" "$dir/my-$name"
  "$dir/my-$name" --help >"$dir/out" 2>&1 || fail "$name: --help failed"
  grep -q "^usage: my-$name \[options\]" "$dir/out" || fail "$name: usage does not name the command: $(head -1 "$dir/out")"
  "$dir/my-$name" --no-such-option x 2>"$dir/err" >/dev/null
  [ $? -eq 2 ] || fail "$name: an unknown option must exit 2"
  grep -q "^my-$name: unknown option --no-such-option" "$dir/err" || fail "$name: error not named after the command"
  "$dir/my-$name" --version >"$dir/out" 2>&1 || fail "$name: --version failed"
  grep -q "^my-$name [0-9]*\.[0-9]*\.[0-9]*$" "$dir/out" || fail "$name: --version printed: $(cat "$dir/out")"

  # The shared options read alike in every app, --opt=value too.
  run --mode=10 --level=2001
  [ $? -eq 2 ] || fail "$name: --level=2001 must be refused as --level 2001 is"
  grep -q "the second world has levels 1 to 2000" "$dir/err" || fail "$name: --mode=10 not taken: $(cat "$dir/err")"
  runPlain --mode 2
  [ $? -eq 2 ] || fail "$name: mode 2 must exit 2"
  grep -q "^$name: bad value for --mode: 2 (0, 1 or 10)$" "$dir/err" || fail "$name: unclear bad mode: $(cat "$dir/err")"
  runPlain --level
  [ $? -eq 2 ] || fail "$name: a missing value must exit 2"
  grep -q "^$name: --level needs a value$" "$dir/err" || fail "$name: unclear missing value: $(cat "$dir/err")"
  runPlain --seed 1x
  [ $? -eq 2 ] || fail "$name: a bad seed must exit 2"
  grep -q "^$name: bad value for --seed: 1x " "$dir/err" || fail "$name: unclear bad seed: $(cat "$dir/err")"
done

# A flag takes no value; facet's --after-frames is a whole number of frames.
for app in "$@"; do
  [ "$(basename "$app")" = facet ] || continue
  "$app" --frame-stats=1 2>"$dir/err" >/dev/null
  [ $? -eq 2 ] || fail "facet: --frame-stats=1 must exit 2"
  grep -q "^facet: --frame-stats takes no value$" "$dir/err" || fail "facet: unclear flag error: $(cat "$dir/err")"
  "$app" --after-frames 0 2>"$dir/err" >/dev/null
  [ $? -eq 2 ] || fail "facet: --after-frames 0 must exit 2"
  grep -q "^facet: bad value for --after-frames: 0 " "$dir/err" || fail "facet: unclear frames error: $(cat "$dir/err")"

  # No display: a clear refusal, not a game running on a driver that shows
  # nothing; that driver serves when asked for by name.
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$dir" SDL_AUDIODRIVER=dummy \
    HOME="$dir/home" timeout 20 "$app" --screenshot "$dir/none.png" 2>"$dir/err" >/dev/null
  [ $? -eq 1 ] || fail "facet without a display must exit 1"
  grep -q "^facet: no display to show the game on " "$dir/err" || fail "facet: unclear no-display error: $(cat "$dir/err")"
  [ ! -e "$dir/none.png" ] || fail "facet ran without a display"
  env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy HOME="$dir/home" \
    timeout 20 "$app" --screenshot "$dir/off.png" 2>"$dir/err" >/dev/null || fail "facet on the offscreen driver: $(cat "$dir/err")"
  [ -s "$dir/off.png" ] || fail "facet on the offscreen driver saved no screenshot"
  # A screenshot that could not be written is a failure, not a quiet exit 0.
  if [ -w /dev/full ]; then
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy HOME="$dir/home" \
      timeout 20 "$app" --screenshot /dev/full 2>"$dir/err" >/dev/null
    [ $? -eq 1 ] || fail "facet --screenshot /dev/full must exit 1"
    grep -q "screenshot: could not save /dev/full" "$dir/err" || fail "facet: unclear screenshot error: $(cat "$dir/err")"
  fi
done

# An existing level still plays (headless, so the run ends by itself).
for app in "$@"; do
  [ "$(basename "$app")" = facet-sim ] || continue
  "$app" --assets "$dir/trim" --mode 1 --level 1 --until 0.1 || fail "level 1 of the trimmed install did not run"
  "$app" --mode 10 --level 2000 --until 0.1 || fail "the last level did not run"
done
exit 0
