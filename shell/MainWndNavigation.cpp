// The controller's navigation between sign-in, the client dialog and the lesson window: the class's
// students and this machine's address.

#include "shell/MainWnd.h"

#include "datastore/DbManager.h"
#include "foundation/NetworkInfo.h"

bool CMainWnd::LoadClassStudents()
{
    Utils::ScopedLock lock(m_studentsLock);
    const bool loaded = Store().LoadStudents(m_curClassId, m_students, true);
    if (loaded) {
        m_studentMap.clear();
        for (const auto& student : m_students)
            m_studentMap[student->uid] = student;
        m_studentsLoaded = 1;
    }
    m_studentsLoadEnded = true;
    return loaded;
}

void CMainWnd::ClearClassStudents()
{
    Utils::ScopedLock lock(m_studentsLock);
    m_studentMap.clear();
    m_students.clear();
}

std::string CMainWnd::GetLocalIPv4()
{
    // Taken once per process: the address phones are shown stays the same while the program runs.
    static std::string address;
    static Utils::CriticalSection lock;
    Utils::ScopedLock guard(lock);
    if (address.empty()) {
        Utils::LocalAdapterInfo info;
        if (Utils::GetLocalAdapterInfo(info))
            address = info.address;
    }
    return address;
}
