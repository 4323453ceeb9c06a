PKG=poco
# Foundation only, with its bundled PCRE and zlib. Poco includes a few Windows headers with capitals,
# which mingw-w64 spells in lower case: the alias headers in cmake/win-case-aliases bridge that (the
# program's own targets get them through Olvix::poco).
PRECOMPILE="Foundation CXX"
# Of Foundation, only the files the program links (scripts/deps/parts): the digests, dates and tokenizer
# it uses, what they need and the bundled zlib's inflate code.
PARTS="Foundation libPocoFoundation.a"
build() {
  local aliases=$OLVIX_ROOT/cmake/win-case-aliases
  cmake_recipe -DPOCO_STATIC=ON -DPOCO_UNBUNDLED=OFF -DENABLE_FOUNDATION=ON \
    -DENABLE_ENCODINGS=OFF -DENABLE_ENCODINGS_COMPILER=OFF -DENABLE_XML=OFF -DENABLE_JSON=OFF \
    -DENABLE_MONGODB=OFF -DENABLE_DATA=OFF -DENABLE_DATA_SQLITE=OFF -DENABLE_DATA_MYSQL=OFF \
    -DENABLE_DATA_POSTGRESQL=OFF -DENABLE_DATA_ODBC=OFF -DENABLE_REDIS=OFF -DENABLE_PDF=OFF \
    -DENABLE_UTIL=OFF -DENABLE_NET=OFF -DENABLE_NETSSL=OFF -DENABLE_NETSSL_WIN=OFF -DENABLE_CRYPTO=OFF \
    -DENABLE_JWT=OFF -DENABLE_SEVENZIP=OFF -DENABLE_ZIP=OFF -DENABLE_APACHECONNECTOR=OFF \
    -DENABLE_CPPPARSER=OFF -DENABLE_POCODOC=OFF -DENABLE_PAGECOMPILER=OFF \
    -DENABLE_PAGECOMPILER_FILE2PAGE=OFF -DENABLE_ACTIVERECORD=OFF -DENABLE_ACTIVERECORD_COMPILER=OFF \
    -DENABLE_PROMETHEUS=OFF -DENABLE_TESTS=OFF \
    -DCMAKE_C_FLAGS="-I$aliases" -DCMAKE_CXX_FLAGS="-I$aliases"
}
