#pragma once

// A wait object of the controller: a manual-reset event, created signalled, that the UI thread resets
// before it reloads data and sets once the new data is stored. Other threads wait on it with a limit.

#include "foundation/Event.h"

class UpdWaitObj {
public:
    UpdWaitObj() = default;
    virtual ~UpdWaitObj() = default;

    UpdWaitObj(const UpdWaitObj&) = delete;
    UpdWaitObj& operator=(const UpdWaitObj&) = delete;

    // Resets the event; derived objects also clear their data.
    virtual void Reset() { m_event.Reset(); }
    // True when the event was set within `milliseconds`.
    virtual bool Wait(DWORD milliseconds) { return m_event.Wait(milliseconds) == WAIT_OBJECT_0; }
    void Set() { m_event.Set(); }

private:
    Utils::CEvent m_event;
};
