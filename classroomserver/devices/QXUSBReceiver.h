#pragma once

// The answer-device middleware (Velmora.dll) as the program uses it: initialise, list the devices,
// open the first one and have the data callback called from the middleware's thread.

#include "platform/velmora/include/Velmora.h"

#include <string>
#include <vector>

class QXUSBReceiver {
public:
    // callback: called on the middleware's thread with each answer.
    explicit QXUSBReceiver(QXDataCallback callback) : m_dataCallback(callback) { }
    // Releases the middleware: once it returns no data callback runs or will run.
    ~QXUSBReceiver();
    QXUSBReceiver(const QXUSBReceiver&) = delete;
    QXUSBReceiver& operator=(const QXUSBReceiver&) = delete;

    // Initialises the middleware and lists its devices; false when a step fails or there is none.
    bool Init();
    // Opens the first listed device and starts its answers to the data callback.
    bool OpenAndStart();

    int Device() const { return m_device; }
    const std::vector<std::string>& DeviceNames() const { return m_deviceNames; }

private:
    int m_versionMajor = 0;
    int m_versionMinor = 0;
    int m_device = 0;
    std::vector<std::string> m_deviceNames;
    QXDataCallback m_dataCallback;
};

// The text of the device-list buffer: up to its first zero, or all of it when it has none (a list
// that fills the buffer has no terminating zero).
std::string DeviceListText(const char (&buffer)[QX_DEVICE_LIST_SIZE]);
// A copy of the text without blanks.
std::string RemoveBlanks(const std::string& text);
// Appends the ';'-separated names of text to names, in order; the piece after the last ';' too, even
// when it is empty.
void SplitDeviceList(const std::string& text, std::vector<std::string>& names);
