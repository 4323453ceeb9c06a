/*
 * Holds the fixed table of server classes that registration, class lookup and documents share, and
 * finds an entry by its binary class id.
 */
#include "ServerClasses.h"

const ServerClass kServerClasses[] = {
    {L"{6C1E0F01-3A52-4B7D-9E21-5F0A7C3B1D01}", L"OlvixDocServer.Writer", L"Olvix stand-in word processor document",
     DocKind::Writer, true, L".doc .docx"},
    {L"{6C1E0F02-3A52-4B7D-9E21-5F0A7C3B1D01}", L"OlvixDocServer.Show", L"Olvix stand-in presentation", DocKind::Show,
     true, L".ppt .pptx"},
    {L"{6C1E0F03-3A52-4B7D-9E21-5F0A7C3B1D01}", L"OlvixDocServer.Sheet", L"Olvix stand-in spreadsheet", DocKind::Sheet,
     true, L".xls .xlsx .csv"},
    {L"{6C1E0F04-3A52-4B7D-9E21-5F0A7C3B1D01}", L"OlvixDocServer.Outside",
     L"Olvix stand-in document shown outside its container", DocKind::Writer, false, L""},
};
// Computed here because the header declares the array without a size.
const size_t kServerClassCount = sizeof(kServerClasses) / sizeof(kServerClasses[0]);

const wchar_t kOldWriterClassId[] = L"{6C1E0F05-3A52-4B7D-9E21-5F0A7C3B1D01}";

const ServerClass* FindServerClass(REFCLSID classId)
{
    for (const ServerClass& entry : kServerClasses) {
        CLSID id = {};
        // The table keeps ids as text, so each is parsed before comparing; an entry that fails to
        // parse is skipped.
        if (SUCCEEDED(::CLSIDFromString(entry.classId, &id)) && ::IsEqualCLSID(id, classId))
            return &entry;
    }
    return nullptr;
}
