#include "app/pages.h"

#include <QApplication>

#include <cstdlib>
#include <gtest/gtest.h>

// The GUI tests run inside one QApplication, headless: offscreen unless the caller chose a platform
// (test discovery runs this binary without the CTest environment).
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    UsePagesInEveryWindow();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
