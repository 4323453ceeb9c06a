/*
 * Checks which keys, wheel steps and clicks the viewer commands turn into for each document type.
 * A test puts up an InputRecorder, runs a command through a driver, a viewer record or a handle,
 * and compares what was caught, either as compact text or as the raw INPUT records. The text shows
 * the batching too, so a tap sent as two batches and a Ctrl chord sent as one are told apart. The
 * recorder has to exist before the command runs, since it sees nothing sent earlier.
 */
#include "InteractionTestSupport.h"

#include "interaction/AppHotKey.h"
#include "interaction/DocViewer.h"
#include "interaction/MouseClick.h"

#include <gtest/gtest.h>

using InteractionTest::InputRecorder;

namespace {

// `batches` is compared as a whole: a bracket pair is one batch, and an empty text means that
// nothing may be sent.
struct RecipeCase {
    int type;
    int code;
    const char* batches;
};

// Names the row in a failure message, because all rows of a table share one assertion.
std::string Trace(int type, int code)
{
    return "type " + std::to_string(type) + ", code " + std::to_string(code);
}

TEST(KeyRecipesTest, EachCommandSendsTheRecipeOfItsDocumentType)
{
    const RecipeCase cases[] = {
        // Word processor: plain taps, arrows for up and down.
        {1, 8, "[+Left] [-Left]"},
        {1, 9, "[+Right] [-Right]"},
        {1, 10, "[+Up] [-Up]"},
        {1, 11, "[+Down] [-Down]"},
        {1, 12, "[+PgUp] [-PgUp]"},
        {1, 13, "[+PgDn] [-PgDn]"},
        {1, 14, "[wheel+120]"},
        {1, 15, "[wheel-120]"},
        // Presentation: up pages back, down clicks.
        {2, 10, "[+PgUp] [-PgUp]"},
        {2, 11, "[+L -L]"},
        {2, 13, "[+PgDn] [-PgDn]"},
        {2, 8, "[+Left] [-Left]"},
        // Spreadsheet: the page keys switch sheets with Ctrl held, in one batch.
        {3, 12, "[+Ctrl +PgUp -PgUp -Ctrl]"},
        {3, 13, "[+Ctrl +PgDn -PgDn -Ctrl]"},
        {3, 11, "[+Down] [-Down]"},
        {3, 15, "[wheel-120]"},
        // Other viewers get the plain recipes.
        {4, 13, "[+PgDn] [-PgDn]"},
        {6, 10, "[+Up] [-Up]"},
        {6, 14, "[wheel+120]"},
        // Zoom and unknown codes send nothing to a viewer.
        {1, 16, ""},
        {4, 17, ""},
        {2, 0, ""},
        {3, 7, ""},
        {1, 18, ""},
    };
    for (const RecipeCase& c : cases) {
        // A new recorder for each row, so that its text holds the batches of this row alone.
        InputRecorder recorder;
        EmbeddedViewer record;
        record.type = c.type;
        SendViewerKeys(record, c.code, false);
        EXPECT_EQ(recorder.Describe(), c.batches) << Trace(c.type, c.code);
    }
}

TEST(KeyRecipesTest, WithoutAViewerThePlainDriverAlsoZooms)
{
    const RecipeCase cases[] = {
        {0, 8, "[+Left] [-Left]"},
        {0, 11, "[+Down] [-Down]"},
        {0, 13, "[+PgDn] [-PgDn]"},
        {0, 14, "[wheel+120]"},
        {0, 15, "[wheel-120]"},
        {0, 16, "[+Ctrl] [wheel+120] [-Ctrl]"},
        {0, 17, "[+Ctrl] [wheel-120] [-Ctrl]"},
        {0, 4, ""},
        {0, 5, ""},
        {0, 18, ""},
    };
    for (const RecipeCase& c : cases) {
        InputRecorder recorder;
        // The null handle selects the plain driver; the 0 in the type column only labels a
        // failure.
        DocViewerCommand(c.code, nullptr);
        EXPECT_EQ(recorder.Describe(), c.batches) << Trace(c.type, c.code);
    }
}

TEST(KeyRecipesTest, AHandleWithoutAViewerObjectIgnoresEveryCommand)
{
    // The record has a type but no viewer object behind it. The type alone would give code 13 a
    // page-down tap, as the first table shows, yet nothing may be sent and no watcher may appear.
    ViewerHandle handle;
    handle.viewer.reset(new EmbeddedViewer);
    handle.viewer->type = kDocPresentation;
    InputRecorder recorder;
    for (int code = 0; code < 18; ++code)
        DocViewerCommand(code, &handle);
    EXPECT_EQ(recorder.Describe(), "");
    EXPECT_EQ(handle.viewer->watcher, nullptr);
}

TEST(KeyRecipesTest, ATapPausesAfterTheDownAndAfterTheUp)
{
    InputRecorder recorder;
    LARGE_INTEGER frequency, start, end;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&start);
    SendKeyTap(VK_NEXT);
    ::QueryPerformanceCounter(&end);
    const auto batches = recorder.Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_GE(batches[1].atMs - batches[0].atMs, 9.0);
    // No batch follows the pause after the up, so it can only show in the length of the whole
    // call.
    EXPECT_GE(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart),
              19.0);
}

TEST(KeyRecipesTest, TheSheetSwitchIsOneBatchWithoutPauses)
{
    InputRecorder recorder;
    EmbeddedViewer record;
    record.type = kDocSpreadsheet;
    // Create hands over a new driver that the caller must delete, hence the unique_ptr.
    std::unique_ptr<CAppHotKey> driver(CAppHotKey::Create(record));
    ASSERT_NE(dynamic_cast<CExcelApp*>(driver.get()), nullptr);
    driver->PageDown();
    const auto batches = recorder.Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].inputs.size(), 4u);
    for (const INPUT& input : batches[0].inputs)
        EXPECT_EQ(input.type, static_cast<DWORD>(INPUT_KEYBOARD));
}

// Shift is held by one command and let go by another, by every driver alike, each one key without pauses.
TEST(KeyRecipesTest, ShiftDownAndShiftUpPressAndReleaseShift)
{
    EmbeddedViewer record;
    for (const int type : {kDocWord, kDocPresentation, kDocSpreadsheet, kDocText}) {
        record.type = type;
        std::unique_ptr<CAppHotKey> driver(CAppHotKey::Create(record));
        // Made after the driver, so that only the two Shift commands are recorded.
        InputRecorder recorder;
        driver->ShiftDown();
        driver->ShiftUp();
        EXPECT_EQ("[+Shift] [-Shift]", recorder.Describe()) << type;
    }
}

TEST(KeyRecipesTest, TheDriverMatchesTheDocumentType)
{
    EmbeddedViewer record;
    const struct {
        int type;
        const char* name;
    } cases[] = {{1, "CWrodApp"}, {2, "CPPTApp"}, {3, "CExcelApp"}, {4, "CAppHotKey"}, {14, "CAppHotKey"}};
    for (const auto& c : cases) {
        record.type = c.type;
        std::unique_ptr<CAppHotKey> driver(CAppHotKey::Create(record));
        // The base class name is the fallback for a driver that is none of the three special ones,
        // which is what types 4 and 14 must get.
        const std::string name = dynamic_cast<CWrodApp*>(driver.get()) != nullptr ? "CWrodApp"
            : dynamic_cast<CPPTApp*>(driver.get()) != nullptr                     ? "CPPTApp"
            : dynamic_cast<CExcelApp*>(driver.get()) != nullptr                   ? "CExcelApp"
                                                                                  : "CAppHotKey";
        EXPECT_EQ(name, c.name) << c.type;
    }
}

// Restores the mouse buttons however the test ends; the setting is shared by the whole Wine prefix.
class SwappedButtons {
public:
    // SwapMouseButton returns the previous setting, so one call both changes it and remembers what
    // to put back.
    explicit SwappedButtons(bool swap) : m_was(::SwapMouseButton(swap ? TRUE : FALSE) != FALSE) { }
    ~SwappedButtons() { ::SwapMouseButton(m_was ? TRUE : FALSE); }

private:
    bool m_was;
};

TEST(KeyRecipesTest, AClickPressesThePrimaryButtonAtThePointInOneBatch)
{
    for (const bool swap : {false, true}) {
        InputRecorder recorder;
        {
            // The inner block gives the buttons back as soon as the click is recorded, before the
            // checks.
            SwappedButtons buttons(swap);
            ASSERT_EQ(::GetSystemMetrics(SM_SWAPBUTTON) != 0, swap);
            MouseClickAt(205, 105);
        }
        const auto batches = recorder.Batches();
        ASSERT_EQ(batches.size(), 1u);
        // With the buttons swapped the right one is the primary, so the same click must be sent as
        // R.
        EXPECT_EQ(InteractionTest::DescribeBatch(batches[0].inputs), swap ? "[+R -R]" : "[+L -L]");
        const INPUT& down = batches[0].inputs[0];
        const INPUT& up = batches[0].inputs[1];
        // Both events go out together, so the 10 ms between press and release exist only in their
        // time stamps.
        EXPECT_EQ(up.mi.time, down.mi.time + 10);
        EXPECT_NEAR(static_cast<double>(::GetTickCount() - down.mi.time), 0.0, 1000.0);
        // The absolute position maps back to the point.
        for (const INPUT* input : {&down, &up}) {
            EXPECT_NE(input->mi.dwFlags & MOUSEEVENTF_ABSOLUTE, 0u);
            // Absolute coordinates span the screen in 65535 steps. On a screen 1920 wide, x = 205
            // is step 7000.87; cut to 7000 it maps back to 204.97, which the tolerance of 0.6
            // allows.
            const double x = input->mi.dx * (::GetSystemMetrics(SM_CXSCREEN) - 1) / 65535.0;
            const double y = input->mi.dy * (::GetSystemMetrics(SM_CYSCREEN) - 1) / 65535.0;
            EXPECT_NEAR(x, 205.0, 0.6);
            EXPECT_NEAR(y, 105.0, 0.6);
        }
    }
}

} // namespace
