#include "foundation/SharedHandle.h"

SharedHandle::SharedHandle() : m_handle(nullptr), m_count(new LONG(1))
{
}

SharedHandle::SharedHandle(HANDLE handle) : m_handle(handle), m_count(new LONG(1))
{
}

SharedHandle::SharedHandle(const SharedHandle& other) : m_handle(other.m_handle), m_count(other.m_count)
{
    InterlockedIncrement(m_count);
}

SharedHandle& SharedHandle::operator=(const SharedHandle& other)
{
    if (m_count != other.m_count) {
        InterlockedIncrement(other.m_count);
        Release();
        m_handle = other.m_handle;
        m_count = other.m_count;
    }
    return *this;
}

SharedHandle::~SharedHandle()
{
    Release();
}

SharedHandle& SharedHandle::Assign(HANDLE handle)
{
    if (handle == m_handle)
        return *this;
    // A holder that was the only user keeps its counter; one that shared the old handle leaves the
    // other copies their handle and count, and starts a counter of its own.
    if (InterlockedDecrement(m_count) == 0) {
        if (m_handle != nullptr)
            CloseHandle(m_handle);
        *m_count = 1;
    } else {
        m_count = new LONG(1);
    }
    m_handle = handle;
    return *this;
}

void SharedHandle::Release()
{
    if (InterlockedDecrement(m_count) == 0) {
        if (m_handle != nullptr)
            CloseHandle(m_handle);
        delete m_count;
    }
    m_handle = nullptr;
    m_count = nullptr;
}
