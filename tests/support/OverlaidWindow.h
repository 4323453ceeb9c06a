#pragma once

// An open resource's window as the controller finds it, with the program's own overlay shown over it in
// place of the shell tests' recording one: what the classroom server asks of the overlay reaches the real
// popups. Header only, for the programs that link the interaction library.

#include "interaction/InteractWnd.h"
#include "interaction/ResourceSeam.h"
#include "tests/shell/ControllerFakes.h"

#include <memory>

namespace ShellTest {

class OverlaidWindow : public FakeResourceWindow {
public:
    explicit OverlaidWindow(const std::shared_ptr<CInteractWnd>& overlay) : m_view(overlay), m_hwnd(overlay->GetHwnd())
    {
    }
    HWND GetHwnd() override { return m_hwnd; }
    ResourceOverlay* GetOverlay() override { return &m_view; }

private:
    CResourceOverlayView m_view;
    HWND m_hwnd;
};

} // namespace ShellTest
