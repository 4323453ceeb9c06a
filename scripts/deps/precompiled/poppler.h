// Precompiled for poppler's core (scripts/deps/precompile.cmake). Its files include the configuration first
// and <windows.h> the way goo/gfile.h does, with NOMINMAX.
#include "config.h"
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
