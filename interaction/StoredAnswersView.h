#pragma once

// What the statistics, result and chart popups of an exercise frame read: the frame's answering popup
// loads the class's answer records of the exercise once per run (one record per student, answered or
// not). The popups rebuild their content at every showing until the store holds answers of the class
// for the exercise; from then on their first content stays.

#include "datastore/DbRecords.h"

class CAnswerStatePopup;
class CLayeredWidget;

struct StoredAnswersView {
    // The frame's answering popup; null outside an exercise frame.
    CAnswerStatePopup* source = nullptr;
    XTInfo exercise;
    AnswerList records;
    // The store holds answers: the content need not be built again.
    bool complete = false;
};

// The view of the exercise frame that `popup` is a child of; empty outside one.
StoredAnswersView ReadStoredAnswers(const CLayeredWidget& popup);
