#pragma once

// The slide-show watcher: after a presentation's show was started by key, a thread of its own looks for
// the show's full-screen window, keeps it in the record and holds it in the foreground for a while.

#include <windows.h>

struct EmbeddedViewer;

// Thread body: searches up to 500 times 10 ms, sets the watcher-done flag, then brings a found window to
// the foreground up to 50 times every 100 ms. Both loops end as soon as the record's stop flag is set.
unsigned __stdcall SlideShowWatcher(void* record);

// Stops a watcher left from an earlier show and starts a new one on the record.
bool StartSlideShowWatcher(EmbeddedViewer& record);
// Sets the stop flag and joins the watcher, waiting at most `timeoutMs`. False when it did not end in
// time: the thread handle stays in the record and the record must not be freed.
bool StopSlideShowWatcher(EmbeddedViewer& record, DWORD timeoutMs);

// Ends a presentation's show: stops and joins the watcher, then closes the show window it found.
// False when the watcher did not stop in time (nothing else is done then).
bool EndSlideShow(EmbeddedViewer& record);

// The first visible top-level window without WS_EX_TOOLWINDOW whose title begins with the show prefix.
HWND FindSlideShowWindow();
