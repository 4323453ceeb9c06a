#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>

namespace {

// A program ended at its time limit leaves only what it had written: each case's start, with the Unix
// clock, is written at once, so that the sandbox can name the case that was running and for how long.
class StartPrinter : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override
    {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        const ULONGLONG ticks = (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
        const ULONGLONG unixMs = ticks / 10000 - kUnixEpochMs;
        printf("[ started  ] %s.%s (unix time %llu.%03llu)\n", test.test_suite_name(), test.name(), unixMs / 1000,
               unixMs % 1000);
        fflush(stdout);
    }

    // Milliseconds from 1601 (the file time's origin) to 1970.
    static constexpr ULONGLONG kUnixEpochMs = 11644473600000ULL;
};

}

int main(int argc, char** argv)
{
    // A crash must fail the test program, not wait in Wine's crash dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new StartPrinter);
    return RUN_ALL_TESTS();
}
