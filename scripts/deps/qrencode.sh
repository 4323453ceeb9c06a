PKG=qrencode
build() {
  cmake_recipe -DWITH_TOOLS=NO -DWITH_TESTS=NO
}
