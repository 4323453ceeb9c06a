PKG=sqlite3
# The amalgamation is generated once with the host's compiler and tclsh, then compiled for each target.
prepare() {
  mkdir -p "$WORK/amalgamation"
  (cd "$WORK/amalgamation" && "$SRC/configure" >/dev/null && make sqlite3.c)
}
build() {
  local amalgamation=$SHARED/amalgamation
  mkdir -p "$PREFIX/include" "$PREFIX/lib"
  "$CC_CROSS" -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -c "$amalgamation/sqlite3.c" -o "$WORK/sqlite3.o"
  rm -f "$PREFIX/lib/libsqlite3.a"
  "$AR_CROSS" rcs "$PREFIX/lib/libsqlite3.a" "$WORK/sqlite3.o"
  cp "$amalgamation/sqlite3.h" "$amalgamation/sqlite3ext.h" "$PREFIX/include/"
}
