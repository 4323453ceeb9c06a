PKG=libxml2
# The HTML engine's parser: no iconv, compression, network or Python; thread-safe. LIBXML_STATIC keeps
# its functions from being marked for export from the DLLs that link it.
build() {
  cmake_recipe -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_PROGRAMS=OFF \
    -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_THREADS=ON \
    -DCMAKE_C_FLAGS=-DLIBXML_STATIC
}
