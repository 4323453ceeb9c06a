#pragma once

// Shared by the panel tests: a program folder of their own with the skin pictures they need, each of a
// chosen size and flat colours, so that a layout or a frame can be recognised in the drawn pixels.

#include "tests/support/TempFolder.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ShellTest {

class PictureFolder {
public:
    PictureFolder();

    // The folder with a trailing backslash, as the program folder is given.
    std::wstring ProgramFolder() const { return m_folder.Path() + L"\\"; }
    // Writes `name` (relative to the program folder) as a picture of `width` by `height` pixels made of
    // vertical stripes of equal width in the given colours (0xRRGGBB), left to right.
    bool Write(const std::wstring& name, int width, int height, const std::vector<uint32_t>& stripes) const;

private:
    TestSupport::TempFolder m_folder;
};

} // namespace ShellTest
