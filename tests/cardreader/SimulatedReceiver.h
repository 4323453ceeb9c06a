#pragma once

// A radio-card receiver in memory, behind the same device I/O as the real one: it lists interfaces,
// plays scripted input reports (or time-outs and read errors) and records every output report.

#include "cardreader/HidIo.h"

#include <deque>
#include <set>
#include <string>
#include <vector>

struct SimulatedInterface {
    std::string path;
    USHORT vendorId = 0x1915;
    USHORT productId = 0x0123;
    bool opens = true; // can be opened with no access and its attributes read
    bool capsReadable = true;
    USHORT inputLength = 32;
    USHORT outputLength = 9;
    bool readChannelOpens = true;
    bool writeChannelOpens = true;
};

struct SimulatedRead {
    HidIoStatus status;
    std::vector<BYTE> report; // delivered when status is Done
};

class CSimulatedReceiver : public CHidIo {
public:
    void Plug(const SimulatedInterface& device) { m_present.push_back(device); }
    void UnplugAll() { m_present.clear(); }

    // Reads are answered in this order; with nothing queued a read times out.
    void QueueReport(std::vector<BYTE> report) { m_reads.push_back({HidIoStatus::Done, std::move(report)}); }
    void QueueRead(HidIoStatus status) { m_reads.push_back({status, {}}); }
    size_t QueuedReads() const { return m_reads.size(); }

    // Writes take everything unless told otherwise: a write that fails, or one that takes fewer bytes.
    void FailWrites(bool fail) { m_failWrites = fail; }
    void AcceptAtMost(DWORD bytes) { m_acceptAtMost = bytes; }

    // What the library did.
    std::vector<std::vector<BYTE>> m_outputReports;
    std::vector<DWORD> m_readLengths;
    std::vector<DWORD> m_readTimeouts;
    std::vector<std::string> m_openedChannels; // paths whose read and write channels were opened
    int m_liveInterfaces = 0;
    std::set<HDEVNOTIFY> m_liveNotifications;
    std::vector<HWND> m_notifiedWindows;

    std::vector<std::string> PresentInterfaces() override;
    std::unique_ptr<CHidInterface> OpenInterface(const std::string& path) override;
    HDEVNOTIFY RegisterNotification(HWND window) override;
    void UnregisterNotification(HDEVNOTIFY notification) override;

private:
    friend class CSimulatedInterface;

    HidIoResult Read(BYTE* buffer, DWORD length, DWORD timeoutMs);
    HidIoResult Write(const BYTE* buffer, DWORD length);

    std::vector<SimulatedInterface> m_present;
    std::deque<SimulatedRead> m_reads;
    bool m_failWrites = false;
    DWORD m_acceptAtMost = MAXDWORD;
    UINT_PTR m_nextNotification = 0x100;
};
