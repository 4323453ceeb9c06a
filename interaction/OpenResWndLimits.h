#pragma once

// How many resource windows may stay open at once. Each open window keeps its document, picture or
// page in memory, so the limit follows the memory that is free when the first window asks.

#include <cstdint>

// The limit for that much available physical memory in MB: (MB - 100) / 100, between 1 and 30, and 1
// below 200 MB.
int MaxOpenResWndCountFor(uint64_t availableMb);
// The limit for this machine, measured once and then kept.
int GetMaxOpenResWndCount();
