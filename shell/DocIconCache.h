#pragma once

// The pictures of the file types in DocExtTable, loaded once per process from "Skins\Lesson\Docs\" (the
// extension without its dot, then ".png"). Resource rows, course tabs and the overlay's resource list all
// share them. A picture that did not load stays empty; callers then draw no icon.

#include "datastore/FileTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

class DocIconCache {
public:
    // Made by the first caller (the UI thread), kept until process exit.
    static DocIconCache& Instance();

    // The picture of the whole text when it is a table extension (any case); else of the first table
    // extension the lower-cased text contains, in table order; else empty. A substring search on
    // purpose: "a.docx" meets ".doc" before ".docx".
    std::shared_ptr<Gdiplus::Bitmap> GetIcon(const std::wstring& text) const;
    // The picture of table entry index modulo 33; a negative index gives nothing.
    std::shared_ptr<Gdiplus::Bitmap> GetIconAt(int index) const;
    // The pictures of another folder (ending in a backslash); Instance uses the program's.
    explicit DocIconCache(const std::wstring& folder);

private:
    struct NoCaseLess {
        bool operator()(const std::wstring& a, const std::wstring& b) const;
    };

    void Load(const std::wstring& folder);

    std::map<std::wstring, int, NoCaseLess> m_extIndex;
    std::vector<std::shared_ptr<Gdiplus::Bitmap>> m_icons;
};
