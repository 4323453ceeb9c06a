#pragma once

// Every keystroke, wheel turn and click the program synthesises leaves through SendInputBatch, so that
// one place decides where input goes: the system's SendInput, or an observer installed by a test.

#include <windows.h>

// Receives one batch of inputs as SendInput would and returns the number of inputs it took.
using InputSink = UINT (*)(UINT count, const INPUT* inputs);

// Sends the batch through the current sink (SendInput unless one was installed).
UINT SendInputBatch(UINT count, const INPUT* inputs);

// Installs `sink` (null restores SendInput) and returns the previous one.
InputSink SetInputSink(InputSink sink);

// One keyboard input for the virtual key, down or up.
INPUT KeyInput(WORD virtualKey, bool up);
// One mouse-wheel input of `delta` units.
INPUT WheelInput(int delta);
