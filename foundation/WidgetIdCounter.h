#pragma once

// Ids of the overlay's windowless widgets and of their window timers, one process-wide sequence that the
// workspace's buttons share. Command ids (2000 + the index of an overlay image) are written over the
// automatic id by whoever creates such a widget, so the automatic sequence never hands those values out:
// a widget or timer can then never be taken for a tool-bar command.

namespace Utils {

class WidgetIdCounter {
public:
    // The command range that automatic ids skip.
    static const int kFirstCommandId = 2000;
    static const int kLastCommandId = 2051;

    // The next id: 1001 first, then one more each call, never within the command range. Any thread.
    static int Next();
};

} // namespace Utils
