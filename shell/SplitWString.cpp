/*
 * One pass with find does the split; a separator at the very end leaves `start` equal to the
 * length, where substr still gives the empty last piece.
 */
#include "shell/SplitWString.h"

void SplitWString(std::vector<std::wstring>& pieces, const std::wstring& text, wchar_t separator)
{
    pieces.clear();
    if (text.empty())
        return;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::wstring::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}
