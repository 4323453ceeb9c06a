#pragma once

// The rich-edit viewer of text and RTF files. The file stays open while the control shows it.

#include "framework/RichEdit.h"

#include <cstdio>
#include <string>

class CTextViewerEdit : public Win32xx::CRichEdit {
public:
    CTextViewerEdit() = default;
    ~CTextViewerEdit() override;

    // Creates the control in the framework window `parent` at `rect` and streams the file into it.
    bool LoadRichEditFile(const std::wstring& path, HWND parent, const RECT& rect);
    // Destroys the control window and closes the file.
    void CloseFile();
    bool IsLoaded() const { return m_loaded; }

    // SF_RTF for "rtf", SF_TEXT for "txt" (without regard to case), else -1.
    static int GetStreamFormat(const std::wstring& path);

private:
    // Looks at the first bytes for a UTF-16 byte-order mark and rewinds; returns the stream format.
    int ReadByteOrderMark(int format);
    static DWORD CALLBACK RichEditStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read);

    FILE* m_file = nullptr;
    bool m_swapBytes = false;
    bool m_loaded = false;
};

// The rich-edit control with the file in it, or null.
CTextViewerEdit* OpenTextViewer(const std::wstring& path, HWND parent, const RECT& rect);
