/*
 * Builds keyboard and wheel INPUT records and sends batches through one atomic function pointer,
 * so the sink can be swapped while another thread is sending.
 */
#include "interaction/InputInjection.h"

#include <atomic>

namespace {

UINT SystemSendInput(UINT count, const INPUT* inputs)
{
    return ::SendInput(count, const_cast<INPUT*>(inputs), sizeof(INPUT));
}

std::atomic<InputSink> g_sink{SystemSendInput};

} // namespace

UINT SendInputBatch(UINT count, const INPUT* inputs)
{
    return g_sink.load()(count, inputs);
}

InputSink SetInputSink(InputSink sink)
{
    return g_sink.exchange(sink != nullptr ? sink : SystemSendInput);
}

INPUT KeyInput(WORD virtualKey, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT WheelInput(int delta)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_WHEEL;
    // The field is unsigned, so a negative delta travels as its two's complement: -120 becomes
    // 0xFFFFFF88.
    input.mi.mouseData = static_cast<DWORD>(delta);
    return input;
}
