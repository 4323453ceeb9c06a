#pragma once

// The random pick of a lesson (tool-bar button 2031): after start, a student of the class is drawn at
// random every 100 ms until the teacher stops; the last student shown is recorded once (type "2").
// It draws from its own copy of the class's students, taken at each start.
//
// Threads: the UI thread only (remote start and stop come as the buttons' posted commands).

#include "interaction/RacingDlg.h"

class CRandomDlg : public CRacingDlg {
public:
    static const UINT kPickMs = 100;

    CRandomDlg(CLWidgetContainer* parent, std::shared_ptr<RaceContext> context);

    bool OnHiding() override;
    // Nothing happens for a class without students.
    void Start() override;
    void Stop() override;
    virtual void PickNext();

    int GetPickedIndex() const { return m_picked; }

private:
    HostPropTimer m_pickTimer;
    int m_picked = -1;
    StudentList m_students;
};
