#pragma once

// How every request reads the web service's replies: a member is looked up by name and read as text.
// A string gives its text (UTF-8, with bytes that are not UTF-8 as U+FFFD), an integer its decimal
// form, a missing member or null "". Anything else read as text (true or false, a fraction or a number
// beyond 64 bits, an array or an object), a text longer than kLongestText, or a member looked up in
// something that is not an object, throws Json::LogicError: the request that reads the reply fails and
// stores nothing, rather than storing what the service never meant.

#include "datastore/TextKey.h"

#include <json/value.h>

#include <cstddef>
#include <string>
#include <vector>

namespace WebReply {

// The longest text a record takes from a reply. Records hold names, codes, addresses and an exercise's
// HTML, which refers to its pictures by address: all far below a megabyte. A longer text is no record's,
// and ten megabytes held the request's thread for seconds in the decoding and writing that follow.
const std::ptrdiff_t kLongestText = 1024 * 1024;

std::string Text(const Json::Value& object, const char* name);

// The elements of a collection: an array's in index order, an object's member values in the
// library's (name) order; null has none. A text, number or true/false where a list belongs is a type
// error: taken as no elements, it would read as an empty list and empty what the store holds.
std::vector<const Json::Value*> Elements(const Json::Value& value);

// The elements of a list the service sends as an array, in index order; null has none. Anything else, an
// object too, is a type error.
std::vector<const Json::Value*> ArrayElements(const Json::Value& value);

// Member names of an object in name order; none for null. Anything else is a type error.
std::vector<std::string> MemberNames(const Json::Value& value);

// One entry of a key table: the reply member whose text goes into a text field of record T.
template<typename T> using KeyField = TextKey<T>;

// Stores the text of each listed member into its field; fields not listed are left alone. A record
// comes only from an object: null or a value in its place is a type error, not a record of empty texts.
template<typename T, typename Table> void FillByKeys(const Json::Value& object, const Table& table, T& record)
{
    if (!object.isObject())
        throw Json::LogicError("a record was read where the reply holds no object");
    for (const KeyField<T>& entry : table)
        record.*(entry.field) = Text(object, entry.name);
}

} // namespace WebReply
