PKG=freetype
# Font rasteriser for the document viewer's PDF renderer: no zlib, bzip2, PNG, HarfBuzz or Brotli (its
# own gzip code serves compressed fonts).
build() {
  cmake_recipe -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}
