#pragma once

// The view of one picture in the image control (or of the one page all its pictures make): rotation,
// scale, scroll position and the zoom ladder the picture was given when it loaded.

#include <memory>
#include <vector>

// The zoom levels of one picture: its base scale times each factor of the ladder, ascending.
class CImgScale {
public:
    static const int kFactorCount = 11;
    static const float kFactors[kFactorCount];

    // Replaces the levels with base x each factor.
    void Build(float base);
    bool Empty() const { return m_levels.empty(); }
    float Smallest() const { return m_levels.front(); }
    float Largest() const { return m_levels.back(); }
    // The smallest level above `scale`, or the largest level when none is.
    float NextAbove(float scale) const;
    // The largest level below `scale`, or the smallest level when none is.
    float NextBelow(float scale) const;
    const std::vector<float>& Levels() const { return m_levels; }

private:
    std::vector<float> m_levels;
};

struct ImageState {
    // Degrees, a multiple of 90 kept within -270 .. 270 (the remainder keeps the sign of the sum).
    int angle = 0;
    float scale = 1.0f;
    int horzPos = 0;
    int vertPos = 0;
    std::shared_ptr<CImgScale> levels = std::make_shared<CImgScale>();
    int width = 0;
    int height = 0;

    ImageState() = default;
    ImageState(int w, int h) : width(w), height(h) { }

    // A quarter turn swaps the picture's width and height on the screen.
    bool Sideways() const { return (angle / 90) % 2 != 0; }
    int RotatedWidth() const { return Sideways() ? height : width; }
    int RotatedHeight() const { return Sideways() ? width : height; }
    void Rotate(int step) { angle = (angle + step) % 360; }
};
