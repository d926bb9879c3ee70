#include "app/pages.h"
#include "support/screen/XvfbDisplay.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// The tests that look at the real screen: each run starts its own Xvfb of the size given as "--screen=WxH"
// (default 1920x1080) with a person's desktop on it (openbox and a 40-pixel panel at the foot; "--bare" leaves
// both out), runs the tests in one QApplication on Qt's xcb platform against it, and stops it. Listing the tests
// needs no screen.
int main(int argc, char** argv)
{
    int width = 1920;
    int height = 1080;
    bool listing = false;
    XvfbDisplay::Desktop desktop = XvfbDisplay::Desktop::WindowManagerAndPanel;
    for (int i = 1; i < argc; ++i) {
        if (std::sscanf(argv[i], "--screen=%dx%d", &width, &height) == 2) {
            continue;
        }
        if (std::strcmp(argv[i], "--bare") == 0) {
            desktop = XvfbDisplay::Desktop::Bare;
            continue;
        }
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (listing) {
        return RUN_ALL_TESTS();
    }
    XvfbDisplay display(width, height, desktop);
    if (!display.Running()) {
        std::fprintf(stderr, "screen tests: %s\n", display.Error().c_str());
        return 1;
    }
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 1;
    {
        QApplication app(argc, argv);
        // As the program runs: in the Chinese locale with Qt's own texts in Chinese.
        PrepareApplication(app);
        result = RUN_ALL_TESTS();
    }
    return result;
}
