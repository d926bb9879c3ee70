#include <QApplication>

#include <cstdlib>
#include <gtest/gtest.h>

// The printing tests run inside one QApplication, headless unless the caller chose a platform.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
