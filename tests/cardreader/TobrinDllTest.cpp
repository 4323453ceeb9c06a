// The built Tobrin.dll as the program meets it: its export table on the file, binding by name, and the
// real SetupAPI/HID backend on a machine without the receiver.

#include "cardreader/Tobrin.h"
#include "cardreader/UsbHidDevice.h"
#include "cardreader/Win32HidIo.h"
#include "tests/support/ProcessMemory.h"

#include <gtest/gtest.h>

#include <winternl.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Tobrin.dll is built into the folder of the test programs, as it sits beside the program.
std::wstring LibraryPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + L"Tobrin.dll";
}

// Kernel handles this process holds, from the system's handle list (Wine answers GetProcessHandleCount
// with 0). -1 when the list cannot be read.
int OwnHandleCount()
{
    struct HandleEntry {
        ULONG processId;
        BYTE objectType;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    struct HandleList {
        ULONG count;
        HandleEntry entries[1];
    };
    using QueryFn = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
    const ULONG kSystemHandleInformation = 16;
    const NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004L);

    auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (!query)
        return -1;
    std::vector<BYTE> buffer(1 << 20);
    NTSTATUS status;
    ULONG needed = 0;
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed)) ==
               kInfoLengthMismatch &&
           buffer.size() < (64u << 20))
        buffer.resize(buffer.size() * 2);
    if (status != 0)
        return -1;

    const auto* list = reinterpret_cast<const HandleList*>(buffer.data());
    int count = 0;
    for (ULONG i = 0; i < list->count; ++i) {
        if (list->entries[i].processId == GetCurrentProcessId())
            ++count;
    }
    return count;
}

struct ExportTable {
    std::string dllName;
    DWORD functionCount = 0;
    std::map<std::string, DWORD> ordinals; // name -> ordinal
};

// Reads the export directory straight from the file's bytes, through the section table.
class PeFile {
public:
    explicit PeFile(const std::wstring& path)
    {
        std::ifstream file(path.c_str(), std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    bool ReadExports(ExportTable& table) const
    {
        IMAGE_DOS_HEADER dos;
        if (!Read(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE)
            return false;
        const size_t nt = static_cast<size_t>(dos.e_lfanew);
        DWORD signature = 0;
        IMAGE_FILE_HEADER header;
        WORD magic = 0;
        if (!Read(nt, signature) || signature != IMAGE_NT_SIGNATURE || !Read(nt + 4, header) ||
            !Read(nt + 4 + sizeof(header), magic))
            return false;

        const size_t optional = nt + 4 + sizeof(header);
        IMAGE_DATA_DIRECTORY directory;
        if (magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
            IMAGE_OPTIONAL_HEADER32 opt;
            if (!Read(optional, opt))
                return false;
            directory = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        } else if (magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
            IMAGE_OPTIONAL_HEADER64 opt;
            if (!Read(optional, opt))
                return false;
            directory = opt.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
        } else
            return false;

        const size_t sectionTable = optional + header.SizeOfOptionalHeader;
        for (WORD i = 0; i < header.NumberOfSections; ++i) {
            IMAGE_SECTION_HEADER section;
            if (!Read(sectionTable + i * sizeof(section), section))
                return false;
            m_sections.push_back(section);
        }

        IMAGE_EXPORT_DIRECTORY exports;
        if (directory.VirtualAddress == 0 || !ReadRva(directory.VirtualAddress, exports))
            return false;
        table.dllName = StringAt(exports.Name);
        table.functionCount = exports.NumberOfFunctions;
        for (DWORD i = 0; i < exports.NumberOfNames; ++i) {
            DWORD nameRva = 0;
            WORD index = 0;
            if (!ReadRva(exports.AddressOfNames + i * 4, nameRva) ||
                !ReadRva(exports.AddressOfNameOrdinals + i * 2, index))
                return false;
            table.ordinals[StringAt(nameRva)] = exports.Base + index;
        }
        return true;
    }

private:
    template<typename T> bool Read(size_t offset, T& value) const
    {
        if (offset + sizeof(T) > m_bytes.size())
            return false;
        std::memcpy(&value, m_bytes.data() + offset, sizeof(T));
        return true;
    }

    size_t FileOffset(DWORD rva) const
    {
        for (const IMAGE_SECTION_HEADER& s : m_sections) {
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData)
                return rva - s.VirtualAddress + s.PointerToRawData;
        }
        return m_bytes.size();
    }

    template<typename T> bool ReadRva(DWORD rva, T& value) const { return Read(FileOffset(rva), value); }

    std::string StringAt(DWORD rva) const
    {
        std::string text;
        for (size_t at = FileOffset(rva); at < m_bytes.size() && m_bytes[at]; ++at)
            text += m_bytes[at];
        return text;
    }

    std::vector<char> m_bytes;
    mutable std::vector<IMAGE_SECTION_HEADER> m_sections;
};

TEST(TobrinDllTest, ExportsTheSevenFunctionsWithTheirOrdinals)
{
    ExportTable table;
    ASSERT_TRUE(PeFile(LibraryPath()).ReadExports(table));
    const std::map<std::string, DWORD> expected = {
        {"CreateUsbHid", 1}, {"FindDev", 2},    {"ReadCardKey", 3},   {"ReadCardVol", 4},
        {"RemoveUsbHid", 5}, {"SetRunMode", 6}, {"SetUpdateMode", 7},
    };
    EXPECT_EQ(table.ordinals, expected);
    EXPECT_EQ(table.functionCount, 7u);
    EXPECT_STRCASEEQ(table.dllName.c_str(), "Tobrin.dll");
}

// The library bound by name the way the program binds it.
class BoundLibrary {
public:
    BoundLibrary() : m_module(LoadLibraryW(LibraryPath().c_str()))
    {
        if (!m_module)
            return;
        createUsbHid = Bind<PFN_CreateUsbHid>("CreateUsbHid");
        removeUsbHid = Bind<PFN_RemoveUsbHid>("RemoveUsbHid");
        findDev = Bind<PFN_FindDev>("FindDev");
        setRunMode = Bind<PFN_SetRunMode>("SetRunMode");
        setUpdateMode = Bind<PFN_SetUpdateMode>("SetUpdateMode");
        readCardKey = Bind<PFN_ReadCardKey>("ReadCardKey");
        readCardVol = Bind<PFN_ReadCardVol>("ReadCardVol");
    }
    ~BoundLibrary()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    BoundLibrary(const BoundLibrary&) = delete;
    BoundLibrary& operator=(const BoundLibrary&) = delete;

    bool AllBound() const
    {
        return createUsbHid && removeUsbHid && findDev && setRunMode && setUpdateMode && readCardKey && readCardVol;
    }
    HMODULE Module() const { return m_module; }

    PFN_CreateUsbHid createUsbHid = nullptr;
    PFN_RemoveUsbHid removeUsbHid = nullptr;
    PFN_FindDev findDev = nullptr;
    PFN_SetRunMode setRunMode = nullptr;
    PFN_SetUpdateMode setUpdateMode = nullptr;
    PFN_ReadCardKey readCardKey = nullptr;
    PFN_ReadCardVol readCardVol = nullptr;

private:
    template<typename F> F Bind(const char* name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

    HMODULE m_module;
};

TEST(TobrinDllTest, ProgramBindsEveryFunctionByName)
{
    BoundLibrary library;
    ASSERT_NE(library.Module(), nullptr) << "GetLastError " << GetLastError();
    ASSERT_TRUE(library.AllBound());
    // Name and ordinal lead to the same function.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library.Module(), MAKEINTRESOURCEA(3))),
              reinterpret_cast<void*>(library.readCardKey));
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(library.Module(), MAKEINTRESOURCEA(6))),
              reinterpret_cast<void*>(library.setRunMode));
}

// What the program does with the library on a machine without the receiver.
// The read time-out each object is made with: a read that waited it out would take this long.
const DWORD kReadTimeoutMs = 1000;

void OpenAndGiveUp(const BoundLibrary& library)
{
    void* device = library.createUsbHid(nullptr, kReadTimeoutMs, 0x0123, 0x1915);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(library.createUsbHid(nullptr, 50, 0x0001, 0x0002), device);
    EXPECT_EQ(library.findDev(), 0);
    EXPECT_EQ(library.setRunMode(1), 0);
    EXPECT_EQ(library.setUpdateMode(), 0);
    int card = 77, key = 88;
    float volts = 9.5f;
    EXPECT_EQ(library.readCardKey(&card, &key), 0);
    EXPECT_EQ(library.readCardVol(&card, &volts), 0);
    EXPECT_EQ(card, 77);
    EXPECT_EQ(key, 88);
    EXPECT_EQ(volts, 9.5f);
    library.removeUsbHid();
}

TEST(TobrinDllTest, WithoutReceiverEveryCallFailsQuietlyAndRepeatedlyWithoutLeaks)
{
    BoundLibrary library;
    ASSERT_TRUE(library.AllBound());

    // Calls before any object and after its removal.
    EXPECT_EQ(library.findDev(), 0);
    library.removeUsbHid();
    int card = 1, key = 2;
    EXPECT_EQ(library.readCardKey(&card, &key), 0);

    // The first round loads what SetupAPI keeps for the process, and its trace what GoogleTest keeps for
    // the traces of a thread (a handle, made at the first trace the process has); later rounds must not add
    // to it.
    {
        SCOPED_TRACE("first round");
        OpenAndGiveUp(library);
    }
    const int handlesBefore = OwnHandleCount();
    ASSERT_GT(handlesBefore, 0);
    const int rounds = 100;
    const ULONGLONG start = GetTickCount64();
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        OpenAndGiveUp(library);
        if (HasFatalFailure())
            return;
    }
    const ULONGLONG elapsed = GetTickCount64() - start;
    EXPECT_LE(OwnHandleCount(), handlesBefore);
    // With no receiver attached a read returns at once instead of waiting out its time-out: the rounds'
    // two reads each would take twice this with every read waiting, however quick the rest.
    EXPECT_LT(elapsed, static_cast<ULONGLONG>(rounds) * kReadTimeoutMs) << "the reads waited out their time-out";

    EXPECT_EQ(library.setRunMode(1), 0);
    EXPECT_EQ(library.readCardVol(&card, nullptr), 0);
}

// The program loads the library at each answering run and frees it at the next: a school day loads it
// hundreds of times, and each load must give back at its unload what it took.
TEST(TobrinDllTest, EachLoadGivesBackAtItsUnloadWhatItTook)
{
    const int warmRounds = 3;
    const int rounds = 100;
    std::vector<double> heapBytes;
    for (int round = 0; round < rounds; ++round) {
        {
            SCOPED_TRACE(round);
            BoundLibrary library;
            ASSERT_TRUE(library.AllBound());
            OpenAndGiveUp(library);
        }
        if (round >= warmRounds)
            heapBytes.push_back(static_cast<double>(TestSupport::MeasureMemory().heapBytes));
    }
    const TestSupport::Slope slope = TestSupport::FitSlope(heapBytes);
    // A load used to keep some 73 KB; the loader's own bookkeeping moves the heaps by a few bytes.
    EXPECT_LT(slope.perStep, 256.0) << "bytes kept per load (se " << slope.standardError << "), from "
                                    << heapBytes.front() << " to " << heapBytes.back();
}

// The program imports neither SetupAPI nor HID: each load of the library loads them, and its unload
// unloads them. Under Wine SetupAPI's first look through the devices after each of its loads takes
// 2 KB that its unload does not give back; a process of its own shows what the program keeps.
TEST(TobrinDllTest, AProcessThatLoadsTheLibraryForEachUseKeepsNothingPerLoad)
{
    std::wstring program = LibraryPath();
    program.replace(program.find_last_of(L"\\/") + 1, std::wstring::npos, L"tobrin_load_cycles.exe");
    std::wstring commandLine = L"\"" + program + L"\" 60";
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process))
        << GetLastError();
    CloseHandle(process.hThread);
    // Ends a hang only: sixty rounds take seconds.
    const DWORD waited = WaitForSingleObject(process.hProcess, 300000);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    DWORD bytesPerLoad = 0;
    GetExitCodeProcess(process.hProcess, &bytesPerLoad);
    CloseHandle(process.hProcess);
    ASSERT_EQ(waited, WAIT_OBJECT_0) << "the rounds did not end";
    ASSERT_NE(bytesPerLoad, 0x7FFFFFFFu) << "the library or one of its names is missing";
    // A load used to keep 2 KB; the loader's own bookkeeping moves the heaps by a few bytes.
    EXPECT_LT(bytesPerLoad, 256u) << "bytes kept per load";
}

TEST(TobrinDllTest, RealBackendListsInterfacesWithoutTheReceiver)
{
    CWin32HidIo io;
    const std::vector<std::string> paths = io.PresentInterfaces();
    for (const std::string& path : paths) {
        // Whatever HID devices the machine has, their interfaces open or are skipped without harm.
        io.OpenInterface(path);
    }
    CUsbHidDevice device(io, nullptr, 0x0123, 0x1915);
    EXPECT_FALSE(device.FindDevice());
    EXPECT_TRUE(device.DevicePath().empty());
    EXPECT_EQ(io.OpenInterface("\\\\?\\hid#vid_1915&pid_0123#no-such-device"), nullptr);
}

TEST(TobrinDllTest, RealBackendRegistersForDeviceChanges)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CWin32HidIo io;
    HDEVNOTIFY notification = io.RegisterNotification(window);
    EXPECT_NE(notification, nullptr) << "GetLastError " << GetLastError();
    if (notification)
        io.UnregisterNotification(notification);
    DestroyWindow(window);
}

} // namespace
