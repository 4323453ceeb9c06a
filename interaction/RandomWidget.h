#pragma once

// The large display of the race and random-pick popups: the activity's label picture, an avatar frame
// and, once a student is drawn or wins, that student's picture in the frame's circle with the name in a
// band across its bottom. The owner sets the student, the mode, the idle frame picture and the font,
// then repaints.

#include "datastore/DbRecords.h"
#include "interaction/LayeredWidget.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>

class CRandomWidget : public CLayeredWidget {
public:
    explicit CRandomWidget(CLWidgetContainer* parent);

    void Draw(HDC target) override;

    // Label, gap and idle frame side by side, as high as the idle frame.
    SIZE NaturalSize() const;
    // The avatar circle's box inside the frame drawn at `frameLeft`.
    Gdiplus::Rect AvatarRect(int frameLeft, int frameWidth) const;

    std::shared_ptr<Gdiplus::Bitmap> m_raceLabel;
    std::shared_ptr<Gdiplus::Bitmap> m_randomLabel;
    std::shared_ptr<Gdiplus::Bitmap> m_studentFrame;
    // The race popup swaps in its blinking pictures here.
    std::shared_ptr<Gdiplus::Bitmap> m_idleFrame;
    // The base of the name font; null: the device context's font.
    const LOGFONTW* m_font;
    int m_nameBand = 110;
    int m_gap = 10;
    int m_raceMode = 1;
    int m_insets[4] = {52, 40, 45, 42};
    std::shared_ptr<StudentInfo> m_student;

private:
    const std::shared_ptr<Gdiplus::Bitmap>& Label() const { return m_raceMode ? m_raceLabel : m_randomLabel; }
    void DrawStudent(Gdiplus::Graphics& graphics, HDC target, const Gdiplus::Rect& avatar) const;
};
