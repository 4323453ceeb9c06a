#pragma once

// The names a record's text fields go by where more than one reader or writer names them: the web
// service's replies, the store's tables and the classroom server's replies to phones call a field
// alike. Each record has one table of the names they share, so that a field is named once; a user that
// knows more fields of the record lists only those beside the table (the service's keys the store does
// not keep, the store's own columns). Reading order does not matter to any user; the lesson's table is
// in the order the phones are sent its keys.

#include "datastore/DbRecords.h"
#include "datastore/TextKey.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

// A shared table followed by a user's own names.
template<class Record, std::size_t N>
std::vector<TextKey<Record>> WithKeys(const TextKey<Record> (&shared)[N], std::initializer_list<TextKey<Record>> own)
{
    std::vector<TextKey<Record>> keys(shared, shared + N);
    keys.insert(keys.end(), own.begin(), own.end());
    return keys;
}

// A lesson of a class's day, `lx` to `finish_time`.
extern const TextKey<CourseInfo> kCourseKeys[27];
// The header of a lesson's or homework's resource list, without the homework's `content` and `tjrs`.
extern const TextKey<ClassResInfo> kClassResKeys[13];
// A material: the fields the store keeps.
extern const TextKey<SCInfo> kMaterialKeys[14];
// An exercise: the fields both the service and the store name.
extern const TextKey<XTInfo> kExerciseKeys[14];
// An option of an exercise.
extern const TextKey<XTOption> kOptionKeys[6];
