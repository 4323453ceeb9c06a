#pragma once

// Replacing a file whole: the new contents are written beside it under another name and swapped in
// only once they are complete, so that a failed write never leaves the file half-written.

#include <string>

// `target` with a suffix, in the same folder (so the swap is a rename on one volume).
std::wstring SiblingPath(const std::wstring& target, const wchar_t* suffix);

// Swaps the complete file `replacement` in for `target`, keeping the target's attributes and security.
// On failure `target` is left as it was (put back when the system had already moved it away) and
// `replacement` is deleted. True when `target` now holds the new contents.
bool SwapInReplacement(const std::wstring& target, const std::wstring& replacement);
