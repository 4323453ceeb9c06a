#pragma once

// The tile of one student in the answering and result popups: the student's picture in a circle, the
// name, optionally the answer text above the name, an answered-of-total counter for exercise groups and a
// pin while a written answer is marked. A click on a clickable tile posts UWM_STUDENT_TILE_CLICKED (0,
// the tile) to the overlay window, which passes it to its frame.

#include "datastore/DbRecords.h"
#include "interaction/LayeredWidget.h"

#include <windows.h>

#include <gdiplus.h>

#include <memory>
#include <string>

class CPin;
class CTilePicture;

class CStudentShow : public CLWidgetContainer {
public:
    // A tile whose student has no usable picture is laid out as if its picture were this wide.
    static const int kFallbackPictureWidth = 100;

    // `counterTotal`: the exercises of the group; 1 for a single exercise.
    CStudentShow(CLWidgetContainer* parent, int counterTotal);
    ~CStudentShow() override;

    void Draw(HDC target) override;
    bool OnSetCursor(int x, int y) override;
    bool OnLButtonUp(UINT flags, int x, int y) override;
    void OnSize(int x, int y, int w, int h) override;

    // The answer text, UTF-8.
    void SetText(const std::string& utf8);
    // Makes the pin once and places it at the tile's top right corner, scaled with the tile.
    void AddPin();
    void RemovePin();
    // The student's picture, or the overlay's default face when the student has none.
    std::shared_ptr<Gdiplus::Image> GetPicture() const;
    // The width the tile grid starts from: the picture's, or kFallbackPictureWidth when it has none.
    int PictureWidth() const;

    std::shared_ptr<StudentInfo> m_student;
    std::wstring m_text;
    int m_showText = 0;
    int m_showPicture = 1;
    Gdiplus::ARGB m_textColour = 0xFE000000;
    LOGFONTW m_font;
    int m_clickable = 1;
    CPin* m_pin = nullptr;
    int m_counterTotal;
    int m_counterValue = 1;

private:
    void PlacePin();

    // The picture part this tile drew last, kept while its picture and size stay.
    std::shared_ptr<const CTilePicture> m_picture;
};

// The size every tile of a grid of `count` tiles like `tile` gets in `area`: the picture's natural size
// when they all fit, else as many more columns as it takes, keeping the tile's aspect; never below 1 x 1.
SIZE ComputeTileSize(const RECT& area, const CStudentShow& tile, int count);
