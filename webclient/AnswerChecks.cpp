/*
 * Stateless helpers: a one-way character containment test and an in-place mark adjustment.
 */
#include "webclient/AnswerChecks.h"

#include <cctype>

bool ContainsAllChars(const std::string& reference, const std::string& candidate)
{
    for (const char c : candidate) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        if (reference.find(c) == std::string::npos)
            return false;
    }
    return true;
}

void NormalizeWendtCorrectness(AnswerInfo& answer)
{
    // Marks compare as text, so an empty one also sorts below "2" and is converted.
    if (answer.xtlx != "wendt" || answer.is_true.compare("2") >= 0)
        return;
    answer.is_true = UploadedIsTrueValue(answer.is_true);
}
