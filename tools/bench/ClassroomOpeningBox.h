#pragma once

// The classroom benchmark's phase with an opening that shows a box: the teacher opens a resource whose open
// shows a box for 3 s (one the program cannot open, so the running exercise stays in front), and while the
// box is up every phone of the class answers the running exercise within one second. The classroom server
// answers against the window in front without waiting for the opening, so the answers' p99 should stay
// within 2x of the bare server answering the same phones.

#include "ClassroomBusyUi.h"
#include "LoadClient.h"

#include "tests/shell/ControllerFakes.h"

#include <windows.h>

#include <cstdint>

// One run of the phase against `port`: this thread, serving the controller through `serve`, opens
// `opened` (a resource the open-window stand-in `open` keeps no window of), whose open shows the box;
// meanwhile `phones` phones send `answer(i)` from `source(i)`. False when the phones did not end in time.
bool RunOpeningBoxRound(uint16_t port, CMainWnd& controller, ShellTest::OpenRecord& open, const CourseResPtr& opened,
                        int phones, const RequestMaker& answer, const AddressMaker& source, ServeWindow serve,
                        LoadSamples& answers);

// Prints the phase's figures against the bare server's. `goalMet` turns false when the p99 is above twice
// the bare one; `lost` turns true when a request of either went unanswered.
void ReportOpeningBox(const LoadSamples& ours, const LoadSamples& bare, int rounds, bool& goalMet, bool& lost);
