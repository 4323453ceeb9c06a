/*
 * Damages a copy of the body in 1 to maxEdits steps, drawing the place and kind of edit afresh
 * each time, and stops early once a cut or erase has emptied it. maxEdits, maxErase and the number
 * of splices must not be 0, since each serves as a divisor.
 */
#include "tests/support/BodyMutation.h"

namespace TestSupport {

std::string MutateBody(const std::string& valid, const std::vector<std::string>& splices, int maxEdits, size_t maxErase,
                       std::mt19937& random)
{
    std::string body = valid;
    const int edits = 1 + static_cast<int>(random() % maxEdits);
    for (int e = 0; e < edits && !body.empty(); ++e) {
        const size_t at = random() % body.size();
        switch (random() % 4) {
        case 0:
            body.resize(at);
            break;
        case 1:
            body[at] = static_cast<char>(random() & 0xFF);
            break;
        case 2:
            body.insert(at, splices[random() % splices.size()]);
            break;
        default:
            body.erase(at, random() % maxErase);
            break;
        }
    }
    return body;
}

} // namespace TestSupport
