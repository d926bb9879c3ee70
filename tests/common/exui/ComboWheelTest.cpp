#include "EventRecorder.h"
#include "SampleWindow.h"
#include "support/ui/ExuiTestDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

// The mouse wheel over a combo box: the combo takes it only while it has the keyboard focus (or its list is
// open); otherwise the turn goes on to what holds the combo, and the wheel does not give the combo the focus.

namespace {

namespace E = ExuiCommonEvent;

class ComboWheel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
        SetAttribute_ComboBoxEx(window.genderCombo, ComboBoxEx::kChosenIndex, 0);
        window.saveButton.Widget()->setFocus();
    }

    // One notch of the wheel over the middle of the combo's text, delivered as the window system delivers a turn:
    // to the widget under the point, which Qt gives the focus by its policy and passes on to the parents that do
    // not take it.
    void turnWheelOverCombo(int notches)
    {
        auto* combo = static_cast<QComboBox*>(window.genderCombo.Widget());
        QWidget* under = combo->lineEdit() != nullptr ? static_cast<QWidget*>(combo->lineEdit()) : combo;
        const QPointF at(under->width() / 2.0, under->height() / 2.0);
        QWheelEvent wheel(at,
                          under->mapToGlobal(at),
                          QPoint(),
                          QPoint(0, -120 * notches),
                          Qt::NoButton,
                          Qt::NoModifier,
                          Qt::NoScrollPhase,
                          false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(under, &wheel);
    }

    int chosen() const
    {
        return static_cast<int>(GetAttribute_ComboBoxEx(window.genderCombo, ComboBoxEx::kChosenIndex).ToInt());
    }

    SampleWindow window;
    EventRecorder recorder;
};

TEST_F(ComboWheel, WithoutTheFocusTheTurnGoesToWhatHoldsTheCombo)
{
    recorder.Common(window.panel, E::kWheel);
    turnWheelOverCombo(1);
    EXPECT_EQ(chosen(), 0);
    EXPECT_EQ(GetAttribute_ComboBoxEx(window.genderCombo, ComboBoxEx::kText).ToText().ToUtf8(), "男");
    EXPECT_FALSE(window.genderCombo.Widget()->hasFocus());
    EXPECT_EQ(recorder.Of(E::kWheel, &window.panel).size(), 1u);
}

TEST_F(ComboWheel, WithTheFocusTheComboTakesTheTurn)
{
    window.genderCombo.SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.genderCombo.Widget()->hasFocus(); }, 2000));
    recorder.Common(window.panel, E::kWheel);
    turnWheelOverCombo(1);
    EXPECT_EQ(chosen(), 1);
    EXPECT_EQ(GetAttribute_ComboBoxEx(window.genderCombo, ComboBoxEx::kText).ToText().ToUtf8(), "女");
    EXPECT_TRUE(recorder.Of(E::kWheel, &window.panel).empty());
}

} // namespace
