#include "shell/UntitledWindows.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// A window opened without a title of its own carries the main window's; one with its own keeps it.
TEST(UntitledWindows, CarryTheMainWindowsTitle)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("Vantiro"));
    GiveUntitledWindowsTheTitleOf(&main);
    main.show();
    QWidget untitled;
    untitled.show();
    QWidget titled;
    titled.setWindowTitle(QStringLiteral("报表设计器"));
    titled.show();
    QWidget child(&main);
    child.show();
    EXPECT_EQ(untitled.windowTitle(), QStringLiteral("Vantiro"));
    EXPECT_EQ(titled.windowTitle(), QStringLiteral("报表设计器"));
    EXPECT_TRUE(child.windowTitle().isEmpty());
}
