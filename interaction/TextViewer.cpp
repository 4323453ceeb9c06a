/*
 * Shows a text or RTF file in a rich-edit control by streaming it through a callback.
 * LoadRichEditFile opens the file, creates the control, settles the format and then streams; a
 * failure after the opening goes through CloseFile, which undoes whatever was done so far.
 */
#include "interaction/TextViewer.h"

#include "interaction/DocViewer.h"

#include <utility>

namespace {

const DWORD kTextViewerStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL |
    ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

} // namespace

CTextViewerEdit::~CTextViewerEdit()
{
    CloseFile();
}

int CTextViewerEdit::GetStreamFormat(const std::wstring& path)
{
    switch (GetDocType(path)) {
    case kDocRtf:
        return SF_RTF;
    case kDocText:
        return SF_TEXT;
    default:
        return -1;
    }
}

bool CTextViewerEdit::LoadRichEditFile(const std::wstring& path, HWND parent, const RECT& rect)
{
    // The parent must be a window that Win32xx knows; a bare handle from elsewhere is refused
    // before anything is opened.
    if (Win32xx::CWnd::GetCWndPtr(parent) == nullptr)
        return false;
    m_file = ::_wfopen(path.c_str(), L"rb");
    if (m_file == nullptr)
        return false;
    if (CreateEx(0, RICHEDIT_CLASSW, L"", kTextViewerStyle, rect, parent, kViewerControlId) == nullptr) {
        CloseFile();
        return false;
    }
    int format = GetStreamFormat(path);
    if (format < 0) {
        CloseFile();
        return false;
    }
    if (format == SF_TEXT)
        format = ReadByteOrderMark(format);
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(this), 0, RichEditStreamCallback};
    // StreamIn returns only after the callback has delivered the file, so m_loaded is set once the
    // content is in.
    StreamIn(format, stream);
    m_loaded = true;
    return true;
}

int CTextViewerEdit::ReadByteOrderMark(int format)
{
    unsigned char mark[4] = {};
    const size_t count = std::fread(mark, 1, sizeof(mark), m_file);
    // The stream has to start at the first byte again, whether a mark was found or not.
    std::rewind(m_file);
    if (count >= 2 && mark[0] == 0xFF && mark[1] == 0xFE) {
        m_swapBytes = false;
        return SF_TEXT | SF_UNICODE;
    }
    if (count >= 2 && mark[0] == 0xFE && mark[1] == 0xFF) {
        m_swapBytes = true;
        return SF_TEXT | SF_UNICODE;
    }
    return format;
}

DWORD CALLBACK CTextViewerEdit::RichEditStreamCallback(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read)
{
    CTextViewerEdit* edit = reinterpret_cast<CTextViewerEdit*>(cookie);
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(count), edit->m_file);
    // The control expects the low byte first. A big-endian "A" arrives as 00 41 and is handed on
    // as 41 00.
    if (edit->m_swapBytes) {
        for (size_t i = 0; i + 1 < got; i += 2)
            std::swap(buffer[i], buffer[i + 1]);
    }
    *read = static_cast<LONG>(got);
    // Zero reports no error; the control stops asking once a call delivers no bytes.
    return 0;
}

void CTextViewerEdit::CloseFile()
{
    Destroy();
    if (m_file != nullptr) {
        std::fclose(m_file);
        // Cleared so that a second call, such as the destructor's after a failed load, does not
        // close the file twice.
        m_file = nullptr;
    }
    m_loaded = false;
}

CTextViewerEdit* OpenTextViewer(const std::wstring& path, HWND parent, const RECT& rect)
{
    CTextViewerEdit* edit = new CTextViewerEdit;
    if (!edit->LoadRichEditFile(path, parent, rect)) {
        delete edit;
        return nullptr;
    }
    return edit;
}
