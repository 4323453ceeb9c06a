# Shared settings of the setup, build and test scripts (sourced, not run).

OLVIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OLVIX_CACHE=${OLVIX_CACHE:-/var/cache/olvix-deps}
OLVIX_JOBS=${OLVIX_JOBS:-$(nproc)}
OLVIX_BUILD=${OLVIX_BUILD:-$OLVIX_ROOT/build}
OLVIX_ARCHES=(x86_64 i686)
# The tree that builds and runs the tests (these machines run 64-bit Wine only).
OLVIX_TEST_ARCH=x86_64
# Debian's interpreter, which scripts/setup installs, where there is one: a version manager's shim first
# on PATH costs a second or two on every start.
OLVIX_PYTHON=python3
[ -x /usr/bin/python3 ] && OLVIX_PYTHON=/usr/bin/python3

# The dependency prefix is keyed by the build driver, the toolchain file and the header aliases; each
# library in it carries a stamp with the hash of its own recipe, so a new or changed recipe builds just that
# library again.
olvix_deps_key() {
  cat "$OLVIX_ROOT"/scripts/deps/build-all.sh "$OLVIX_ROOT"/scripts/deps/common.sh "$OLVIX_ROOT"/scripts/deps/sources.sh \
    "$OLVIX_ROOT"/scripts/deps/recipe.cmake "$OLVIX_ROOT"/scripts/deps/precompile.cmake "$OLVIX_ROOT"/scripts/deps/parts.cmake \
    "$OLVIX_ROOT"/cmake/toolchain-mingw.cmake "$OLVIX_ROOT"/cmake/win-case-aliases/* | sha256sum | cut -c1-16
}
OLVIX_DEPS=${OLVIX_DEPS:-$OLVIX_CACHE/$(olvix_deps_key)}

olvix_log() { printf '[olvix %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }
olvix_die() { olvix_log "error: $*"; exit 1; }
