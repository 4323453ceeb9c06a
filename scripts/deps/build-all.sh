#!/usr/bin/env bash
# Cross-builds the third-party libraries from Debian's source packages, as static libraries, into
# $OLVIX_DEPS/<arch>. Each finished library leaves a stamp holding its recipe's hash, so a rerun only builds
# what is missing or whose recipe changed.
set -euo pipefail
source "$(dirname "$0")/../lib.sh"
DEPS_DIR=$OLVIX_ROOT/scripts/deps
source "$DEPS_DIR/sources.sh"
# The libraries in build order, one a line; adding one builds just that one (the prefix's key leaves the
# list out).
mapfile -t LIBS < <(grep -v '^#' "$DEPS_DIR/libraries")
# Libraries only the test programs link: built for the tree that builds the tests alone.
TEST_ONLY=(googletest)

# Runs one recipe function in a subshell with its variables set; its output goes to a log. The subshell
# runs as a job of its own: one on the left of || would run its commands with set -e ignored, and a failed
# step would pass for done unless it was the recipe's last.
run_recipe() {
  local lib=$1 arch=$2 step=$3 log=$4
  (
    set -euo pipefail
    LIB=$lib ARCH=$arch PREFIX=$OLVIX_DEPS/$arch SHARED=$OLVIX_DEPS/shared/$lib
    WORK=$OLVIX_DEPS/work/$arch/$lib SRC=$OLVIX_DEPS/work/src/$lib
    PRECOMPILE= PARTS=
    [ "$step" = prepare ] && WORK=$SHARED
    source "$DEPS_DIR/common.sh"
    source "$DEPS_DIR/$lib.sh"
    mkdir -p "$WORK"
    [ "$step" = build ] && mkdir -p "$PREFIX"
    "$step"
  ) >"$log" 2>&1 &
  wait $! || { tail -n 40 "$log" >&2; olvix_die "$step of $lib ($arch) failed; log: $log"; }
}

# A recipe is its script, the recorded results of its configure checks, its precompiled header and the
# parts of it the program links (unless the libraries are built whole).
recipe_hash() {
  local files=("$DEPS_DIR/$1.sh")
  mapfile -t -O 1 files < <(compgen -G "$DEPS_DIR/checks/$1-*.cmake" || true; compgen -G "$DEPS_DIR/precompiled/$1.h" || true
    [ -n "${OLVIX_WHOLE_LIBRARIES:-}" ] || compgen -G "$DEPS_DIR/parts/$1-*.txt" || true)
  cat "${files[@]}" | sha256sum | cut -c1-16
}
is_wanted() { [ "$2" = "$OLVIX_TEST_ARCH" ] || [[ " ${TEST_ONLY[*]} " != *" $1 "* ]]; }
is_current() { ! is_wanted "$1" "$2" || [ "$(cat "$OLVIX_DEPS/$2/.stamp-$1" 2>/dev/null)" = "$(recipe_hash "$1")" ]; }

# Sets the variable named $1 to the processor time, in seconds, that this shell's finished children took
# (with theirs). Not through $(...), whose own shell has no children.
CLOCK_TICKS=$(getconf CLK_TCK)
children_cpu() {
  local stat
  read -ra stat </proc/$BASHPID/stat
  printf -v "$1" %d $(((stat[15] + stat[16]) / CLOCK_TICKS))
}

# Each library's time is logged, so that a slow set-up shows which one to trim; with the processor time it
# took, which a busy machine swells far less.
build_arch() {
  local arch=$1 lib started cpu_before cpu_after
  for lib in "${todo[@]}"; do
    is_current "$lib" "$arch" && continue
    olvix_log "building $lib for $arch"
    started=$SECONDS
    children_cpu cpu_before
    run_recipe "$lib" "$arch" build "$OLVIX_DEPS/logs/$arch-$lib.log"
    rm -rf "$OLVIX_DEPS/work/$arch/$lib"
    recipe_hash "$lib" >"$OLVIX_DEPS/$arch/.stamp-$lib"
    children_cpu cpu_after
    olvix_log "built $lib for $arch in $((SECONDS - started)) s ($((cpu_after - cpu_before)) s of processor time)"
  done
}

todo=()
for lib in "${LIBS[@]}"; do
  for arch in "${OLVIX_ARCHES[@]}"; do
    is_current "$lib" "$arch" || { todo+=("$lib"); break; }
  done
done
[ ${#todo[@]} -gt 0 ] || exit 0

mkdir -p "$OLVIX_DEPS/logs"
for lib in "${todo[@]}"; do
  PKG= PRECOMPILE= PARTS=; source "$DEPS_DIR/$lib.sh"
  fetch "$PKG"
  src=$OLVIX_DEPS/work/src/$lib
  [ -d "$src" ] || unpack "$PKG" "$src"
  if declare -F prepare >/dev/null; then
    run_recipe "$lib" none prepare "$OLVIX_DEPS/logs/prepare-$lib.log"
  fi
  unset -f prepare build build_and_install
done

# The two targets build side by side: much of each recipe is serial (configure steps).
pids=()
for arch in "${OLVIX_ARCHES[@]}"; do
  build_arch "$arch" & pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
rm -rf "$OLVIX_DEPS/work" "$OLVIX_DEPS/shared"
olvix_log "libraries ready in $OLVIX_DEPS"
