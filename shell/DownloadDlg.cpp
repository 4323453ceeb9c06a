/*
 * Runs an update download behind a small dialog. OnInitDialog lays out the controls and starts a
 * worker thread, which tries the attachments until one has the right hash and launches it. The
 * worker reports by posted messages that DialogProc turns into bar, status text or failure box.
 * Success, failure and the user's cancel all end in OnCancel, which closes the dialog only once
 * the thread has ended, because the thread uses the dialog object throughout.
 */
#include "shell/DownloadDlg.h"

#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/FileHash.h"
#include "foundation/HttpTransfer.h"
#include "foundation/MemDC.h"
#include "foundation/SystemFonts.h"
#include "shell/AppMessages.h"
#include "skin/CtrlStyleSettings.h"
#include "skin/SkinButton.h"

#include <process.h>
#include <shellapi.h>

#include <algorithm>
#include <cwctype>

namespace {

const wchar_t kCancelPicture[] = L"Skins\\Client\\取消按钮.png";
const wchar_t kBackgroundPicture[] = L"Skins\\Client\\更新程序页面.png";
const wchar_t kFailedText[] = L"下载更新失败，请检查网络连接后重试。";
const wchar_t kFailedCaption[] = L"Olvix客户端提示！";
const wchar_t kInstallerFolder[] = L"Olvix";
const wchar_t kInstallerName[] = L"\\ClientSetup.exe";
// The first value is the alpha, so the grey text is almost opaque.
const Gdiplus::Color kTextColor(254, 100, 100, 100);
const int kTextLeft = 30;
const int kTextTop = 115;
const int kTextBottom = 132;
const int kBarTop = 151;
const int kBarHeight = 12;
// A cancelled transfer stops at its next progress report, which libcurl makes at least once a second
// even while nothing arrives; starting the installer takes a moment more.
const DWORD kThreadStopWaitMs = 15000;
// While waiting, the cancel request is made again this often: each new transfer starts uncancelled.
const DWORD kCancelRepeatMs = 50;

// The size check comes first because std::equal reads as many characters of b as a has. The casts
// keep bytes above 127 from becoming negative arguments to towlower.
bool SameTextIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::towlower(static_cast<unsigned char>(x)) == std::towlower(static_cast<unsigned char>(y));
           });
}

std::wstring TempFolder()
{
    // On success the length excludes the terminator; a larger value is the size needed. Both that
    // and 0 give an empty string, on which Download fails. The folder ends in a backslash.
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(folder, length);
}

} // namespace

CDownloadDlg::CDownloadDlg(HWND messageOwner) : CChildDlg(kDownloadDlgTemplate), m_messageOwner(messageOwner)
{
}

CDownloadDlg::~CDownloadDlg()
{
    // The dialog normally ends only after its thread; a dialog destroyed otherwise still lets it finish.
    if (m_thread) {
        // The flag keeps the loop from taking another attachment, while RequestCancel stops the
        // transfer in progress; both are needed.
        m_cancelled = true;
        RequestCancel();
        ::WaitForSingleObject(m_thread.Get(), kThreadStopWaitMs);
    }
}

std::wstring CDownloadDlg::MakeInstallerParameters(const std::wstring& programFolder)
{
    // Only one trailing separator is removed: "C:\App\" gives "/S /D=C:\App".
    std::wstring folder = programFolder;
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    return L"/S /D=" + folder;
}

Win32xx::CString CDownloadDlg::MakeProgressText(int percent, int total)
{
    Win32xx::CString text;
    // Zero and -1 both read as preparing, and 100 as installing. In between, 5242880 bytes at 40
    // percent show as 5.00M and 40%.
    if (percent <= 0)
        text = L"正在准备更新……";
    else if (percent > 99)
        text = L"正在准备安装……";
    else
        text.Format(L"正在更新：共%.2fM,已下载%d%%", total / 1024.0 / 1024.0, percent);
    return text;
}

bool CDownloadDlg::IsDownloading() const
{
    // A zero timeout only polls: WAIT_TIMEOUT means that the thread has not ended yet.
    return m_thread && ::WaitForSingleObject(m_thread.Get(), 0) == WAIT_TIMEOUT;
}

// The values travel inside the message, so m_total and m_percent are touched on the UI thread
// alone and need no lock.
void CDownloadDlg::OnProgress(const std::string&, int percent, double total)
{
    ::PostMessageW(GetHwnd(), UWM_DOWNLOAD_PROGRESS, static_cast<WPARAM>(static_cast<int>(total)),
                   static_cast<LPARAM>(percent));
}

BOOL CDownloadDlg::OnInitDialog()
{
    const std::wstring folder = Utils::GetAppFolder();
    m_cancelButton.AttachDlgItem(IDCANCEL, GetHwnd());
    SkinLib::CButtonStyleSetting buttonSetting(m_cancelButton.GetHwnd());
    auto* skinButton = dynamic_cast<SkinLib::CSkinButton*>(buttonSetting.GetSkinObject());
    if (skinButton != nullptr && skinButton->m_style != nullptr &&
        skinButton->m_style->SetImageFile((folder + kCancelPicture).c_str()) != 0) {
        skinButton->m_textOverImage = 0;
        m_cancelButton.SendMessage(UWM_SKINBUTTON_AUTOSIZE, 0, 0);
    }

    // The picture sets the dialog's size, so this must precede reading the client rectangle from
    // which the button, text and bar are placed. Without a picture the size stays as it was.
    m_background.reset(Utils::LoadBitmapFile((folder + kBackgroundPicture).c_str()));
    if (m_background)
        SetWindowPos(nullptr, 0, 0, static_cast<int>(m_background->GetWidth()),
                     static_cast<int>(m_background->GetHeight()), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const RECT client = GetClientRect();
    m_cancelButton.SetWindowPos(nullptr, client.right - 125, client.bottom - 40, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_textRect = {kTextLeft, kTextTop, client.right, kTextBottom};
    m_progressBar.AttachDlgItem(kDownloadProgressBarId, GetHwnd());
    m_progressBar.SetRange(0, 100);
    // The bar keeps the same margin on both sides: a client width of 400 gives a bar of 340.
    m_progressBar.SetWindowPos(nullptr, kTextLeft, kBarTop, client.right - 2 * kTextLeft, kBarHeight,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowLongPtrW(GetHwnd(), GWL_EXSTYLE, GetWindowLongPtrW(GetHwnd(), GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    // Started last, when the controls that the thread's messages update are ready.
    StartDownload();
    return TRUE;
}

void CDownloadDlg::StartDownload()
{
    // _beginthreadex leaves closing the handle to the caller, so it stays valid for the later
    // waits even after the thread has ended.
    const uintptr_t thread = _beginthreadex(nullptr, 0, DownloadThread, this, 0, nullptr);
    m_thread.Assign(reinterpret_cast<HANDLE>(thread));
}

unsigned __stdcall CDownloadDlg::DownloadThread(void* param)
{
    auto* dialog = static_cast<CDownloadDlg*>(param);
    bool cancelled = false;
    // Success is posted as a cancel command to the dialog itself, so it arrives even though the
    // button may be disabled by then. A cancelled run posts nothing.
    if (dialog->Download(cancelled))
        ::PostMessageW(dialog->GetHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    else if (!cancelled)
        ::PostMessageW(dialog->GetHwnd(), UWM_DOWNLOAD_FAILED, 0, 0);
    return 0;
}

bool CDownloadDlg::Download(bool& cancelled)
{
    const std::wstring temp = TempFolder();
    if (temp.empty())
        return false;
    const std::wstring folder = temp + kInstallerFolder;
    // With "C:\Temp\" as temp folder this is "C:\Temp\Olvix\ClientSetup.exe". An installer left
    // from an earlier run is deleted before the transfers, which all write to this one path.
    const std::wstring file = folder + kInstallerName;
    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    for (const UpdateAttachment& attachment : m_update.attachments) {
        if (m_cancelled)
            break;
        const int result = Utils::HttpDownloadFile(std::string(), attachment.url, file, this);
        // The flag is read again because a cancel can come just as the transfer completes; the
        // installer must not start then.
        if (result == Utils::kTransferAborted || m_cancelled)
            break;
        // A failed transfer or a wrong hash only moves on to the next attachment.
        if (result != 0 || !SameTextIgnoringCase(Utils::GetFileEtag(file), attachment.hash))
            continue;
        const std::wstring parameters = MakeInstallerParameters(Utils::GetAppFolder());
        ::ShellExecuteW(nullptr, L"open", file.c_str(), parameters.c_str(), L"", SW_SHOWNORMAL);
        return true;
    }
    // Taken from the flag, not from the transfer's result: an abort that nobody asked for counts
    // as a failure and is shown to the user.
    cancelled = m_cancelled;
    return false;
}

INT_PTR CDownloadDlg::DialogProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        // The window has no caption: any point drags it.
        PostMessage(WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
        return 0;
    case WM_MOVING:
        ::RedrawWindow(GetHwnd(), &m_textRect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE);
        return 0;
    case UWM_DOWNLOAD_PROGRESS:
        OnProgressMessage(wParam, lParam);
        return 0;
    case UWM_DOWNLOAD_FAILED:
        OnDownloadFailed();
        return 0;
    default:
        return DialogProcDefault(message, wParam, lParam);
    }
}

void CDownloadDlg::OnProgressMessage(WPARAM total, LPARAM percent)
{
    // Both values are stored before the text is invalidated, since OnDraw builds the line from
    // them.
    m_total = static_cast<int>(total);
    m_percent = static_cast<int>(percent);
    // Once the installer is complete the dialog only waits for it to start.
    if (m_percent > 99)
        m_cancelButton.EnableWindow(FALSE);
    // A report of -1 leaves the bar at 0, while m_percent keeps -1 for the text.
    m_progressBar.SetPos(std::max(0, m_percent));
    InvalidateRect(&m_textRect, FALSE);
}

void CDownloadDlg::OnDownloadFailed()
{
    // WaitForThread dispatches messages, so the failure can arrive while a cancel is under way; a
    // message box would then hold up the closing.
    if (m_closing)
        return;
    // Shrinks the dialog out of sight while the message box is open.
    MoveWindow(0, 0, 0, 0, TRUE);
    ::MessageBoxW(m_messageOwner, kFailedText, kFailedCaption, MB_OKCANCEL);
    // Both buttons of the box lead here; neither starts the download again.
    OnCancel();
}

bool CDownloadDlg::WaitForThread()
{
    const ULONGLONG deadline = ::GetTickCount64() + kThreadStopWaitMs;
    const HANDLE thread = m_thread.Get();
    bool quit = false;
    int quitCode = 0;
    bool ended = false;
    for (;;) {
        RequestCancel();
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            break;
        // The last step is cut to the time left: with 20 ms to go it waits 20, not 50. The check
        // above keeps the subtraction from wrapping.
        const DWORD step = static_cast<DWORD>(std::min<ULONGLONG>(kCancelRepeatMs, deadline - now));
        // Messages wake the wait as well, so the window goes on painting and answering while the
        // thread winds down.
        const DWORD wait = ::MsgWaitForMultipleObjects(1, &thread, FALSE, step, QS_ALLINPUT);
        if (wait == WAIT_OBJECT_0) {
            ended = true;
            break;
        }
        MSG msg;
        // The queue is emptied each time, because the wait reports only input that is new since
        // the last look at the queue.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // WM_QUIT belongs to an outer message loop. It is only noted here and posted again
            // after the wait; posted at once, it would come straight back to this loop.
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (quit)
        ::PostQuitMessage(quitCode);
    return ended;
}

void CDownloadDlg::OnCancel()
{
    // A second cancel or the thread's own success command can be dispatched during the wait below
    // and must not start another wait.
    if (m_closing)
        return;
    m_closing = true;
    // Stays set even when the wait times out, so the thread takes no further attachment.
    m_cancelled = true;
    RequestCancel();
    if (m_thread && !WaitForThread()) {
        // The thread still uses the dialog: it stays until a later cancel or the thread's own end.
        m_closing = false;
        return;
    }
    // The end code is the same whether the installer started, the download failed or the user
    // cancelled.
    Close(1);
}

void CDownloadDlg::OnDraw(Win32xx::CDC* dc)
{
    const RECT client = GetClientRect();
    Utils::MemDC memory(client, dc, FALSE);
    // Declared after the memory context, so it is destroyed before the context it draws on.
    Gdiplus::Graphics graphics(memory.GetHDC());
    if (m_background)
        graphics.DrawImage(m_background.get(), 0, 0, client.right, client.bottom);
    LOGFONTW font = Utils::SystemFonts::Instance()->Status();
    // A negative height asks for 12 pixels of character height, without the internal leading.
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    Gdiplus::Font textFont(memory.GetHDC(), &font);
    Gdiplus::StringFormat format(Gdiplus::StringFormatFlagsNoWrap);
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetTrimming(Gdiplus::StringTrimmingEllipsisCharacter);
    graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintClearTypeGridFit);
    Gdiplus::SolidBrush brush(kTextColor);
    const Gdiplus::RectF box(static_cast<float>(m_textRect.left), static_cast<float>(m_textRect.top),
                             static_cast<float>(m_textRect.right - m_textRect.left),
                             static_cast<float>(m_textRect.bottom - m_textRect.top));
    // Both fields start at 0, so the preparing text shows until the first report arrives.
    const Win32xx::CString text = MakeProgressText(m_percent, m_total);
    graphics.DrawString(text.c_str(), -1, &textFont, box, &format, &brush);
}
