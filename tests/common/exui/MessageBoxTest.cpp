#include "common/exui/MessageBox.h"

#include "support/ui/ExuiTestDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<QMessageBox*> openBoxes()
{
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QLatin1String(MessageBox::kObjectName)) {
            boxes.push_back(qobject_cast<QMessageBox*>(widget));
        }
    }
    return boxes;
}

} // namespace

// Two results told at once: the box opened while another is open lies clear of it, so that both are read, and the
// one under keeps its button in sight to be closed after the other.
TEST(MessageBoxPlacement, ABoxOpenedOverAnotherLiesClearOfIt)
{
    MessageBox::SetTestAnswerer(nullptr);
    QRect first;
    QRect second;
    int closed = 0;
    bool secondAsked = false;
    int twoSeen = 0;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const std::vector<QMessageBox*> boxes = openBoxes();
        if (boxes.size() == 1 && !secondAsked) {
            secondAsked = true;
            first = boxes.front()->frameGeometry();
            QTimer::singleShot(0, [] { MessageBox::Show(Text("操作结果未知"), Text("第二个结果未知"), Text("确定")); });
            return;
        }
        if (boxes.size() == 2 && second.isNull()) {
            // Looked at a turn after it showed, once it has been placed.
            if (++twoSeen < 2) {
                return;
            }
            for (QMessageBox* box : boxes) {
                if (box->text() == QStringLiteral("第二个结果未知")) {
                    second = box->frameGeometry();
                    box->buttons().front()->click();
                    ++closed;
                }
            }
            return;
        }
        if (boxes.size() == 1 && !second.isNull()) {
            boxes.front()->buttons().front()->click();
            ++closed;
        }
    });
    look.start();
    QTimer::singleShot(0, [] { MessageBox::Show(Text("操作结果未知"), Text("第一个结果未知"), Text("确定")); });
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return closed == 2; }, 10000));
    EXPECT_FALSE(first.intersects(second))
        << "first at " << first.y() << "+" << first.height() << ", second at " << second.y() << "+" << second.height();
}
