/*
 * Checks the colour conversion against a table and at compile time, then sends a simulated Enter
 * to an edit box in a shown window. The second test binds a key-down handler first, and then
 * follows the press from the request, through the event loop, to the handler and on to the
 * release.
 */
#include "common/exui/Keyboard.h"

#include "EventRecorder.h"
#include "SampleWindow.h"
#include "common/exui/Color.h"
#include "common/exui/ExuiEvents.h"
#include "support/ui/ExuiTestDriver.h"

#include <gtest/gtest.h>

namespace {

TEST(Color, ToArgbMakesACOLORREFOpaqueARGB)
{
    struct Case
    {
        uint32_t colorRef;
        // The low byte of the input becomes red and the third byte blue: 0xFF8800 has red 00,
        // green 88 and blue FF, so it gives 0xFF0088FF.
        uint32_t argb;
    };
    const Case cases[] = {
        {0x606060u, 0xFF606060u},
        {0x0000FFu, 0xFFFF0000u}, // red
        {0x008000u, 0xFF008000u}, // green
        {0xFF8800u, 0xFF0088FFu}, // the blue of the status texts
        {0x0080FFu, 0xFFFF8000u}, // orange
        {0x000000u, 0xFF000000u},
        {0xAB123456u, 0xFF563412u}, // the high byte is no alpha
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Color::ToArgb(c.colorRef), c.argb) << std::hex << c.colorRef;
    }
    // Compiles only while the conversion stays usable in a constant expression.
    static_assert(Color::ToArgb(0x606060u) == 0xFF606060u);
}

TEST(Keyboard, PressEnterIsQueuedAndSeenDown)
{
    SampleWindow window;
    Text error;
    ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
    ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
    EventRecorder recorder;
    int presses = 0;
    bool downInHandler = false;
    window.nameEdit.BindCommon(
        ExuiCommonEvent::kKeyDown,
        [&](void*, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t vk, int32_t) {
            ++presses;
            downInHandler = vk == Keyboard::kEnter && Keyboard::IsDown(vk);
            return 0;
        },
        recorder.holder);
    EXPECT_FALSE(Keyboard::IsDown(Keyboard::kEnter));
    Keyboard::PressEnter(window.nameEdit);
    // Not inside the caller: the key arrives from the event loop.
    EXPECT_EQ(presses, 0);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return presses == 1; }));
    EXPECT_TRUE(downInHandler);
    // The key must read as up again by itself, since nothing here releases it.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return !Keyboard::IsDown(Keyboard::kEnter); }));
}

} // namespace
