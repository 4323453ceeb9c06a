// A process of its own for TobrinDllTest: it loads Tobrin.dll from its folder, looks for the receiver,
// removes the receiver object and frees the library, round after round, as the program does at each
// answering run, and exits with the bytes per round that its heaps kept (kFailed when the library or
// one of its names is missing). The test program imports SetupAPI and HID itself, so the loads of the
// library never end theirs there; the program does not, and here, as there, the library's are the only
// ones.
//   tobrin_load_cycles ROUNDS

#include "cardreader/Tobrin.h"
#include "tests/support/ProcessMemory.h"

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kFailed = 0x7FFFFFFF;
// Rounds before the first measurement: what a first load takes for the process (the loader's tables,
// the C runtime's) stays.
const int kWarmRounds = 3;

std::wstring LibraryPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + L"Tobrin.dll";
}

template<typename Function> bool Resolve(HMODULE module, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

bool LoadUseAndFree(const std::wstring& path)
{
    const HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return false;
    PFN_CreateUsbHid createUsbHid = nullptr;
    PFN_FindDev findDev = nullptr;
    PFN_RemoveUsbHid removeUsbHid = nullptr;
    const bool bound = Resolve(module, "CreateUsbHid", createUsbHid) && Resolve(module, "FindDev", findDev) &&
        Resolve(module, "RemoveUsbHid", removeUsbHid);
    if (bound) {
        createUsbHid(nullptr, 1000, 0x0123, 0x1915);
        // No receiver is attached: the look goes through SetupAPI's device list and finds nothing.
        findDev();
        removeUsbHid();
    }
    FreeLibrary(module);
    return bound;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 0;
    if (rounds <= kWarmRounds + 2)
        return kFailed;
    const std::wstring path = LibraryPath();
    std::vector<double> heapBytes;
    for (int round = 0; round < rounds; ++round) {
        if (!LoadUseAndFree(path))
            return kFailed;
        if (round >= kWarmRounds)
            heapBytes.push_back(static_cast<double>(TestSupport::MeasureMemory().heapBytes));
    }
    const double perRound = TestSupport::FitSlope(heapBytes).perStep;
    return perRound <= 0 ? 0 : static_cast<int>(perRound + 0.5);
}
