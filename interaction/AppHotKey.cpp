/*
 * Turns viewer commands into synthetic key and wheel input. Create picks the class for the
 * document type, and its commands end in SendInputBatch, one event at a time or, for sheet
 * switching, as one batch. No target window is passed along. Taps and zooms sleep on the calling
 * thread between events.
 */
#include "interaction/AppHotKey.h"

#include "interaction/DocViewer.h"
#include "interaction/InputInjection.h"

namespace {

const DWORD kKeyPauseMs = 10;

void SendOne(const INPUT& input)
{
    SendInputBatch(1, &input);
}

} // namespace

void SendKeyTap(WORD virtualKey)
{
    SendOne(KeyInput(virtualKey, false));
    ::Sleep(kKeyPauseMs);
    SendOne(KeyInput(virtualKey, true));
    ::Sleep(kKeyPauseMs);
}

// Returns a new object that the caller must delete; types without a case get the plain CAppHotKey.
CAppHotKey* CAppHotKey::Create(const EmbeddedViewer& record)
{
    switch (record.type) {
    case kDocWord:
        return new CWrodApp;
    case kDocPresentation:
        return new CPPTApp;
    case kDocSpreadsheet:
        return new CExcelApp;
    default:
        return new CAppHotKey;
    }
}

void CAppHotKey::Zoom(int delta)
{
    SendOne(KeyInput(VK_CONTROL, false));
    ::Sleep(kKeyPauseMs);
    SendOne(WheelInput(delta));
    ::Sleep(kKeyPauseMs);
    // Without this release Ctrl would stay down and alter later input.
    SendOne(KeyInput(VK_CONTROL, true));
}

void CAppHotKey::Wheel(int delta)
{
    SendOne(WheelInput(delta));
}

void CAppHotKey::ZoomIn()
{
    Zoom(WHEEL_DELTA);
}
void CAppHotKey::ZoomOut()
{
    Zoom(-WHEEL_DELTA);
}
void CAppHotKey::PageUp()
{
    SendKeyTap(VK_PRIOR);
}
void CAppHotKey::PageDown()
{
    SendKeyTap(VK_NEXT);
}
void CAppHotKey::Up()
{
    SendKeyTap(VK_UP);
}
void CAppHotKey::Down()
{
    SendKeyTap(VK_DOWN);
}
void CAppHotKey::Right()
{
    SendKeyTap(VK_RIGHT);
}
void CAppHotKey::Left()
{
    SendKeyTap(VK_LEFT);
}
void CAppHotKey::WheelDown()
{
    Wheel(-WHEEL_DELTA);
}
void CAppHotKey::WheelUp()
{
    Wheel(WHEEL_DELTA);
}
// Shift stays pressed across later commands until ShiftUp.
void CAppHotKey::ShiftDown()
{
    SendOne(KeyInput(VK_SHIFT, false));
}
void CAppHotKey::ShiftUp()
{
    SendOne(KeyInput(VK_SHIFT, true));
}

void CExcelApp::SwitchSheet(WORD pageKey)
{
    // Order matters: the page key goes down and up while Ctrl is held.
    const INPUT inputs[4] = {KeyInput(VK_CONTROL, false), KeyInput(pageKey, false), KeyInput(pageKey, true),
                             KeyInput(VK_CONTROL, true)};
    SendInputBatch(4, inputs);
}

void CExcelApp::PageUp()
{
    SwitchSheet(VK_PRIOR);
}
void CExcelApp::PageDown()
{
    SwitchSheet(VK_NEXT);
}
