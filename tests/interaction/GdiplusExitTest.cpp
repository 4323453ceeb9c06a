#include "WidgetTestSupport.h"

#include "interaction/CoursePopups.h"
#include "interaction/ImgButton.h"
#include "interaction/InteractSkinImages.h"
#include "interaction/PopupDlg.h"
#include "interaction/WidgetResources.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A program that built an overlay and keeps a lesson's popup (with its pictures) in the process-wide
// store until exit: the static objects go in whatever order, and GDI+ must outlive every picture.
void BuildOverlayAndExit()
{
    {
        // No GDI+ of the test program's own: the overlay's objects are all there is.
        std::unique_ptr<CInteractWnd> wnd(new CInteractWnd(nullptr, CInteractWnd::kDocument, nullptr));
        wnd->Create(nullptr);
        wnd->Redraw();
        std::shared_ptr<CPopupDlg> popup(new CPopupDlg(nullptr));
        auto* pin = new CPin(popup.get());
        pin->SetRect(0, 0, 10, 10);
        StoreCoursePopup("exit-lesson", CoursePopupKind::kRace, popup);
        GetWidgetBrush();
    }
    std::exit(0);
}

TEST(GdiplusExitDeathTest, AProgramThatBuiltAnOverlayExitsWithZero)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(BuildOverlayAndExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
