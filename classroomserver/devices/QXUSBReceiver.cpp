/*
 * Drives the answer-device middleware: Init stores the cleaned device names, and OpenAndStart
 * opens the first of them, so Init must succeed first.
 */
#include "classroomserver/devices/QXUSBReceiver.h"

#include <cstring>

QXUSBReceiver::~QXUSBReceiver()
{
    QX_Release();
}

bool QXUSBReceiver::Init()
{
    char buffer[QX_DEVICE_LIST_SIZE] = {};
    if (QX_Init() <= 0 || QX_GetMiddlewareVer(&m_versionMajor, &m_versionMinor) == 0 || QX_EnumDevices(buffer) <= 0)
        return false;
    // Reached only once all three calls succeeded, so a failed repeat of Init keeps the earlier
    // names.
    m_deviceNames.clear();
    SplitDeviceList(RemoveBlanks(DeviceListText(buffer)), m_deviceNames);
    return true;
}

bool QXUSBReceiver::OpenAndStart()
{
    if (m_deviceNames.empty())
        return false;
    const int device = QX_OpenDevice(m_deviceNames.front().c_str());
    if (device <= 0)
        return false;
    m_device = device;
    // The callback is set before the start, so no answer can arrive without one.
    return QX_SetCallbackAddr(m_dataCallback) > 0 && QX_Start(m_device) > 0;
}

std::string DeviceListText(const char (&buffer)[QX_DEVICE_LIST_SIZE])
{
    return std::string(buffer, strnlen(buffer, sizeof(buffer)));
}

std::string RemoveBlanks(const std::string& text)
{
    std::string kept;
    for (char c : text) {
        if (c != ' ')
            kept += c;
    }
    return kept;
}

void SplitDeviceList(const std::string& text, std::vector<std::string>& names)
{
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(';', start);
        if (end == std::string::npos) {
            // "A;B;" gives A, B and an empty name; empty text gives one empty name.
            names.push_back(text.substr(start));
            return;
        }
        names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}
