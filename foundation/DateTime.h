#pragma once

// A wall-clock date and time as the program's clock gives it and its date texts hold it (see Clock.h and
// DateUtils.h). The functions that read and move it keep it a valid date; one built by hand must be one.

namespace Utils {

struct DateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The fraction of the second; every text and epoch value drops it.
    int microsecond = 0;
};

} // namespace Utils
