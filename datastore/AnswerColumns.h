#pragma once

// The columns of an answer row (`exercise_answer`, and the answer journal's records) in table order:
// parameter ?n of a statement over them is column n.

#include "datastore/CppSQLite3.h"
#include "datastore/DbRecords.h"

#include <cstddef>
#include <string>

extern std::string AnswerInfo::*const kAnswerColumns[13];
const std::size_t kAnswerColumnCount = sizeof(kAnswerColumns) / sizeof(kAnswerColumns[0]);

// The kept statement of `sql` with the answer's columns that it names bound; other parameters are the
// caller's to bind.
CppSQLite3Statement BindAnswer(CppSQLite3DB& db, const char* sql, const AnswerInfo& answer);
