#include "interaction/RandomDlg.h"

#include "interaction/ImgButton.h"
#include "interaction/WidgetHost.h"
#include "interaction/RaceContext.h"
#include "interaction/RandomWidget.h"

#include <cstdlib>

namespace {

const wchar_t kPickProperty[] = L"RandomPopup";

} // namespace

CRandomDlg::CRandomDlg(CLWidgetContainer* parent, std::shared_ptr<RaceContext> context)
    : CRacingDlg(parent, std::move(context))
{
    m_display->m_raceMode = 0;
}

void CRandomDlg::Start()
{
    if (m_running)
        return;
    // A copy of the class taken now: the controller may load another class meanwhile.
    m_students = Context() ? Context()->GetStudents() : StudentList();
    if (m_students.empty())
        return;
    HWND host = HostWnd();
    if (WidgetHost* overlay = GetWidgetHost())
        host = overlay->GetHwnd();
    m_picked = -1;
    m_saved = false;
    TakeRunResource();
    m_running = 1;
    ShowRunning(true);
    m_pickTimer.Start(host, kPickProperty, this, kPickMs,
                      [](void* popup) { static_cast<CRandomDlg*>(popup)->PickNext(); });
    std::srand(::GetTickCount());
    // The first name is drawn with the stop button, not a tick later: a busy overlay thread takes its
    // timer's ticks only when its queue is empty, and the circle stood empty until then.
    PickNext();
}

void CRandomDlg::PickNext()
{
    if (m_students.empty())
        return;
    m_picked = std::rand() % static_cast<int>(m_students.size());
    m_display->m_student = m_students[m_picked];
    m_display->Invalidate();
}

void CRandomDlg::Stop()
{
    if (!m_running)
        return;
    m_running = 0;
    ShowRunning(false);
    m_pickTimer.Stop();
    if (m_picked >= 0 && m_students[m_picked])
        SaveRaceRandom(kRandomType, m_students[m_picked]->uid);
}

bool CRandomDlg::OnHiding()
{
    Stop();
    ShowRunning(false);
    return true;
}
