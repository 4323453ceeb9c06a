#include "interaction/XtHtmlView.h"

#include "datastore/CacheUrls.h"
#include "foundation/DrawingHelpers.h"
#include "interaction/AnswerChartPopup.h"
#include "interaction/InteractWnd.h"
#include "interaction/OverlaidWindow.h"
#include "interaction/ResWndOwner.h"
#include "interaction/WdtXsdaDlg.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>

namespace {

const size_t kStyleValueChars = 20;
const wchar_t kDefaultFontUnit[] = L"pt";

// The decimal number at the start of the text; false when it does not start with one.
bool LeadingNumber(const wchar_t* text, long& number)
{
    wchar_t* end = nullptr;
    number = std::wcstol(text, &end, 10);
    return end != text;
}

} // namespace

bool SelCallback::on_element(HELEMENT element)
{
    m_elements.emplace_back(element);
    return m_collectAll == 0;
}

void CXtHtmlView::Zoom(double factor)
{
    m_zoomScale *= factor;
    m_zoomStep = factor;
    ApplyZoom();
}

void CXtHtmlView::ApplyZoom()
{
    htmlayout::dom::element root = htmlayout::dom::element::root_element(GetHwnd());
    if (!root.is_valid())
        return;
    SelCallback bodies(0);
    root.select_elements(&bodies, "body");
    if (bodies.Elements().empty())
        return;
    htmlayout::dom::element body = bodies.Elements().front();
    const wchar_t* fontSize = body.get_style_attribute("font-size");
    if (!fontSize)
        return;
    // The size keeps the unit it was declared in ("24px" becomes "27.60px", not 27.60 points, which
    // would jump a third larger than asked); a bare number is read as points.
    wchar_t* unit = nullptr;
    const double number = std::wcstod(fontSize, &unit);
    std::wstring unitText = unit ? unit : L"";
    unitText.erase(0, unitText.find_first_not_of(L' '));
    if (unitText.empty())
        unitText = kDefaultFontUnit;
    wchar_t size[kStyleValueChars];
    std::swprintf(size, kStyleValueChars, L"%.2f%ls", number * m_zoomStep, unitText.c_str());
    body.set_style_attribute("font-size", size);
    ScalePictures(root);
}

void CXtHtmlView::ScalePictures(HELEMENT root)
{
    SelCallback pictures(1);
    htmlayout::dom::element(root).select_elements(&pictures, "div img");
    for (htmlayout::dom::element picture : pictures.Elements()) {
        const wchar_t* source = picture.get_attribute("src");
        if (!source)
            continue;
        const std::wstring path = FileUrlToPath(std::wstring(source));
        std::unique_ptr<Gdiplus::Bitmap> bitmap(Utils::LoadBitmapFromMemory(path.c_str()));
        if (!bitmap)
            continue;
        wchar_t width[kStyleValueChars];
        std::swprintf(width, kStyleValueChars, L"%dpx", static_cast<int>(bitmap->GetWidth() * m_zoomScale));
        picture.set_style_attribute("width", width);
    }
}

BOOL CXtHtmlView::OnButtonClick(HELEMENT element, HL_BEHAVIOR_EVENT_PARAMS&)
{
    LPCWSTR value = nullptr;
    if (HTMLayoutGetAttributeByName(element, "name", &value) != HL_DOM_OK || !value)
        return FALSE;
    const std::wstring name = value;
    long number = 0;
    if (name.find(L"title") != std::wstring::npos || name.find(L"rate") != std::wstring::npos) {
        if (!LeadingNumber(name.c_str(), number) || number < 1)
            return FALSE;
        OpenGroupEntry(static_cast<int>(number), name.find(L"title") == std::wstring::npos);
        return TRUE;
    }
    if (name.find(L"ret-button") != std::wstring::npos) {
        auto* window = dynamic_cast<OverlaidWindow*>(CWnd::GetCWndPtr(GetParent()));
        if (window && window->GetOwner())
            window->GetOwner()->ActivateXtGroupWnd();
        return TRUE;
    }
    return FALSE;
}

int CXtHtmlView::OpenGroupEntry(int n, bool showStatistics)
{
    auto* group = dynamic_cast<OverlaidWindow*>(CWnd::GetCWndPtr(GetParent()));
    const XtGrpParserPtr parser = group ? group->GetGroupParser() : nullptr;
    if (!parser || n < 1)
        return 0;
    const auto& entries = parser->GetEntries();
    if (static_cast<size_t>(n) > entries.size() || !entries[n - 1] || !entries[n - 1]->res)
        return 0;
    ResWndOwner* owner = group->GetOwner();
    if (!owner)
        return 0;
    const CourseResPtr res = entries[n - 1]->res;
    // The window may be closed by this very call (the list's window limit); nothing of it is used after.
    owner->Open(res);
    // The row asked for the exercise's results or for the exercise alone: an open question's students'
    // answers, any other exercise's chart, change only when they show otherwise.
    const std::shared_ptr<CInteractWnd> overlay = owner->GetCurrentOverlay();
    if (!overlay)
        return 1;
    if (res->isOpenQuestion) {
        const CWdtXsdaDlg* answers = overlay->GetStudentAnswersPopup();
        if (answers && (answers->m_visible != 0) != showStatistics)
            overlay->ShowStudentAnswers(1);
    } else {
        const CAnswerChartPopup* chart = overlay->GetAnswerChartPopup();
        if (chart && (chart->m_visible != 0) != showStatistics)
            overlay->ToggleAnswerChart();
    }
    return 1;
}
