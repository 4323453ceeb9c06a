#!/usr/bin/env bash
# Takes the shell dialogs' screenshots in docs/screenshots/ under Xvfb: each dialog as show_dialog.exe
# shows it over a 1000 x 600 lesson-window stand-in at the top left, and the running client's sign-in
# dialog, activated by a click through windriver.exe. Run from the worktree root after a build of the
# x86_64 tree; look at every picture afterwards.
set -euo pipefail
root=$(git rev-parse --show-toplevel)
cd "$root"
source scripts/lib.sh
b=$OLVIX_BUILD/x86_64
bin=$b/bin
out=docs/screenshots
scripts/wine/prefix "$b"
source scripts/wine/env.sh "$b"
source scripts/wine/display.sh
olvix_start_display
trap 'olvix_stop_display' EXIT
"$OLVIX_WINESERVER" -p

# Long enough for the dialog to be shown and painted (and for the download to reach its half).
settle=6
shown=$((settle + 4))

shoot_dialog() { # name file
  scripts/wine/exec "$b" "$bin/show_dialog.exe" "$1" "$shown" &
  local pid=$!
  sleep "$settle"
  import -window root -crop 1000x600+0+0 +repage "$out/$2"
  wait "$pid" || true
}

shoot_dialog loading loading.png
shoot_dialog blank blank.png
shoot_dialog phone phone-connection.png
shoot_dialog preview preview-choice.png
shoot_dialog download update-50.png

# The lesson window at 1280 x 800 with five lessons as cards and as course tabs, as the tab strip's
# benchmark shows it.
scripts/wine/exec "$b" "$bin/tabstrip_bench.exe" show "$shown" &
lesson=$!
sleep "$settle"
import -window root -crop 1280x800+0+0 +repage "$out/lesson-tabs.png"
wait "$lesson" || true

# The client's sign-in dialog, active; the geometry comes from the X window Wine made for it.
scripts/wine/exec "$b" "$bin/OlvixClient.exe" &
client=$!
dialog=$(timeout 60 scripts/wine/exec "$b" "$bin/windriver.exe" find --class '#32770' --visible --timeout 30000 | tr -d '\r')
scripts/wine/exec "$b" "$bin/windriver.exe" click "$dialog" 160 190 >/dev/null
sleep 2
geometry=$(xwininfo -root -tree | grep '"用户登录"' | grep -o '[0-9]*x[0-9]*+[0-9]*+[0-9]*' | head -1)
import -window root -crop "$geometry" +repage "$out/sign-in.png"
scripts/wine/exec "$b" "$bin/OlvixClient.exe" -exit >/dev/null || true
wait "$client" || true
echo "screenshots in $out: look at each of them"
