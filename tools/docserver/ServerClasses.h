#pragma once

// The classes of the stand-in document server, and the class ids the tests and the registration share.

#include <windows.h>

enum class DocKind { Writer, Show, Sheet };

struct ServerClass {
    const wchar_t* classId; // text form
    const wchar_t* progId;
    const wchar_t* description;
    DocKind kind;
    bool inPlace; // false: refuses in-place activation, shown by the show verb
    const wchar_t* extensions; // space-separated, each with its dot; may be empty
};

extern const ServerClass kServerClasses[];
extern const size_t kServerClassCount;

// An old class that no server implements: its registration only names the writer class as the class
// its documents convert to.
extern const wchar_t kOldWriterClassId[];

// The server class with the class id, or null.
const ServerClass* FindServerClass(REFCLSID classId);

// Object and lock counts of the module, for DllCanUnloadNow.
void ModuleAddRef();
void ModuleRelease();
HMODULE ModuleHandle();
