/*
 * Scales a pixel position on the primary screen to absolute mouse units, fills in a press and a
 * release there, and passes both on in one call.
 */
#include "interaction/MouseClick.h"

#include "interaction/InputInjection.h"

namespace {

// Absolute coordinates run from 0 to 65535 over the primary screen.
LONG Normalise(int value, int screenSize)
{
    if (screenSize <= 1)
        return 0;
    // Adding half the divisor rounds to the nearest unit: pixel 960 of 1920 gives (62913600 + 959)
    // / 1919 = 32785. The product is widened first, as it overflows an int from pixel 32769 on.
    return static_cast<LONG>((static_cast<long long>(value) * 65535 + (screenSize - 1) / 2) / (screenSize - 1));
}

} // namespace

void MouseClickAt(int x, int y)
{
    const bool swapped = ::GetSystemMetrics(SM_SWAPBUTTON) != 0;
    const DWORD position = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    INPUT inputs[2] = {};
    for (INPUT& input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = Normalise(x, ::GetSystemMetrics(SM_CXSCREEN));
        input.mi.dy = Normalise(y, ::GetSystemMetrics(SM_CYSCREEN));
    }
    inputs[0].mi.dwFlags = position | (swapped ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN);
    inputs[0].mi.time = ::GetTickCount();
    inputs[1].mi.dwFlags = position | (swapped ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP);
    inputs[1].mi.time = inputs[0].mi.time + 10;
    SendInputBatch(2, inputs);
}
