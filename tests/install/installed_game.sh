#!/bin/sh
# The game installed as a packager installs it, then moved: it runs from its
# own files only (no FACET_ASSETS, not from its build folder, the source tree
# out of its reach), draws the home screen (the second frame: a still screen
# then waits for input) as the in-tree build does, texts
# and all, plays a level from its world's pack (a damaged copy is refused, a
# loose file beside the pack wins), and refuses to start, with one line,
# when its data or font is gone.
# usage: installed_game.sh BUILD_DIR SOURCE_DIR SHOT_CHECK
build=$1 source=$2 check=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# facet keeps rasters in the user's cache folder: the runs here keep theirs in ours.
export XDG_CACHE_HOME="$dir/cache"
fail() { echo "FAIL: $*"; exit 1; }
unset FACET_ASSETS
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

cmake --install "$build" --prefix "$dir/prefix" >"$dir/install.log" 2>&1 || fail "install: $(tail -3 "$dir/install.log")"
for f in bin/facet share/facet/Maps.pack share/facet/Maps1.pack \
         share/facet/art/home_emblem.svg share/facet/fonts/facet-text.ttf share/facet/fonts/LICENSE \
         share/applications/app.facet.game.desktop share/metainfo/app.facet.game.metainfo.xml \
         share/icons/hicolor/scalable/apps/app.facet.game.svg share/icons/hicolor/48x48/apps/app.facet.game.png \
         share/icons/hicolor/256x256/apps/app.facet.game.png share/doc/facet/LICENSE; do
  [ -f "$dir/prefix/$f" ] || fail "not installed: $f"
done
for f in bin/facet-sim bin/facet-levels bin/facet-shots share/facet/Maps share/facet/Maps1; do
  [ ! -e "$dir/prefix/$f" ] || fail "installed by default: $f"
done
# The levels' figures are the tools' (docs/levels.md), not the game's.
[ -z "$(find "$dir/prefix" -name '*.tsv')" ] || fail "a report installed: $(find "$dir/prefix" -name '*.tsv')"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$dir/prefix/share/applications/app.facet.game.desktop" || fail "desktop file"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$dir/prefix/share/metainfo/app.facet.game.metainfo.xml" >"$dir/as.log" 2>&1 \
    || fail "metainfo: $(cat "$dir/as.log")"
fi

# Moved elsewhere and started from another folder.
mv "$dir/prefix" "$dir/moved"
game=$dir/moved/bin/facet
mkdir "$dir/cwd"
cd "$dir/cwd" || fail "no folder"
shot() { # OUT PROGRAM [ARGS]
  out=$1; shift
  timeout 60 "$@" --scene HomeScene --prefs "$dir/prefs-$(basename "$out")" --seed 1 \
    --screenshot "$out" --after-frames 2 2>"$dir/err" || fail "$* did not run: $(cat "$dir/err")"
}
shot "$dir/installed.png" "$game"
shot "$dir/tree.png" "$build/facet" --assets "$source/assets"
# The same screen where no text can be drawn: a font file that is none.
cp -r "$dir/moved/share/facet" "$dir/textless"
echo "not a font" >"$dir/textless/fonts/facet-text.ttf"
shot "$dir/textless.png" "$build/facet" --assets "$dir/textless"
"$check" "$dir/installed.png" "$dir/tree.png" "$dir/textless.png" || fail "the installed game's home screen"

# The last level of the second world, from its pack.
data=$dir/moved/share/facet
level() { # EXPECTED_STATUS: runs the installed game on that level
  timeout 60 "$game" --mode 10 --level 2000 --prefs "$dir/prefs-level" --seed 1 \
    --screenshot "$dir/level.png" --after-frames 30 >/dev/null 2>"$dir/err"
  status=$?
  [ $status -eq "$1" ] || fail "level 2000: exit $status, not $1: $(cat "$dir/err")"
}
rm -f "$dir/level.png"
level 0
[ -s "$dir/level.png" ] || fail "level 2000 from the pack drew nothing"
[ ! -s "$dir/err" ] || fail "level 2000 from the pack: $(cat "$dir/err")"
# One digit of its board changed to another cell code: only the entry's check can tell.
cp "$data/Maps1.pack" "$dir/pack"
index=$(head -1 "$data/Maps1.pack" | cut -d' ' -f4)
at=$(( $(head -1 "$data/Maps1.pack" | wc -c) + index + $(grep -a -m1 '^2000 ' "$data/Maps1.pack" | cut -d' ' -f2) ))
first=$(dd if="$data/Maps1.pack" bs=1 skip="$at" count=1 2>/dev/null)
case $first in 0) other=1 ;; 1) other=0 ;; *) fail "level 2000 does not start with a cell code 0 or 1: $first" ;; esac
printf '%s' "$other" | dd of="$data/Maps1.pack" bs=1 seek="$at" conv=notrunc 2>/dev/null
level 2
grep -q "^facet: level 2000 cannot be played: level file Maps1/2000 rejected" "$dir/err" \
  || fail "a damaged packed level: $(cat "$dir/err")"
# A loose file stands in for its packed copy.
mkdir "$data/Maps1"
cp "$source/assets/Maps1/2000.txt" "$data/Maps1/"
level 0
rm -r "$data/Maps1"
mv "$dir/pack" "$data/Maps1.pack"

# Without its font, or its data, the installed game says what is missing
# before any window, and looks nowhere else.
refused() { # WHAT...: runs the installed game, expecting exit 1 and a line with WHAT
  timeout 20 "$game" --scene HomeScene --prefs "$dir/prefs-refused" >/dev/null 2>"$dir/err"
  [ $? -eq 1 ] || fail "started without $1"
  [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "more than one line: $(cat "$dir/err")"
  grep -q "^facet: $2" "$dir/err" || fail "unclear refusal: $(cat "$dir/err")"
}
mv "$dir/moved/share/facet/fonts/facet-text.ttf" "$dir/font"
refused "its font" "no font: fonts/facet-text.ttf is missing from $dir/moved/share/facet (next to the program)$"
mv "$dir/font" "$dir/moved/share/facet/fonts/facet-text.ttf"
rm "$dir/moved/share/facet/Maps1.pack"
refused "the second world" "game data in $dir/moved/share/facet (next to the program) is incomplete: level Maps1/1 "
rm -r "$dir/moved/share/facet"
refused "its data" "no game data folder: looked for $dir/moved/share/facet; give one with --assets DIR or FACET_ASSETS$"
exit 0
