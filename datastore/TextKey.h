#pragma once

// One entry of a key table: a record's text field and the name it goes by in a reply or a table.

#include <string>

template<class Record> struct TextKey {
    const char* name;
    std::string Record::*field;
};
