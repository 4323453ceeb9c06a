// The headers most test files include, compiled once per test target (cmake/OlvixPrecompiled.cmake).
#include "program.h"

#if __has_include(<gtest/gtest.h>)
#include <gtest/gtest.h>
#endif
