// bare_dialog.exe: the baseline of startup_bench, a plain Win32 program that shows a dialog of the
// sign-in dialog's size with a few stock controls and ends when it is closed. Nothing else starts.

#include <windows.h>

#include <vector>

namespace {

// Dialog units of the sign-in dialog's 320 x 460 pixels with the system font.
const short kWidth = 213;
const short kHeight = 283;

void Align(std::vector<WORD>& words)
{
    if (words.size() % 2 != 0)
        words.push_back(0);
}

void AddText(std::vector<WORD>& words, const wchar_t* text)
{
    for (const wchar_t* c = text; *c != L'\0'; ++c)
        words.push_back(static_cast<WORD>(*c));
    words.push_back(0);
}

// One control of the template: a predefined class (0x0080 button, 0x0081 edit, 0x0085 combo box).
void AddItem(std::vector<WORD>& words, WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id,
             const wchar_t* text)
{
    Align(words);
    DLGITEMTEMPLATE item = {WS_CHILD | WS_VISIBLE | style, 0, x, y, cx, cy, id};
    const WORD* raw = reinterpret_cast<const WORD*>(&item);
    words.insert(words.end(), raw, raw + sizeof(item) / sizeof(WORD));
    words.push_back(0xFFFF);
    words.push_back(atom);
    AddText(words, text);
    words.push_back(0);
}

std::vector<WORD> MakeTemplate()
{
    std::vector<WORD> words;
    DLGTEMPLATE dialog = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_SETFONT, 0, 6, 0, 0, kWidth, kHeight};
    const WORD* raw = reinterpret_cast<const WORD*>(&dialog);
    words.insert(words.end(), raw, raw + sizeof(dialog) / sizeof(WORD));
    words.push_back(0);
    words.push_back(0);
    AddText(words, L"用户登录");
    words.push_back(9);
    AddText(words, L"宋体");
    AddItem(words, 0x0085, CBS_DROPDOWN | WS_TABSTOP, 13, 150, 187, 80, 152, L"");
    AddItem(words, 0x0081, ES_PASSWORD | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 13, 180, 187, 14, 153, L"");
    AddItem(words, 0x0080, BS_AUTOCHECKBOX | WS_TABSTOP, 25, 210, 70, 12, 155, L"自动登录");
    AddItem(words, 0x0080, BS_AUTOCHECKBOX | WS_TABSTOP, 121, 210, 70, 12, 154, L"记住密码");
    AddItem(words, 0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, 19, 240, 93, 24, IDOK, L"登录");
    AddItem(words, 0x0080, BS_PUSHBUTTON | WS_TABSTOP, 120, 240, 61, 24, 1040, L"离线登录");
    return words;
}

INT_PTR CALLBACK DialogProc(HWND wnd, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) {
        EndDialog(wnd, 1);
        return TRUE;
    }
    return FALSE;
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    const std::vector<WORD> words = MakeTemplate();
    const INT_PTR code =
        DialogBoxIndirectParamW(instance, reinterpret_cast<LPCDLGTEMPLATEW>(words.data()), nullptr, DialogProc, 0);
    return static_cast<int>(code);
}
