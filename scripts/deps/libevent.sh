PKG=libevent
# The program links libevent.a, which holds both halves of the library (core and extra): only it is built,
# as the halves' own archives would compile every file a second time. Its public headers as libevent
# installs them, without the OpenSSL one.
PARTS="event_static libevent.a"
BUILD_TARGET=event_static
build() {
  cmake_recipe -DEVENT__LIBRARY_TYPE=STATIC -DEVENT__DISABLE_OPENSSL=ON -DEVENT__DISABLE_MBEDTLS=ON \
    -DEVENT__DISABLE_TESTS=ON -DEVENT__DISABLE_REGRESS=ON -DEVENT__DISABLE_SAMPLES=ON \
    -DEVENT__DISABLE_BENCHMARK=ON
}
install_target() {
  mkdir -p "$PREFIX/include/event2" "$PREFIX/lib"
  cp "$SRC"/include/*.h "$PREFIX/include/"
  cp "$SRC"/include/event2/*.h "$WORK/build/include/event2/event-config.h" "$PREFIX/include/event2/"
  rm "$PREFIX/include/event2/bufferevent_ssl.h"
  cp "$WORK/build/lib/libevent.a" "$PREFIX/lib/"
}
