#!/usr/bin/env bash
# Takes the screenshots of overlay popups (statistics, chart, resource list, projection) in
# docs/screenshots/: the interaction tests show each scene on an overlay under Xvfb and hold it while
# this script takes the popup's rectangle off the screen. Run from the worktree root after a build of
# the x86_64 tree; look at every picture afterwards.
set -euo pipefail
root=$(git rev-parse --show-toplevel)
cd "$root"
source scripts/lib.sh
b=$OLVIX_BUILD/x86_64
out=docs/screenshots
scripts/wine/prefix "$b"
source scripts/wine/env.sh "$b"
source scripts/wine/display.sh
olvix_start_display
trap 'olvix_stop_display' EXIT
"$OLVIX_WINESERVER" -p

shoot() { # test scene file
  local ready
  ready=$(mktemp -u /tmp/olvix-scene.XXXXXX)
  OLVIX_SCREENSHOT_SCENE=$2 OLVIX_SCREENSHOT_READY="Z:${ready//\//\\}" \
    scripts/wine/exec "$b" "$b/bin/interaction_tests.exe" --gtest_filter="$1" >/dev/null &
  local pid=$! tries
  for tries in $(seq 600); do
    [ -f "$ready" ] && break
    sleep 0.1
  done
  [ -f "$ready" ] || olvix_die "the scene $2 was not shown"
  sleep 1
  import -window root -crop "$(tr -d '\r\n' <"$ready")" +repage "$out/$3"
  rm -f "$ready"
  wait "$pid" || true
}

# test|scene|file; with scene names as arguments only those are taken.
scenes=(
  'ResultPopupsTest.LongNamesAreCutAtTheCellAndABigClassFitsTheBody|statistics|statistics.png'
  'ResultPopupsTest.ChartBarsShowEachOptionsShareOfTheClass|chart|answer-chart.png'
  'ResListPopupTest.ExerciseRowsShowNoIconOrMarkAndADownloadShowsItsPie|reslist|resource-list.png'
  'ImgProjectDlgTest.RemoteCommandsReachTheShownPopupAndNewPhotosWaitForTheNextShowing|projection|projection.png'
)
for scene in "${scenes[@]}"; do
  IFS='|' read -r test name file <<<"$scene"
  if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then
    shoot "$test" "$name" "$file"
  fi
done
echo "screenshots in $out: look at each of them"
