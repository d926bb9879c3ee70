#include "common/exui/GridInspector.h"
#include "core/AppGlobals.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "shell/TaskbarThickness.h"
#include "support/screen/BackOfficeScreenFixture.h"
#include "support/screen/ScreenDesktop.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/PageOf.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

// The program on a person's desktop: a window manager that frames its windows and a panel along the screen's foot.
// The main window is maximised on the work area and its inside is the screen the pages are laid out on; the
// formula library and its editor open with their title bars on the work area, their foot rows above the panel, and
// Escape leaves them as their close buttons do. The pictures are kept as <size>-...-library.png and -editor.png.

namespace {

using Library = HerbTemplateLibraryWindow;

class Desktop : public BackOfficeScreenFixture
{
protected:
    Library& library() { return *static_cast<Library*>(window->TemplateLibrary()); }

    // Whether a window lies on the work area, frame and all, its title bar above its inside.
    static bool framedOnTheWorkArea(const QWidget* top)
    {
        return top->isVisible() && workArea().contains(top->frameGeometry())
               && top->frameGeometry().top() < top->geometry().top();
    }

    // Scrolls the consultation form by the wheel until the control is in its view.
    void wheelFormTo(const ExuiControl& control)
    {
        const QRect view = onScreen("滚动布局框EX_门诊_中间布局");
        for (int notch = 0; notch < 40; ++notch) {
            const QWidget* w = control.Widget();
            const QRect now(w->mapToGlobal(QPoint(0, 0)), w->size());
            if (view.contains(now)) {
                return;
            }
            wheelAt(view.center(), now.bottom() > view.bottom() ? 1 : -1);
        }
        ADD_FAILURE() << "the form does not scroll " << control.LayoutName().ToUtf8() << " into view";
    }
};

} // namespace

TEST_F(Desktop, TheMaximisedWindowsInsideIsTheScreenThePagesUse)
{
    showWindow();
    ASSERT_FALSE(HasFatalFailure());
    const QWidget* top = window->TopWidget();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The panel holds the screen's foot; the window's frame fills the rest, its title bar at the top.
    EXPECT_EQ(workArea(), screen.adjusted(0, 0, 0, -ScreenDesktop::kPanelHeight));
    EXPECT_EQ(top->frameGeometry(), workArea());
    EXPECT_GT(inside().top(), workArea().top());
    EXPECT_EQ(inside().bottom(), workArea().bottom());
    // What the pages are laid out from is that inside, and the pages fill it to its foot.
    EXPECT_EQ(screenWidth, inside().width());
    EXPECT_EQ(screenHeight, inside().height());
    EXPECT_EQ(onScreen("选择夹EX_综合底层").bottom(), inside().bottom());
    // The panel is seen, but the layouts keep nothing more clear of it: the inside already ends above it.
    EXPECT_EQ(GetTaskbarThickness(), ScreenDesktop::kPanelHeight);
    EXPECT_EQ(taskbarThickness, 0);
}

TEST_F(Desktop, TheFormulaLibraryAndItsEditorOpenOnTheWorkAreaAndEscapeLeavesThem)
{
    logInAsOwner();
    ASSERT_FALSE(HasFatalFailure());
    // A visit that waits for the doctor, opened from the waiting list.
    openWaitingVisit();
    ASSERT_FALSE(HasFatalFailure());
    OutpatientPage& p = PageOf<OutpatientPage>(*window);

    // 处方模版 opens the library: maximised where its layout is larger than the screen, centred where it fits, its
    // title bar on the screen and its foot row above the panel.
    wheelFormTo(p.prescription.prescriptionTemplateButton);
    clickDrawn(centreOf(p.prescription.prescriptionTemplateButton));
    ASSERT_TRUE(eventually([&] { return window->TemplateLibrary() && library().IsLibraryOpen(); }));
    Library& l = library();
    QWidget* libraryWindow = l.TopWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(libraryWindow));
    EXPECT_TRUE(eventually([&] { return framedOnTheWorkArea(libraryWindow); }))
        << "the library's frame " << libraryWindow->frameGeometry().y() << "+"
        << libraryWindow->frameGeometry().height() << " on a work area " << workArea().height() << " high";
    for (const ExuiControl* button : {static_cast<const ExuiControl*>(&l.addCategoryButton),
                                      static_cast<const ExuiControl*>(&l.newFormulaButton),
                                      static_cast<const ExuiControl*>(&l.useFormulaButton)}) {
        EXPECT_TRUE(eventually([&] { return drawnWhole(*button); })) << button->LayoutName().ToUtf8();
    }
    ASSERT_TRUE(eventually([&] { return l.topCategoryBar.GetButtonCount() == 2; }));
    clickDrawn(barItem(l.topCategoryBar, 0));
    ASSERT_TRUE(eventually([&] { return l.leftCategoryBar.GetButtonCount() == 3; }));
    clickDrawn(barItem(l.leftCategoryBar, 0));
    ASSERT_TRUE(eventually([&] { return l.formulaRows.Count() == 3; }));
    shot("library");

    // 添加方剂 opens the editor, maximised on the work area with its own 添加方剂 whole above the panel.
    clickDrawn(centreOf(l.newFormulaButton));
    HerbTemplateEditorWindow& e = l.templateEditor;
    ASSERT_TRUE(eventually([&] { return e.IsWindowOpen(); }));
    QWidget* editorWindow = e.TopWidget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editorWindow));
    EXPECT_TRUE(eventually([&] { return framedOnTheWorkArea(editorWindow); }));
    EXPECT_TRUE(eventually([&] { return drawnWhole(e.addFormulaButton); }))
        << "添加方剂 at " << centreOf(e.addFormulaButton).y() << " on a work area ending at " << workArea().bottom();
    shot("editor");

    // Escape leaves the editor, and then the library, as their close buttons do; the main window stays.
    ASSERT_TRUE(QTest::qWaitForWindowActive(editorWindow));
    pressInActiveWindow(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !e.IsWindowOpen(); }));
    EXPECT_TRUE(l.IsLibraryOpen());
    EXPECT_EQ(e.SubscriptionIndex(), 0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(libraryWindow));
    pressInActiveWindow(Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return !l.IsLibraryOpen(); }));
    EXPECT_EQ(l.SubscriptionIndex(), 0);
    EXPECT_TRUE(window->TopWidget()->isVisible());
    // The main window does not close on Escape: it is no modal window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->TopWidget()));
    pressInActiveWindow(Qt::Key_Escape);
    EXPECT_TRUE(window->TopWidget()->isVisible());
}
