# Written by scripts/deps/record-checks for googletest on x86_64: the results of its configure checks.
set(cmake_package_name "GTest" CACHE INTERNAL "")
set(targets_export_name "GTestTargets" CACHE INTERNAL "")
