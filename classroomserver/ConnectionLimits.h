#pragma once

// The limits within which the classroom server keeps its connections, each with the reason for its
// default: figures a classroom never reaches, so that only clients that trickle or hoard meet them.

#include <cstddef>

struct ConnectionLimits {
    // 60 phones and tablets with a few connections each (a page, its pictures, an upload) stay far
    // below; each connection costs a socket and its buffers.
    int maxConnections = 512;
    // A request's head is a few hundred bytes, one packet: this covers the retransmissions of a crowded
    // classroom network. It runs from the connect, or from the first byte of a kept-alive connection's
    // next request.
    int requestGraceSeconds = 10;
    // Beyond the grace a request must keep this average rate since its start: a 3 MB photo may take
    // twelve minutes, while the slowest phone of a crowded classroom still sends tens of KB a second.
    int minBytesPerSecond = 4 * 1024;
    // Bytes of requests not yet in whole, over all connections: 60 phones sending a few photos at once
    // stay below, while bodies of up to 16 MB held open cannot fill a 32-bit process.
    size_t maxUnfinishedBytes = 256u << 20;
};
