PKG=libevent
# The program links libevent.a, which holds both halves of the library (core and extra): only it is built,
# as the halves' own archives would compile every file a second time. Its target waits for the core half's
# archive all the same (libevent's CMake macro leaves the extra half's inner library set for it), so its
# objects are built by name and archived here. Its public headers as libevent installs them, without the
# OpenSSL one.
PARTS="event_static libevent.a"
build() {
  cmake_recipe -DEVENT__LIBRARY_TYPE=STATIC -DEVENT__DISABLE_OPENSSL=ON -DEVENT__DISABLE_MBEDTLS=ON \
    -DEVENT__DISABLE_TESTS=ON -DEVENT__DISABLE_REGRESS=ON -DEVENT__DISABLE_SAMPLES=ON \
    -DEVENT__DISABLE_BENCHMARK=ON
}
build_and_install() {
  local objects
  mapfile -t objects < <(ninja -C "$WORK/build" -t query lib/libevent.a |
    sed -n -E 's|^ +(CMakeFiles/event_static\.dir/.+\.obj)$|\1|p')
  [ ${#objects[@]} -gt 0 ] || { echo "no objects of libevent.a" >&2; return 1; }
  ninja -C "$WORK/build" -j "$OLVIX_JOBS" "${objects[@]}"
  mkdir -p "$PREFIX/include/event2" "$PREFIX/lib"
  rm -f "$PREFIX/lib/libevent.a"
  (cd "$WORK/build" && "$AR_CROSS" rcs "$PREFIX/lib/libevent.a" "${objects[@]}")
  cp "$SRC"/include/*.h "$PREFIX/include/"
  cp "$SRC"/include/event2/*.h "$WORK/build/include/event2/event-config.h" "$PREFIX/include/event2/"
  rm "$PREFIX/include/event2/bufferevent_ssl.h"
}
