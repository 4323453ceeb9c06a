#pragma once

// The classroom server as the controller starts, stops and asks it.

#include "datastore/CourseResInfo.h"

#include <windows.h>

namespace Utils {
class JsonWriter;
}

// The classroom HTTP server.
class ClassroomServer {
public:
    virtual ~ClassroomServer() = default;
    virtual bool Start() = 0;
    // True once the server's thread has ended (or none ran); false when it still runs after `ms`.
    virtual bool Stop(DWORD ms) = 0;
    virtual void WriteCourseResInfoJson(Utils::JsonWriter& writer, const CourseResInfo& res) = 0;
};
