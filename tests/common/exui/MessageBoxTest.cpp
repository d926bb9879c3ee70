#include "common/exui/MessageBox.h"

#include "support/ui/ExuiTestDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <optional>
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

// A press that opens a dialog (a page setup) and then tells of what came of it: the dialog's own loop serves steps of
// the program meanwhile (its 确定 closes it from a queued call, and another call follows), and the box that follows
// answers the person's press: it takes the keys, modal over the window.
TEST(MessageBoxModality, ABoxThatFollowsADialogOfThePersonsPressTakesTheKeys)
{
    MessageBox::SetTestAnswerer(nullptr);
    QWidget window;
    auto* press = new QPushButton(QStringLiteral("页面设置"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool told = false;
    QObject::connect(press, &QPushButton::clicked, [&] {
        QDialog setup(&window);
        auto* ok = new QPushButton(QStringLiteral("确定"), &setup);
        QObject::connect(ok, &QPushButton::clicked, &setup, [&setup] {
            QMetaObject::invokeMethod(&setup, &QDialog::accept, Qt::QueuedConnection);
            // A call of the program's queued behind it is served before the dialog's loop ends.
            QMetaObject::invokeMethod(
                &setup, [] {}, Qt::QueuedConnection);
        });
        setup.exec();
        MessageBox::Show(Text("打印提示"), Text("无法读取打印设置"), Text("确定"));
        told = true;
    });

    std::optional<bool> modal;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (auto* setup = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            setup != nullptr && setup->objectName() != QLatin1String(MessageBox::kObjectName)) {
            if (auto* ok = setup->findChild<QPushButton*>(); ok != nullptr && ok->isVisible()) {
                QTest::mouseClick(ok, Qt::LeftButton);
            }
            return;
        }
        const std::vector<QMessageBox*> boxes = openBoxes();
        if (!boxes.empty()) {
            modal = boxes.front()->isModal() || QApplication::activeModalWidget() == boxes.front();
            boxes.front()->buttons().front()->click();
        }
    });
    look.start();
    QTimer::singleShot(0, [press] { QTest::mouseClick(press, Qt::LeftButton); });
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return told; }, 10000));
    ASSERT_TRUE(modal.has_value());
    EXPECT_TRUE(*modal) << "the box of the person's press took no keys";
}
