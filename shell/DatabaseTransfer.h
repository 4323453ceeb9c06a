#pragma once

// The "-transferdb" switch: brings a local database file of an older schema up to the current one.
// The migrated database is written into a copy beside the file and swapped in only when complete, so a
// failure at any step leaves the file as it was. False when the file is missing, already current, or
// cannot be read or migrated.
bool TransferDatabase();
