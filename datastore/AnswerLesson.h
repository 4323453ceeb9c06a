#pragma once

#include "datastore/CourseResInfo.h"

#include <string>

// The lesson an exercise's answers are stored, counted and sent under: its own, also while it is handed
// to the exercise group.
const std::string& AnswerLessonId(const CourseResInfo& res);
