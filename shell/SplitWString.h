#pragma once

#include <string>
#include <vector>

// Empties `pieces`, then appends the runs of `text` between `separator` characters, in order; empty runs
// stay, and the text after the last separator is the last piece. An empty text gives no piece: "a,,b,"
// gives "a", "", "b", "".
void SplitWString(std::vector<std::wstring>& pieces, const std::wstring& text, wchar_t separator);
