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

shoot() { # program test scene file
  local ready
  ready=$(mktemp -u /tmp/olvix-scene.XXXXXX)
  OLVIX_SCREENSHOT_SCENE=$3 OLVIX_SCREENSHOT_READY="Z:${ready//\//\\}" \
    scripts/wine/exec "$b" "$b/bin/$1.exe" --gtest_filter="$2" >/dev/null &
  local pid=$! tries
  for tries in $(seq 600); do
    [ -f "$ready" ] && break
    sleep 0.1
  done
  [ -f "$ready" ] || olvix_die "the scene $3 was not shown"
  sleep 1
  import -window root -crop "$(tr -d '\r\n' <"$ready")" +repage "$out/$4"
  rm -f "$ready"
  wait "$pid" || true
}

# program|test|scene|file; with scene names as arguments only those are taken.
scenes=(
  'interaction_tests|ResultPopupsTest.LongNamesAreCutAtTheCellAndABigClassFitsTheBody|statistics|statistics.png'
  'interaction_tests|ResultPopupsTest.ChartBarsShowEachOptionsShareOfTheClass|chart|answer-chart.png'
  'interaction_tests|ResListPopupTest.ExerciseRowsShowNoIconOrMarkAndADownloadShowsItsPie|reslist|resource-list.png'
  'interaction_tests|ImgProjectDlgTest.RemoteCommandsReachTheShownPopupAndNewPhotosWaitForTheNextShowing|projection|projection.png'
  'interaction_tests|ImgProjectDlgTest.BadPhotosAreProjectedAsPlaceholdersBetweenTheGoodOnes|bad-photo-projection|projection-bad-photo.png'
  'interaction_tests|WdtXsdaDlgTest.ATileOfBadPicturesShowsPlaceholdersAndKeepsTheAnswer|bad-photo-answer|open-question-bad-photo.png'
  'skin_tests|MessageBoxFitTest.EveryLineOfTheProgramsLongestMessagesIsPaintedInsideItsBox|msgbox-0|msgbox-office.png'
  'skin_tests|MessageBoxFitTest.EveryLineOfTheProgramsLongestMessagesIsPaintedInsideItsBox|msgbox-1|msgbox-video.png'
  'skin_tests|MessageBoxFitTest.EveryLineOfTheProgramsLongestMessagesIsPaintedInsideItsBox|msgbox-2|msgbox-port-taken.png'
)
for scene in "${scenes[@]}"; do
  IFS='|' read -r program test name file <<<"$scene"
  if [ $# -eq 0 ] || [[ " $* " == *" $name "* ]]; then
    shoot "$program" "$test" "$name" "$file"
  fi
done
echo "screenshots in $out: look at each of them"
