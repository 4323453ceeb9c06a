#pragma once

// How every request reads the web service's replies: a member is looked up by name and read as text.
// A string gives its text (UTF-8 as sent), a number its decimal form, true and false "true" and
// "false", a missing member or null "". Reading an array or an object as text, or looking a member up
// in something that is not an object, throws Json::LogicError: the request that reads the reply fails
// with that text and stores nothing.

#include "datastore/TextKey.h"

#include <json/value.h>

#include <string>
#include <vector>

namespace WebReply {

std::string Text(const Json::Value& object, const char* name);

// The elements of a collection: an array's in index order, an object's member values in the
// library's (name) order; anything else has none.
std::vector<const Json::Value*> Elements(const Json::Value& value);

// Member names of an object in name order; none for null. Anything else is a type error.
std::vector<std::string> MemberNames(const Json::Value& value);

// One entry of a key table: the reply member whose text goes into a text field of record T.
template<typename T> using KeyField = TextKey<T>;

// Stores the text of each listed member into its field; fields not listed are left alone.
template<typename T, typename Table> void FillByKeys(const Json::Value& object, const Table& table, T& record)
{
    for (const KeyField<T>& entry : table)
        record.*(entry.field) = Text(object, entry.name);
}

} // namespace WebReply
