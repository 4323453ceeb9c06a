// show_dialog.exe: shows one of the shell's dialogs as the program shows it (skinned, with the
// program's pictures and sample texts) over a plain 1000 x 600 lesson-window stand-in at the screen's top left,
// for a screenshot; take_screenshots.sh runs it. The update dialog downloads from a loopback server
// of this program that sends half of the installer and then waits, so its progress stops at 50 %.
//
// Usage: show_dialog <loading|blank|phone|preview|download> <seconds, at most 60>

// Before any header that brings windows.h.
#include <winsock2.h>

#include "framework/WinApp.h"
#include "shell/BlankDlg.h"
#include "shell/DownloadDlg.h"
#include "shell/LoadingDlg.h"
#include "shell/ManualDlg.h"
#include "shell/PreviewSelDlg.h"
#include "skin/ThemeManager.h"

#include <windows.h>

#include <gdiplus.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

const int kHostWidth = 1000;
const int kHostHeight = 600;
const int kLongestShowSeconds = 60;
const int kInstallerBytes = 2 * 1024 * 1024;

// The lesson window the panels and the overlay are shown over.
HWND CreateHost()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(236, 240, 244));
    wc.lpszClassName = L"OlvixShowHost";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"讲课", WS_POPUP | WS_VISIBLE, 0, 0, kHostWidth, kHostHeight, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

// Accepts one connection, answers with the installer's full length and half its bytes, then keeps the
// connection open until the program ends.
class HalfServer {
public:
    HalfServer()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof(address);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        std::thread([this] { Serve(); }).detach();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/files/update/ClientSetup.exe"; }

private:
    void Serve()
    {
        const SOCKET client = accept(m_listener, nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        char request[4096];
        recv(client, request, sizeof(request), 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
            std::to_string(kInstallerBytes) + "\r\n\r\n";
        send(client, head.data(), static_cast<int>(head.size()), 0);
        const std::string half(kInstallerBytes / 2, 'x');
        send(client, half.data(), static_cast<int>(half.size()), 0);
    }

    SOCKET m_listener = INVALID_SOCKET;
    unsigned short m_port = 0;
};

void CALLBACK EndShow(HWND, UINT, UINT_PTR, DWORD)
{
    PostQuitMessage(0);
}

void MoveToHostCorner(HWND dialog)
{
    SetWindowPos(dialog, HWND_TOP, 40, 40, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string name = argc > 1 ? argv[1] : "";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
    if (seconds <= 0 || seconds > kLongestShowSeconds) {
        std::printf("usage: show_dialog <loading|blank|phone|preview|download> <seconds, 1-%d>\n", kLongestShowSeconds);
        return 2;
    }
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    Win32xx::CWinApp app;
    // The stand-in is a plain window; the dialogs are skinned as in the program.
    const HWND host = CreateHost();
    SkinLib::CThemeManager::Instance()->SetEnabled(1);

    std::unique_ptr<CLoadingDlg> loading;
    std::unique_ptr<CBlankDlg> blank;
    std::unique_ptr<CManualDlg> phone;
    std::unique_ptr<CPreviewSelDlg> preview;
    std::unique_ptr<CDownloadDlg> download;
    std::unique_ptr<HalfServer> server;
    if (name == "loading") {
        loading = std::make_unique<CLoadingDlg>(host);
        loading->Create(nullptr);
        loading->ShowWindow(SW_SHOWNA);
        loading->Redraw();
    } else if (name == "blank") {
        blank = std::make_unique<CBlankDlg>();
        blank->Create(host);
        blank->SetWindowPos(nullptr, 0, 0, kHostWidth, kHostHeight, SWP_NOZORDER | SWP_SHOWWINDOW);
    } else if (name == "phone") {
        // As the workspace does it: the address first, then the panel.
        phone = std::make_unique<CManualDlg>();
        phone->SetConnectText("192.168.1.23");
        phone->Create(host);
        MoveToHostCorner(phone->GetHwnd());
    } else if (name == "preview") {
        preview = std::make_unique<CPreviewSelDlg>();
        preview->SetTexts("2024-03-15 08:00:00", "王芳");
        preview->DoModeless(host);
        MoveToHostCorner(preview->GetHwnd());
    } else if (name == "download") {
        server = std::make_unique<HalfServer>();
        download = std::make_unique<CDownloadDlg>(host);
        UpdateAttachment attachment;
        attachment.url = server->Url();
        attachment.hash = "not-reached";
        download->GetUpdateInfo().attachments = {attachment};
        download->DoModeless(host);
        MoveToHostCorner(download->GetHwnd());
    } else {
        std::printf("unknown dialog: %s\n", name.c_str());
        return 2;
    }
    SetTimer(nullptr, 0, static_cast<UINT>(seconds) * 1000, EndShow);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The half-served download never ends by itself: leave without waiting for it.
    std::fflush(stdout);
    ExitProcess(0);
}
