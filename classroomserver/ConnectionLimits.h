#pragma once

// The limits within which the classroom server keeps its connections, each with the reason for its
// default: figures a classroom never reaches, so that only clients that trickle or hoard meet them.

#include <cstddef>

struct ConnectionLimits {
    // 60 phones and tablets with a few connections each (a page, its pictures, an upload) stay far
    // below; each connection costs a socket and its buffers. At the limit a newcomer is still taken and
    // the connection idle longest makes room, so that whoever holds the slots cannot keep the class out.
    int maxConnections = 512;
    // One source address holds at most this many. A school network gives each phone an address of its
    // own, and a phone opens a handful of connections at once (a browser at most six to one server); a
    // class that comes through one address (a hotspot's, or this machine's in a rehearsal) opens one or
    // two each. A quarter of the slots holds a class of 60 answering at once with room to spare, and
    // leaves three quarters to the other addresses whoever hoards. An address at its share still
    // connects: its own connection idle longest makes room, or, when none is idle, one whose request is
    // not whole once the newcomer's is (a flood from the class's own address does not shut it out).
    int maxConnectionsPerAddress = 128;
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
