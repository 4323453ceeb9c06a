# Helpers for the library recipes (sourced by scripts/deps/build-all.sh inside one recipe's subshell).
# Set by the caller: ARCH, PREFIX (install prefix for ARCH), SRC (unpacked source), WORK (scratch folder).

TRIPLE=$ARCH-w64-mingw32
CC_CROSS=$TRIPLE-gcc-posix
AR_CROSS=$TRIPLE-gcc-ar-posix

cmake_recipe() {
  cmake -S "$SRC" -B "$WORK/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$OLVIX_ROOT/cmake/toolchain-mingw.cmake" \
    -DOLVIX_ARCH="$ARCH" -DOLVIX_DEPS_PREFIX="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$WORK/build" -j "$OLVIX_JOBS"
  cmake --install "$WORK/build"
}
