PKG=googletest
build() {
  cmake_recipe -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}
