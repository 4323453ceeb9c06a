/*
 * Shows photos in the projection popup over an overlay and checks its title, zoom, rotation and
 * effect on the tool-bar buttons. ListedProjection supplies the photo list in place of the
 * controller and goes into the process-wide store, and ID_BTN_PROJECTION makes the frame show the
 * stored popup. Messages sent to the overlay then page, zoom, turn or hide it. The popup outlives
 * a hide, so a later showing meets the same object and view.
 */
#include "ImgTestPictures.h"
#include "WidgetTestSupport.h"

#include "interaction/CoursePopups.h"
#include "interaction/ImgButton.h"
#include "interaction/ImgProjectDlg.h"
#include "interaction/LayeredImgCtrl.h"
#include "shell/AppMessages.h"
#include "tests/support/BadPictures.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The projection popup with the controller's list replaced by the test's.
class ListedProjection : public CImgProjectDlg {
public:
    ListedProjection() : CImgProjectDlg(nullptr) { }

    std::vector<std::wstring> m_photos;
    bool m_new = false;

protected:
    std::vector<std::wstring> TakeProjectionList(bool& newPictures) override
    {
        newPictures = m_new;
        // The flag is handed out once and then cleared, so a second showing without fresh photos
        // reports nothing new; the list itself stays.
        m_new = false;
        return m_photos;
    }
};

class ImgProjectDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_wnd = WidgetTest::MakeOverlay();
        for (int i = 0; i < 3; ++i) {
            m_photos.push_back(m_folder.File(L"photo" + std::to_wstring(i) + L".bmp"));
            // Sky over a lawn, so that a screenshot shows where the picture ends.
            ASSERT_TRUE(WidgetTest::WriteBmp(m_photos.back(), 200 + 100 * i, 100, [](int, int y) {
                // y stays below 60 in the sky, so the lowest byte reaches at most 0x99 + 59 = 212
                // and no colour channel carries into the next.
                return y < 60 ? 0x336699u + static_cast<uint32_t>(y) * 0x010101u : 0x3A9121u;
            }));
        }
    }

    // The store is process-wide: without this a popup would carry over into the next test, and one
    // test requires the store to be empty at its start.
    void TearDown() override { SetProjectionPopup(nullptr, 0); }

    CLayeredFrame* Frame() const { return m_wnd->GetFrame(); }
    std::shared_ptr<ListedProjection> UseListedProjection()
    {
        auto popup = std::make_shared<ListedProjection>();
        SetProjectionPopup(popup, popup->m_id);
        return popup;
    }
    bool InFrame(const CLayeredWidget* popup, const CInteractWnd& wnd) const
    {
        return CLayeredWidget::HasChild(wnd.GetFrame(), popup);
    }

    // Declared first and so destroyed last: the overlay is gone before the folder with its photos.
    TestSupport::TempFolder m_folder;
    std::vector<std::wstring> m_photos;
    std::unique_ptr<CInteractWnd> m_wnd;
};

TEST_F(ImgProjectDlgTest, TheFrameMakesTheOneProjectionPopupAndAnEmptyOneCountsNothing)
{
    ASSERT_FALSE(GetProjectionPopup());
    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_PROJECTION));
    int id = 0;
    const std::shared_ptr<CPopupDlg> made = GetProjectionPopup(&id);
    auto* projection = dynamic_cast<CImgProjectDlg*>(made.get());
    ASSERT_NE(nullptr, projection);
    EXPECT_EQ(projection->m_id, id);
    EXPECT_TRUE(projection->m_visible);
    EXPECT_EQ(projection, Frame()->m_currentPopup);
    EXPECT_EQ(L"0/0", projection->GetTitle());
    // The viewer fills the popup's body.
    EXPECT_EQ(projection->BodyRect().right, projection->GetViewer()->GetRect().right);
    EXPECT_EQ(projection->BodyRect().bottom, projection->GetViewer()->GetRect().bottom);

    m_wnd->SendMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(id));
    EXPECT_FALSE(InFrame(projection, *m_wnd));
    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_PROJECTION));
    // The second press finds the stored popup instead of making another.
    EXPECT_EQ(made, GetProjectionPopup());
    m_wnd->SendMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(id));
}

TEST_F(ImgProjectDlgTest, RemoteCommandsReachTheShownPopupAndNewPhotosWaitForTheNextShowing)
{
    const std::shared_ptr<ListedProjection> popup = UseListedProjection();
    CLayeredImgCtrl* viewer = popup->GetViewer();
    popup->m_photos = m_photos;
    popup->m_new = true;
    // The bars come back as they were: a button disabled before stays disabled.
    Frame()->FindChild(ID_BTN_RACE)->m_enabled = 0;
    std::map<int, int> before;
    Frame()->SaveChildEnabled(before);
    // The projection button is expected to be enabled after the hide, whatever it was before,
    // because the popup holds photos by then.
    before[ID_BTN_PROJECTION] = 1;

    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_PROJECTION));
    EXPECT_EQ(L"1/3", popup->GetTitle());
    WidgetTest::HoldForScreenshot("projection", *popup);
    EXPECT_FALSE(Frame()->FindChild(ID_BTN_CLOSE)->m_enabled);
    EXPECT_FLOAT_EQ(viewer->FitScale(), viewer->GetCurrentState()->scale);

    // The index counts from 0 and is held within the list: 99 ends at the last of the 3 pictures,
    // -4 at the first.
    const struct {
        LPARAM index;
        const wchar_t* title;
    } pictures[] = {{99, L"3/3"}, {-4, L"1/3"}, {1, L"2/3"}};
    for (const auto& c : pictures) {
        m_wnd->SendMessage(UWM_SHOW_IMAGE_N, 0, c.index);
        EXPECT_EQ(c.title, popup->GetTitle()) << c.index;
    }

    const ImageState& state = *viewer->GetCurrentState();
    const float fit = viewer->FitScale();
    // The steps build on each other, so their order matters. Codes 5, 6 and 7 turn by 90, -90 and
    // 180 degrees, and a scale of -1 stands for the fit scale at the new angle. Code 0 goes up a
    // zoom level and 1 goes down, stopping at the fit scale on the way. Code 4 is full size, 2
    // fits the width and 3 the whole picture. Codes 8 and -1 change nothing.
    const struct {
        LPARAM code;
        int angle;
        float scale;
    } ops[] = {
        {5, 90, -1},
        {6, 0, -1},
        {7, 180, -1},
        {7, 0, -1},
        {6, -90, -1},
        {5, 0, -1},
        {0, 0, state.levels->NextAbove(fit)},
        {8, 0, state.levels->NextAbove(fit)},
        {-1, 0, state.levels->NextAbove(fit)},
        {1, 0, fit},
        {1, 0, state.levels->NextBelow(fit)},
        {4, 0, 1.0f},
        {2, 0, viewer->FitWidthScale()},
        {3, 0, fit},
    };
    for (const auto& c : ops) {
        m_wnd->SendMessage(UWM_IMAGE_POPUP_OP, 0, c.code);
        EXPECT_EQ(c.angle, viewer->GetCurrentState()->angle) << c.code;
        EXPECT_FLOAT_EQ(c.scale < 0 ? viewer->FitScale() : c.scale, viewer->GetCurrentState()->scale) << c.code;
    }

    // Photos posted while the popup is up wait for its next showing.
    popup->m_photos = {m_photos[0]};
    popup->m_new = true;
    // The old list of 3 is still in use, so index 2 is valid although the new list has one photo.
    m_wnd->SendMessage(UWM_SHOW_IMAGE_N, 0, 2);
    EXPECT_EQ(L"3/3", popup->GetTitle());

    m_wnd->SendMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(popup->m_id));
    EXPECT_FALSE(InFrame(popup.get(), *m_wnd));
    std::map<int, int> after;
    Frame()->SaveChildEnabled(after);
    for (const auto& entry : before)
        EXPECT_EQ(entry.second, after[entry.first]) << entry.first;
    // Not in the frame: the commands go nowhere.
    m_wnd->SendMessage(UWM_IMAGE_POPUP_OP, 0, 5);
    EXPECT_EQ(0, viewer->GetCurrentState()->angle);

    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_PROJECTION));
    EXPECT_EQ(L"1/1", popup->GetTitle());
    // Zooming in moves the view off the fit scale, so a view kept until the next showing can be
    // told from a fresh fit.
    m_wnd->SendMessage(UWM_IMAGE_POPUP_OP, 0, 0);
    const float again = viewer->GetCurrentState()->scale;
    m_wnd->SendMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(popup->m_id));
    // Nothing new: the view stays as the teacher left it.
    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_PROJECTION));
    EXPECT_EQ(L"1/1", popup->GetTitle());
    EXPECT_FLOAT_EQ(again, viewer->GetCurrentState()->scale);

    // Shown by another lesson's overlay, the popup ignores this one's commands.
    std::unique_ptr<CInteractWnd> other = WidgetTest::MakeOverlay();
    m_wnd->SendMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(popup->m_id));
    ASSERT_TRUE(other->GetFrame()->OnToolbarCommand(ID_BTN_PROJECTION));
    EXPECT_TRUE(InFrame(popup.get(), *other));
    m_wnd->SendMessage(UWM_IMAGE_POPUP_OP, 0, 5);
    EXPECT_EQ(0, viewer->GetCurrentState()->angle);
    // The same code turns the picture here, so the unchanged angle before was due to the overlay
    // it was sent to.
    other->SendMessage(UWM_IMAGE_POPUP_OP, 0, 5);
    EXPECT_EQ(90, viewer->GetCurrentState()->angle);
    other->SendMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(popup->m_id));
}

TEST_F(ImgProjectDlgTest, ThePictureCounterSitsAtTheLeftOfTheHeader)
{
    const std::shared_ptr<ListedProjection> popup = UseListedProjection();
    popup->m_photos = m_photos;
    popup->m_new = true;
    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_PROJECTION));
    m_wnd->Redraw();
    const WidgetTest::BackBufferSnapshot pixels(*m_wnd);
    const std::wstring title = popup->GetTitle();
    // The place a centred title would take; the left area has the same width but starts one gap
    // inside the body.
    const RECT centred = popup->TitleRect(title);
    RECT left = centred;
    left.left = popup->BodyRect().left + popup->m_gap;
    left.right = left.left + (centred.right - centred.left);
    // If the two areas overlapped, the counter's ink could fall in both and the test could not
    // tell them apart.
    ASSERT_LT(left.right, centred.left);
    // Ink: a pixel of the header band unlike the band's own at the close button's gap in that row.
    const int plain = popup->GetCloseButton()->m_x - 2;
    auto hasInk = [&](const RECT& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                // Comparing within a row keeps a header whose colour changes from top to bottom
                // from counting as ink.
                if (pixels.At(x, y) != pixels.At(plain, y))
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(hasInk(left));
    EXPECT_FALSE(hasInk(centred));
}

TEST_F(ImgProjectDlgTest, PhotosThatDoNotLoadLeaveTheProjectionButtonDisabled)
{
    const std::shared_ptr<ListedProjection> popup = UseListedProjection();
    popup->m_photos = {m_folder.File(L"gone.jpg")};
    popup->m_new = true;
    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_PROJECTION));
    EXPECT_EQ(L"0/0", popup->GetTitle());
    m_wnd->SendMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(popup->m_id));
    // With no photo loaded the hide leaves the button off, unlike after a showing that had
    // pictures.
    EXPECT_FALSE(Frame()->FindChild(ID_BTN_PROJECTION)->m_enabled);
}

// Photos a phone projected that cannot be shown are counted and shown as placeholders between the good
// ones: the teacher sees that they came and steps over them, and the process stays.
TEST_F(ImgProjectDlgTest, BadPhotosAreProjectedAsPlaceholdersBetweenTheGoodOnes)
{
    const std::shared_ptr<ListedProjection> popup = UseListedProjection();
    popup->m_photos = {m_photos[0]};
    int index = 0;
    for (const TestSupport::BadPicture& picture : TestSupport::BadPictures()) {
        const std::wstring name = L"bad" + std::to_wstring(index++) + L".jpg";
        ASSERT_TRUE(m_folder.Write(name, picture.bytes)) << picture.kind;
        popup->m_photos.push_back(m_folder.File(name));
    }
    const int count = static_cast<int>(popup->m_photos.size());
    popup->m_new = true;
    ASSERT_TRUE(Frame()->OnToolbarCommand(ID_BTN_PROJECTION));
    EXPECT_EQ(L"1/" + std::to_wstring(count), popup->GetTitle());
    CLayeredImgCtrl* viewer = popup->GetViewer();
    // Picture 0 is the good one, 200 pixels wide, so the loop starts at 1; the width of 480 is the
    // placeholder's.
    for (int i = 1; i < count; ++i) {
        ASSERT_TRUE(viewer->OnCommand(ID_IMG_NEXT, 0));
        EXPECT_EQ(i, viewer->GetCurrent());
        EXPECT_EQ(480, viewer->GetCurrentState()->width) << i;
    }
    m_wnd->Redraw();
    WidgetTest::HoldForScreenshot("bad-photo-projection", *popup);
    m_wnd->SendMessage(UWM_HIDE_POPUP, static_cast<WPARAM>(popup->m_id));
    EXPECT_TRUE(Frame()->FindChild(ID_BTN_PROJECTION)->m_enabled);
}

} // namespace
