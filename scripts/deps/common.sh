# Helpers for the library recipes (sourced by scripts/deps/build-all.sh inside one recipe's subshell).
# Set by the caller: LIB (the recipe's name), ARCH, PREFIX (install prefix for ARCH), SRC (unpacked source),
# WORK (scratch folder).

TRIPLE=$ARCH-w64-mingw32
CC_CROSS=$TRIPLE-gcc-posix
AR_CROSS=$TRIPLE-gcc-ar-posix

# The configure step starts from the recorded results of the library's checks for ARCH, when there are
# any (scripts/deps/record-checks). With OLVIX_RECORD_CHECKS set to a file, it configures afresh, writes
# the results there and builds nothing.
# Release at -O2, as Debian builds its packages (and sqlite3 here): CMake's -O3 takes Poco about twice as
# long to compile. A recipe that sets PRECOMPILE ("<target> <language>") gives that target's files of
# that language scripts/deps/precompiled/$LIB.h as their precompiled header. One that sets PARTS
# ("<target> <archive>") builds that target from only the files whose objects the program's links take,
# as scripts/deps/parts/$LIB-$ARCH.txt names them (scripts/deps/record-parts), unless
# OLVIX_WHOLE_LIBRARIES is set. One that defines build_and_install builds and installs with it after the
# configure step.
cmake_recipe() {
  local deps=$OLVIX_ROOT/scripts/deps hooks=()
  local checks=$deps/checks/$LIB-$ARCH.cmake parts=$deps/parts/$LIB-$ARCH.txt seed=()
  [ -f "$checks" ] && [ -z "${OLVIX_RECORD_CHECKS:-}" ] && seed=(-C "$checks")
  [ -n "${PRECOMPILE:-}" ] && hooks+=(-DOLVIX_PRECOMPILE="${PRECOMPILE// /;};$deps/precompiled/$LIB.h")
  [ -n "${PARTS:-}" ] && [ -f "$parts" ] && [ -z "${OLVIX_WHOLE_LIBRARIES:-}" ] &&
    hooks+=(-DOLVIX_PARTS="${PARTS%% *};$parts")
  [ ${#hooks[@]} -gt 0 ] && hooks+=(-DCMAKE_PROJECT_INCLUDE="$deps/recipe.cmake")
  cmake "${seed[@]}" -S "$SRC" -B "$WORK/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$OLVIX_ROOT/cmake/toolchain-mingw.cmake" \
    -DOLVIX_ARCH="$ARCH" -DOLVIX_DEPS_PREFIX="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF "${hooks[@]}" "$@"
  if [ -n "${OLVIX_RECORD_CHECKS:-}" ]; then
    write_check_results "$WORK/build/CMakeCache.txt" >"$OLVIX_RECORD_CHECKS"
    return 0
  fi
  if declare -F build_and_install >/dev/null; then
    build_and_install
    return
  fi
  cmake --build "$WORK/build" -j "$OLVIX_JOBS"
  cmake --install "$WORK/build"
}

# The results of the configure checks in a CMake cache, as an initial cache that sets them: the internal
# entries, less CMake's own, its bookkeeping, pkg-config's answers and paths (which a configure makes again
# in no time, and which speak of this machine, not of the target).
write_check_results() {
  echo "# Written by scripts/deps/record-checks for $LIB on $ARCH: the results of its configure checks."
  local pkg_prefixes
  pkg_prefixes=$(sed -n -E 's/^__pkg_config_checked_([A-Za-z0-9_]+):INTERNAL=.*/\1/p' "$1" | paste -sd'|')
  grep -E '^[A-Za-z0-9_.+-]+:INTERNAL=' "$1" | sort |
    grep -v -E '^(CMAKE_|_|FIND_PACKAGE_MESSAGE_DETAILS_)|-(ADVANCED|MODIFIED|STRINGS):' |
    grep -v -E "^(${pkg_prefixes:-^})_|:INTERNAL=/" |
    sed -E 's/\\/\\\\/g; s/"/\\"/g; s/\$/\\$/g; s/^([^:]+):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
}
