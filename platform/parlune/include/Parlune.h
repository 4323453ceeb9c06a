#pragma once

// Parlune.dll: the card base-station service. StartTCPService connects to the base station of a
// class and reports every key press until CloseTCPService; GetKey names a key code. Exported by
// their plain names with the C calling convention on both 32-bit and 64-bit Windows.

#include <cstdint>

// The status the callback gets with a record.
enum NetStatus {
    NET_KEY_PRESS = 0, // the record is a key press
};

// The key a key code stands for; 0 to 14 in the order of the key names, anything else KEY_NONE.
enum Keys {
    KEY_A = 0,
    KEY_B,
    KEY_C,
    KEY_D,
    KEY_E,
    KEY_F,
    KEY_G,
    KEY_H,
    KEY_I,
    KEY_DOT,
    KEY_ZERO,
    KEY_EQUALS,
    KEY_HORN,
    KEY_TRIANGLE,
    KEY_PAUSE,
    KEY_NONE,
};

// The base station to serve: an address inside 127.0.0.0/8 as four decimal fields, zero-terminated
// within the field, and its TCP port.
struct TcpService {
    char address[50];
    unsigned short port;
};

#pragma pack(push, 1)
// One key press. The record is valid only during the callback: copy what is needed.
struct CardKeyRecord {
    unsigned char reserved1[20];
    uint32_t cardNumber; // bytes 20-23, little-endian
    unsigned char reserved2[8];
    unsigned char keyCode; // byte 32; the key is in its low four bits
    unsigned char reserved3[31];
};
#pragma pack(pop)
static_assert(sizeof(CardKeyRecord) == 64, "the record is 64 bytes");

// Runs on the service's thread.
typedef void(__cdecl* TcpServiceCallback)(NetStatus status, const void* record, void* user);

extern "C" {
// Blocks: connects to the base station, calls back once per key press, reconnects about once a
// second after a failure or a drop, until the matching CloseTCPService. Nonzero once closed; 0 at once
// for an address outside 127.0.0.0/8 (or not strictly four fields), port 0, no callback, or while
// another service runs. Every call, refused or not, is matched by one CloseTCPService: the n-th
// close ends the n-th start, also when it comes first.
int __cdecl StartTCPService(const TcpService* service, TcpServiceCallback callback, void* user);
// Ends the service its count matches within about 200 ms.
void __cdecl CloseTCPService();
Keys __cdecl GetKey(unsigned char keyCode);
}

typedef int(__cdecl* PFN_StartTCPService)(const TcpService*, TcpServiceCallback, void*);
typedef void(__cdecl* PFN_CloseTCPService)();
typedef Keys(__cdecl* PFN_GetKey)(unsigned char);
