#pragma once

// A wait object of the controller: a manual-reset event, created signalled, that the UI thread resets
// before it reloads data and sets once the new data is stored. Other threads wait on it with a limit.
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

    // Resets the event; derived objects also clear their data.
    virtual void Reset() { m_event.Reset(); }
    // True when the event was set within `milliseconds`.
    virtual bool Wait(DWORD milliseconds) { return m_event.Wait(milliseconds) == WAIT_OBJECT_0; }
    void Set() { m_event.Set(); }

private:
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
