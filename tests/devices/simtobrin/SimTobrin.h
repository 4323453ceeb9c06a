#pragma once

// The control exports of the test Tobrin.dll: the card-reader library's seven functions over a
// simulated receiver, which the tests drive from their own thread while the receiver's thread reads.
// A freshly loaded library has one receiver plugged (product 0x0123, vendor 0x1915), nothing queued.

extern "C" {
// Queues one input report; a waiting read takes it at once.
void __cdecl SimQueueReport(const unsigned char* bytes, int length);
// Takes the receiver away: the read under way fails, later ones find no device.
void __cdecl SimUnplug();
// Output reports written so far, and one of them copied into buffer (its length; -1 past the end).
int __cdecl SimOutputReportCount();
int __cdecl SimOutputReport(int index, unsigned char* buffer, int size);
// Reads the library has begun.
int __cdecl SimReadsBegun();
}

typedef void(__cdecl* PFN_SimQueueReport)(const unsigned char*, int);
typedef void(__cdecl* PFN_SimUnplug)();
typedef int(__cdecl* PFN_SimOutputReportCount)();
typedef int(__cdecl* PFN_SimOutputReport)(int, unsigned char*, int);
typedef int(__cdecl* PFN_SimReadsBegun)();
