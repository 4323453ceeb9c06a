#include "classroomserver/ServedCacheFolders.h"

std::vector<CacheFolderPattern> ServedCacheFolders()
{
    return {
        {L"SC", L"*"},
        {L"XT", L"*", L"images"},
        // A student's own picture sits beside these folders and is not handed to phones.
        {L"*", L"Student", L"*", L"*"},
        {L"*", L"PicCache"},
    };
}
