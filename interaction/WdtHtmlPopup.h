#pragma once

// The open question's HTML popups: its answer analysis (CWdtDajxDlg) and its correct answer
// (CWdtZqdaDlg). The overlay is one layered window, so no HTML control can sit in it: the page lives in
// a windowless engine instance laid out for the popup's body, drawn into a fresh 32-bit bitmap at every
// paint and blended over the body; mouse input and the engine's timers are handed to it by hand.
// Every showing writes the page again from the exercise's page model and reloads it, so an edited
// explanation shows at the next press. UI thread only; the engine calls back inside the calls made here.

#include "datastore/XtParser.h"
#include "interaction/PopupDlg.h"
#include "platform/htmlengine/include/htmlayout_sdk.h"

#include <string>

class CWdtDajxDlg : public CPopupDlg, public HTMLite, public htmlayout::event_handler {
public:
    // The engine's timers the popup forwards; other ids belong to other widgets.
    static const UINT_PTR kFirstEngineTimer = 1;
    static const UINT_PTR kLastEngineTimer = 2;

    explicit CWdtDajxDlg(CLWidgetContainer* frame);
    ~CWdtDajxDlg() override;

    void Draw(HDC target) override;
    bool OnLButtonDown(UINT flags, int x, int y) override;
    bool OnLButtonUp(UINT flags, int x, int y) override;
    bool OnMouseMove(UINT flags, int x, int y) override;
    bool OnMouseWheel(int delta, int x, int y) override;
    bool OnTimer(UINT_PTR id) override;
    // Never marks the content loaded: each showing writes and loads the page again.
    void LoadContent() override;
    bool OnHiding() override;

    // Loads the page, attaches the popup's handler to its root and lays it out for the body.
    virtual void LoadFile(const std::wstring& path);

    bool IsPageLoaded() const { return m_pageLoaded != 0; }
    const std::wstring& GetPagePath() const { return m_pagePath; }
    // The root the popup's handler is attached to, null while none is.
    HELEMENT GetAttachedRoot() const { return m_attachedRoot; }

protected:
    // The page model of the exercise window behind the overlay; empty when there is none.
    virtual XtParserPtr GetPageModel() const;

    LRESULT on_refresh_area(HL_NM_REFRESH_AREA* nm) override;
    LRESULT on_set_cursor(HL_NM_SET_CURSOR* nm) override;

private:
    // The body rectangle as x, y, width, height.
    RECT BodyBox() const;
    void SendMouse(UINT cmd, int x, int y, UINT buttons);
    void DetachRoot();

    std::wstring m_pagePath;
    int m_pageLoaded = 0;
    HELEMENT m_attachedRoot = nullptr;
};

class CWdtZqdaDlg : public CWdtDajxDlg {
public:
    explicit CWdtZqdaDlg(CLWidgetContainer* frame) : CWdtDajxDlg(frame) { }

    void LoadContent() override;
};

// The system cursor for an engine cursor type; the arrow for a type the engine does not define.
LPCWSTR EngineCursorId(UINT cursorType);
