#include "admin/ManagementPage.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/TreeListEx.h"
#include "shell/MainWindow.h"
#include "support/screen/ScreenShots.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The print page's 预览模版 and 模版中心 as a person clicks them: each opens the box that says the function is
// not open yet, its title "管理操作" read whole in the title bar the window manager draws (never "管…"), its text
// and button inside it. The pictures are kept as <size>-...-box-<button>.png.

namespace {

using ScreenShots::CountPixels;
using ScreenShots::Dark;

QWidget* openBox()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->objectName() == QLatin1String(MessageBox::kObjectName)) {
            return top;
        }
    }
    return nullptr;
}

class TemplateButtonsScreen : public ScreenWindowFixture
{
protected:
    ManagementPage& page() const { return PageOf<ManagementPage>(*window); }
};

TEST_F(TemplateButtonsScreen, NotYetOpenBoxesShowTheirTitleWhole)
{
    start();
    logIn();
    ASSERT_FALSE(HasFatalFailure());
    clickPage(8);
    TreeListEx& tree = page().managementTree;
    // "打 印 设 置", the sixth item of the section list.
    const std::optional<QPoint> item = GridInspector::ItemPoint(tree, 5);
    ASSERT_TRUE(item.has_value());
    clickAt(GridInspector::MouseTarget(tree)->mapToGlobal(*item));
    const struct
    {
        const char* name;
        const char* button;
    } buttons[] = {{"preview", "按钮EX_管理_模版设置_预览模版"}, {"centre", "按钮EX_管理_模版设置_模版中心"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control(b.button).Widget()->isVisible(); }, lookUpPromisedMs()));
        // The box is modal: the click returns once it has been answered, so the test looks at it from a timer.
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            if (!QTest::qWaitFor([&] { return (box = openBox()) != nullptr && QTest::qWaitForWindowExposed(box); },
                                 5000)) {
                ADD_FAILURE() << "no box";
                return;
            }
            seen = true;
            QTest::qWait(300);
            const QImage picture = shot(std::string("box-") + b.name);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("管理操作"));
            const QRect frame = box->frameGeometry();
            const QRect inside(box->mapToGlobal(QPoint(0, 0)), box->size());
            EXPECT_TRUE(picture.rect().contains(frame));
            // The window manager's title bar, when there is one, holds the four characters of the title: their
            // dark strokes span at least three and a half times their height (an elided "管…" spans about two).
            const QRect titleBar(frame.left(), frame.top(), frame.width(), inside.top() - frame.top());
            if (titleBar.height() >= 10) {
                int left = titleBar.right();
                int right = titleBar.left();
                int top = titleBar.bottom();
                int bottom = titleBar.top();
                // The middle of the bar, clear of the window manager's icon and buttons at its ends.
                const QRect middle = titleBar.adjusted(titleBar.height() * 2, 2, -titleBar.height() * 4, -2);
                const QRgb ground = picture.pixel(middle.left(), middle.top());
                for (int y = middle.top(); y <= middle.bottom(); ++y) {
                    for (int x = middle.left(); x <= middle.right(); ++x) {
                        if (std::abs(qGray(picture.pixel(x, y)) - qGray(ground)) > 60) {
                            left = std::min(left, x);
                            right = std::max(right, x);
                            top = std::min(top, y);
                            bottom = std::max(bottom, y);
                        }
                    }
                }
                ASSERT_GE(right, left) << "no title drawn";
                EXPECT_GE((right - left + 1) * 2, (bottom - top + 1) * 7) << "the title is cut";
            }
            EXPECT_GT(CountPixels(picture, inside, Dark), 100) << "the box shows no text";
            box->close();
        });
        clickAt(onScreen(b.button).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen && openBox() == nullptr; }, lookUpPromisedMs()));
    }
}

} // namespace
