#pragma once

// CLessonSlot: a plain child panel of a fixed size that holds a lesson-window panel's place (week bar,
// buttons panel, course list, office panel, resource splitter) until that panel is made there. The
// lesson window lays out every slot through the CPanel sizes, so a panel that takes a slot's place
// reports its own size the same way.

#include "skin/Panel.h"

class CLessonSlot : public SkinLib::CPanel {
public:
    static constexpr UINT kTemplate = 136;

    CLessonSlot(int width, int height) : SkinLib::CPanel(kTemplate), m_width(width), m_height(height) { }

    int GetHeight() override { return m_height; }
    int GetWidth() override { return m_width; }
    SIZE* GetSize(SIZE* out) override
    {
        *out = {m_width, m_height};
        return out;
    }

private:
    int m_width;
    int m_height;
};
