/*
 * Gathers what an exercise frame's answering popup holds into one view; without a frame or that
 * popup the defaults come back, with a null source and `complete` false.
 */
#include "interaction/StoredAnswersView.h"

#include "interaction/AnswerStatePopup.h"
#include "interaction/PopupFrame.h"

StoredAnswersView ReadStoredAnswers(const CLayeredWidget& popup)
{
    StoredAnswersView view;
    PopupFrame* frame = ParentFrame(popup);
    view.source = frame ? frame->GetAnswerStatePopup() : nullptr;
    if (!view.source)
        return view;
    view.source->HasStoredAnswers();
    view.exercise = view.source->GetExercise();
    view.records = view.source->GetStoredAnswers();
    view.complete = frame->HasStoredAnswers();
    return view;
}
