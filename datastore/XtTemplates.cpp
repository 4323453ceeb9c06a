/*
 * Cuts two HTML templates into the pieces from which exercise and group pages are joined, and
 * supplies the font, the true/false line and the return button's address and size. The pieces live
 * in one process-wide state behind a lock: LoadXtHtmlTemplates fills it, and GetXtPagePieces hands
 * out copies. Loading has to come first, as the getter doesn't load and would return empty pieces.
 * The button size is kept apart in atomics, which are read without the lock.
 */
#include "datastore/XtTemplates.h"

#include "datastore/CacheUrls.h"
#include "datastore/HtmlResources.h"
#include "foundation/AppInfo.h"
#include "foundation/DrawingHelpers.h"
#include "foundation/StringUtils.h"
#include "foundation/SystemFonts.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

// Parsers are built on the UI thread and on the classroom server thread, either of which may cut first.
struct TemplateState {
    std::mutex lock;
    // Set only when both templates were cut completely; until then each load call tries again.
    bool done = false;
    XtPagePieces pieces;
};

TemplateState& Templates()
{
    // A local static is created on first use, and the language makes that creation thread-safe.
    static TemplateState state;
    return state;
}

// -1 means not measured yet, which is what makes a parser start the measuring.
std::atomic<int> g_buttonWidth{-1};
std::atomic<int> g_buttonHeight{-1};

// Cuts `text` at `markers` in order, each searched from the previous one onward. Each piece runs from
// the start of one marker (the template's start for the first) to the start of the next; `pieces` gets
// one entry per marker found. Returns the position where the last marker found begins.
size_t CutAtMarkers(const std::string& text, const char* const* markers, size_t count, std::string* pieces[],
                    size_t& found)
{
    size_t from = 0;
    found = 0;
    for (size_t i = 0; i < count; ++i) {
        // The search begins at the start of the previous marker, so neighbouring markers must
        // differ or the same one would be found again. For "A[x]B[y]" with the markers "[x]" and
        // "[y]" the pieces are "A" and "[x]B", and the result is the position of "[y]".
        const size_t at = text.find(markers[i], from);
        if (at == std::string::npos)
            break;
        *pieces[i] = text.substr(from, at - from);
        from = at;
        ++found;
    }
    return from;
}

bool CutExercisePage(XtPagePieces& pieces)
{
    std::string text;
    if (!LoadHtmlTemplate(kExercisePageTemplateId, text))
        return false;
    static const char* const kMarkers[] = {"<!-- button-style-start -->", "<!-- button-style-end -->",
                                           "<!-- button-define-start -->", "<!-- button-define-end -->"};
    std::string* targets[] = {&pieces.head, &pieces.buttonStyle, &pieces.bodyStart, &pieces.button};
    size_t found = 0;
    const size_t last = CutAtMarkers(text, kMarkers, 4, targets, found);
    if (found < 4)
        return false;
    // The last marker is skipped here, unlike the others, which stay at the front of their pieces.
    // It has 26 characters, so if it starts at 500 the tail begins at 526.
    pieces.tail = text.substr(last + std::char_traits<char>::length(kMarkers[3]));
    return true;
}

bool CutGroupResultPage(XtPagePieces& pieces)
{
    std::string text;
    if (!LoadHtmlTemplate(kGroupResultTemplateId, text))
        return false;
    static const char* const kMarkers[] = {"<!-- xttitle-start -->", "<!-- wdttitle-start -->", "<!-- xttitle-end -->"};
    std::string* targets[] = {&pieces.resultHead, &pieces.rateRow, &pieces.openRow};
    size_t found = 0;
    // The returned position isn't needed: what follows the last marker is dropped, and the result
    // page ends with the exercise template's tail.
    CutAtMarkers(text, kMarkers, 3, targets, found);
    return found == 3;
}

} // namespace

bool LoadXtHtmlTemplates()
{
    TemplateState& state = Templates();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.done) {
        // Kept in a variable so that a failure here doesn't stop the second template from being
        // cut in the same call.
        const bool exercisePage = CutExercisePage(state.pieces);
        state.done = CutGroupResultPage(state.pieces) && exercisePage;
    }
    return state.done;
}

// Returns a copy, so callers can format the pieces after the lock is released, even if another
// thread is loading.
XtPagePieces GetXtPagePieces()
{
    TemplateState& state = Templates();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.pieces;
}

std::string GetXtPageFont()
{
    // Read once, so a later change of the system's caption font doesn't show in pages until the
    // process restarts.
    static const std::string font = Utils::WideToUtf8(Utils::SystemFonts::Instance()->Caption().lfFaceName);
    return font;
}

const std::string& GetTrueFalseLine()
{
    static const std::string line =
        "<br/>A&nbsp;&nbsp;对&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;B&nbsp;&nbsp;错";
    return line;
}

std::string GetReturnButtonUrl()
{
    static const std::string url =
        Utils::WideToUtf8(BuildFileUrl(Utils::GetAppFolder() + L"Skins\\Interactive\\返回习题组.png", L"file:///"));
    return url;
}

// Reads the image file to learn its size. If it can't be loaded, both values stay as they were and
// a later call can try again.
void MeasureReturnButton()
{
    const std::wstring path = Utils::GetAppFolder() + L"Skins\\Interactive\\返回习题组.png";
    std::unique_ptr<Gdiplus::Bitmap> image(Utils::LoadBitmapFile(path.c_str()));
    if (!image)
        return;
    g_buttonWidth = static_cast<int>(image->GetWidth());
    g_buttonHeight = static_cast<int>(image->GetHeight());
}

int GetReturnButtonWidth()
{
    return g_buttonWidth.load();
}

int GetReturnButtonHeight()
{
    return g_buttonHeight.load();
}
