#pragma once

// The block of UWM_RACE_WINNER: the race's winner (null when the uid reported is no student of the
// class) and the number of the race it won, so that a report of an earlier race is recognised.

#include "datastore/DbRecords.h"

#include <memory>

struct RaceWinner {
    std::shared_ptr<StudentInfo> student;
    unsigned race = 0;
};
