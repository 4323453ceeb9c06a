#pragma once

// Key drivers: the keystroke and wheel recipes that page through a document shown by another
// application, one class per document type. The drivers send to whatever window has the keyboard, so
// the caller gives the document view the focus first.

#include <windows.h>

struct EmbeddedViewer;

// One tap: key down, 10 ms, key up, 10 ms.
void SendKeyTap(WORD virtualKey);

class CAppHotKey {
public:
    // The driver of the record's document type: word processor, presentation, spreadsheet, or the
    // plain driver for every other type. The caller deletes it after the command.
    static CAppHotKey* Create(const EmbeddedViewer& record);

    CAppHotKey() = default;
    virtual ~CAppHotKey() = default;
    CAppHotKey(const CAppHotKey&) = delete;
    CAppHotKey& operator=(const CAppHotKey&) = delete;

    // Ctrl held around one wheel turn.
    virtual void ZoomIn();
    virtual void ZoomOut();
    virtual void PageUp();
    virtual void PageDown();
    virtual void Up();
    virtual void Down();
    virtual void Right();
    virtual void Left();
    virtual void WheelDown();
    virtual void WheelUp();
    // Shift held from one command until the other.
    virtual void ShiftDown();
    virtual void ShiftUp();

protected:
    static void Zoom(int delta);
    static void Wheel(int delta);
};

// The word processor; the name is the team's own spelling.
class CWrodApp : public CAppHotKey { };

// The presentation: its page commands are the plain ones; the viewer turns "down" into a click.
class CPPTApp : public CAppHotKey { };

// The spreadsheet: Page Up and Page Down switch sheets, Ctrl held, in one batch without pauses.
class CExcelApp : public CAppHotKey {
public:
    void PageUp() override;
    void PageDown() override;

private:
    static void SwitchSheet(WORD pageKey);
};
