#pragma once

// Starts the program's classroom server on a free loopback port with the bench's own handlers, and waits
// until it listens. False, with the reason printed, when it does not.

#include "classroomserver/HttpServerThread.h"

bool StartBenchClassroomServer(HttpServerThreadParam& server, HttpGetHandler onGet, HttpPostHandler onPost);
