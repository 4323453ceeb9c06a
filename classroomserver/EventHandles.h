/*
 * Stateless deleters plug libevent's free functions into unique_ptr, which skips them for null. An
 * event or evhttp must be gone before the base it was made on, so an owner declares its
 * EventBasePtr ahead of them: members are destroyed in reverse order.
 */
#pragma once

// Owners of the libevent objects the classroom server makes, each freed by its own function.

#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/http.h>

#include <memory>

struct EventBaseFree {
    void operator()(event_base* base) const { event_base_free(base); }
};
struct EvhttpFree {
    void operator()(evhttp* http) const { evhttp_free(http); }
};
struct EvhttpConnectionFree {
    void operator()(evhttp_connection* connection) const { evhttp_connection_free(connection); }
};
struct EventFree {
    void operator()(event* timer) const { event_free(timer); }
};
struct EvbufferFree {
    void operator()(evbuffer* buffer) const { evbuffer_free(buffer); }
};
// File segments are reference counted: this drops the owner's reference, while an evbuffer still
// sending the segment keeps its own.
struct FileSegmentFree {
    void operator()(evbuffer_file_segment* segment) const { evbuffer_file_segment_free(segment); }
};

using EventBasePtr = std::unique_ptr<event_base, EventBaseFree>;
using EvhttpPtr = std::unique_ptr<evhttp, EvhttpFree>;
using EvhttpConnectionPtr = std::unique_ptr<evhttp_connection, EvhttpConnectionFree>;
using EventPtr = std::unique_ptr<event, EventFree>;
using EvbufferPtr = std::unique_ptr<evbuffer, EvbufferFree>;
using FileSegmentPtr = std::unique_ptr<evbuffer_file_segment, FileSegmentFree>;
