#pragma once

// CDownloadDlg: the update dialog. It downloads the installer the version check named into the temp
// folder on a thread of its own, checks it by its file identity hash, starts it silently with the
// program folder as target, and ends with 1. The thread never touches a window: it posts its progress
// and its outcome, and the dialog answers them on the UI thread. Cancel (the button, Escape, Alt+F4)
// stops the transfer through the progress callback and waits for the thread before the dialog ends.

#include "datastore/DbRecords.h"
#include "foundation/HttpProgress.h"
#include "foundation/SharedHandle.h"
#include "framework/Button.h"
#include "framework/CString.h"
#include "framework/ProgressBar.h"
#include "shell/ChildDlg.h"

#include <windows.h>

#include <gdiplus.h>

#include <atomic>
#include <memory>
#include <string>

constexpr UINT kDownloadDlgTemplate = 178;
constexpr int kDownloadProgressBarId = 1045;
// Posted by the download thread to its dialog when no attachment gave a file with the right hash.
constexpr UINT UWM_DOWNLOAD_FAILED = WM_USER + 0x100;

class CDownloadDlg : public CChildDlg, public Utils::CProgressCallback {
public:
    // `messageOwner` owns the failure message box (the client dialog).
    explicit CDownloadDlg(HWND messageOwner);
    ~CDownloadDlg() override;

    // The version check's result; its attachments are tried in order.
    UpdateInfo& GetUpdateInfo() { return m_update; }

    // Posts the progress to the dialog; called on the download thread.
    void OnProgress(const std::string& name, int percent, double total) override;

    // The status line for a progress report: percentage (-1 to 100) and total bytes.
    static Win32xx::CString MakeProgressText(int percent, int total);
    // True while the download thread runs.
    bool IsDownloading() const;
    // "/S /D=" and the folder without its trailing backslash or slash, unquoted, blanks kept.
    static std::wstring MakeInstallerParameters(const std::wstring& programFolder);

protected:
    void OnDraw(Win32xx::CDC* dc) override;
    INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCancel() override;
    // Alt+F4 reaches the dialog as WM_CLOSE: it stops the download as the cancel button does.
    void OnClose() override { OnCancel(); }
    BOOL OnInitDialog() override;

private:
    static unsigned __stdcall DownloadThread(void* dialog);
    // The thread's work; true when the installer was started, false when every attachment failed or
    // the transfer was cancelled (`cancelled` tells which).
    bool Download(bool& cancelled);
    void StartDownload();
    // Waits until the thread ends or the limit passes, dispatching this thread's messages meanwhile.
    bool WaitForThread();
    void OnDownloadFailed();
    void OnProgressMessage(WPARAM total, LPARAM percent);

    int m_total = 0;
    int m_percent = 0;
    Win32xx::CButton m_cancelButton;
    Win32xx::CProgressBar m_progressBar;
    RECT m_textRect = {};
    UpdateInfo m_update;
    SharedHandle m_thread;
    HWND m_messageOwner;
    std::unique_ptr<Gdiplus::Bitmap> m_background;
    // Set by cancel; the thread checks it between attachments, since each transfer starts uncancelled.
    std::atomic<bool> m_cancelled{false};
    bool m_closing = false;
};
