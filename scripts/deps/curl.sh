PKG=curl
# HTTP only, over Windows' own TLS (Schannel); zlib from Debian's mingw package.
PRECOMPILE="libcurl C"
# Only the files the program links (scripts/deps/parts).
PARTS="libcurl libcurl.a"
build() {
  cmake_recipe -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON \
    -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZLIB=ON \
    -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_UNIX_SOCKETS=OFF -DCURL_DISABLE_LDAP=ON
}
