/*
 * Builds the zoom ladder and steps along it: with base 0.5 the levels run from 0.1 to 5.0, and
 * from 0.5 a step goes up to 0.75 or down to 0.35. Build must run before either step.
 */
#include "interaction/ImageState.h"

const float CImgScale::kFactors[kFactorCount] = {0.2f, 0.3f, 0.5f, 0.7f, 1.0f, 1.5f, 2.0f, 3.0f, 5.0f, 7.0f, 10.0f};

void CImgScale::Build(float base)
{
    m_levels.clear();
    for (float factor : kFactors)
        m_levels.push_back(base * factor);
}

float CImgScale::NextAbove(float scale) const
{
    for (float level : m_levels) {
        if (level > scale)
            return level;
    }
    return Largest();
}

float CImgScale::NextBelow(float scale) const
{
    for (auto level = m_levels.rbegin(); level != m_levels.rend(); ++level) {
        if (*level < scale)
            return *level;
    }
    return Smallest();
}
