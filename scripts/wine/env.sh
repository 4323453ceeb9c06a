# Environment of the Windows programs of one build folder under wine64 (sourced with the build folder as $1).
# Every run of a build folder shares one prefix and one wineserver; the UI is Chinese, so the locale is
# zh_CN.UTF-8 (ANSI code page 936) and a CJK font stands in for the Windows UI fonts.
OLVIX_WINE_BUILD=$(cd "$1" && pwd)
export WINEPREFIX=$OLVIX_WINE_BUILD/wine/prefix
export HOME=$OLVIX_WINE_BUILD/wine/home
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Gecko or Mono install offers, and no crash debugger dialog that would wait for an answer.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
export XDG_RUNTIME_DIR=$OLVIX_WINE_BUILD/wine/run
OLVIX_WINE=/usr/lib/wine/wine64
OLVIX_WINESERVER=/usr/lib/wine/wineserver
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
