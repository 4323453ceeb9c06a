#pragma once

// A wait object of the controller, over a manual-reset event created signalled: the UI thread resets it
// before it reloads data and sets it once the new data is stored. Other threads wait on it with a limit.
// CourseListCache and ClassResInfoCache are the two the classroom server waits on: the lessons of the
// shown date and the resources of the shown lesson.

#include "datastore/CourseResInfo.h"
#include "datastore/DbRecords.h"
#include "foundation/CriticalSection.h"
#include "foundation/Event.h"

#include <vector>

class UpdWaitObj {
public:
    UpdWaitObj() = default;
    virtual ~UpdWaitObj() = default;

    UpdWaitObj(const UpdWaitObj&) = delete;
    UpdWaitObj& operator=(const UpdWaitObj&) = delete;

    // Marks the data as being reloaded: waits from now on block until the next Set. Derived objects also
    // clear their data.
    virtual void Reset()
    {
        Utils::ScopedLock lock(m_stateLock);
        m_ready = false;
    }
    // True when the data was set, or set within `milliseconds`.
    virtual bool Wait(DWORD milliseconds)
    {
        {
            Utils::ScopedLock lock(m_stateLock);
            if (m_ready)
                return true;
            if (m_eventSet) {
                m_event.Reset();
                m_eventSet = false;
            }
        }
        return m_event.Wait(milliseconds) == WAIT_OBJECT_0;
    }
    void Set()
    {
        Utils::ScopedLock lock(m_stateLock);
        m_ready = true;
        if (!m_eventSet) {
            m_event.Set();
            m_eventSet = true;
        }
    }

private:
    // The event follows the state only when a waiter has to block: every reload of the UI thread resets
    // and sets the state, and a kernel call each time would cost more than reading the data itself.
    Utils::CriticalSection m_stateLock;
    bool m_ready = true;
    // The event is created signalled.
    bool m_eventSet = true;
    Utils::CEvent m_event;
};

// Data that the UI thread stores and other threads copy, behind an UpdWaitObj.
template<typename Data> class UpdWaitData : public UpdWaitObj {
public:
    // Empties the data and resets the event: waiters block until the next Store.
    void Reset() override
    {
        Utils::ScopedLock lock(m_lock);
        m_data = Data();
        UpdWaitObj::Reset();
    }
    // Stores new data and sets the event.
    void Store(Data data)
    {
        Utils::ScopedLock lock(m_lock);
        m_data = std::move(data);
        Set();
    }
    // A copy of what was stored last; empty after Reset.
    Data Get() const
    {
        Utils::ScopedLock lock(m_lock);
        return m_data;
    }

private:
    mutable Utils::CriticalSection m_lock;
    Data m_data;
};

class CourseListCache : public UpdWaitData<CourseList> { };
class ClassResInfoCache : public UpdWaitData<ClassResInfo> { };
