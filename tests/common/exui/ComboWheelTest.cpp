#include "EventRecorder.h"
#include "SampleWindow.h"
#include "support/ui/ExuiTestDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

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

    // The wheel turned over the middle of the combo's text, as a person turns it.
    void turnWheelOverCombo(int notches)
    {
        auto* combo = static_cast<QComboBox*>(window.genderCombo.Widget());
        QWidget* under = combo->lineEdit() != nullptr ? static_cast<QWidget*>(combo->lineEdit()) : combo;
        ExuiTestDriver::TurnWheel(under, QPoint(under->width() / 2, under->height() / 2), notches);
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
