PKG=poppler
# The document viewer's PDF core with its Splash renderer over FreeType: no Boost, utilities, wrappers
# (C++, GLib, Qt), curl, NSS or test programs; its own DCT and JPX decoders; no colour management; fonts
# found the Windows way. The core's headers are installed (the viewer uses its classes directly), and
# POPPLER_PRIVATE_STATIC_DEFINE keeps them from being marked for export from the DLL that links them.
# ENABLE_RELOCATABLE would bring a DllMain of its own.
PRECOMPILE="poppler CXX"
# Of the core, only the files the program links (scripts/deps/parts): not the PostScript and text output
# devices, the document builders or the image writers.
PARTS="poppler libpoppler.a"
build() {
  PKG_CONFIG_LIBDIR=/nonexistent cmake_recipe -DENABLE_UNSTABLE_API_ABI_HEADERS=ON \
    -DENABLE_BOOST=OFF -DENABLE_UTILS=OFF -DENABLE_CPP=OFF -DENABLE_GLIB=OFF \
    -DENABLE_GOBJECT_INTROSPECTION=OFF -DENABLE_QT5=OFF -DENABLE_QT6=OFF -DENABLE_LIBCURL=OFF \
    -DENABLE_ZLIB=OFF -DENABLE_DCTDECODER=unmaintained -DENABLE_LIBOPENJPEG=unmaintained \
    -DENABLE_CMS=none -DFONT_CONFIGURATION=win32 -DENABLE_RELOCATABLE=OFF \
    -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF \
    -DBUILD_MANUAL_TESTS=OFF -DRUN_GPERF_IF_PRESENT=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_NSS3=ON -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Cairo=ON -DCMAKE_DISABLE_FIND_PACKAGE_ECM=ON \
    -DCMAKE_CXX_FLAGS=-DPOPPLER_PRIVATE_STATIC_DEFINE
}
