#include "SampleWindow.h"
#include "common/EventTarget.h"
#include "support/ui/ExuiTestDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

// A box whose check refuses an edit as it is typed (a number box that takes digits only) takes back that edit
// alone: the box shows again its text, caret and selection as they were before it, and the keys after it are
// taken, or refused, each where it lands. The same for an edit box and for a combo's typed text.

namespace {

enum class Kind
{
    EditBox,
    Combo,
};

struct KeysCase
{
    const char* what;
    const char* start;
    // The caret before the keys: -1 with the whole text selected.
    int caret;
    // Typed key by key; '>' is the Right key, '<' Backspace; what stands between braces is committed at once, as an
    // input method commits it.
    const char* keys;
    const char* box;
};

void PrintTo(const KeysCase& keys, std::ostream* out)
{
    *out << keys.what;
}

const KeysCase kCases[] = {
    {"a minus over the selection, then digits", "8", -1, "-23", "23"},
    {"a minus over the selection, then digits and Right", "8", -1, "-2>3>7", "237"},
    {"a minus at the end, then a digit", "8", 1, "-2", "82"},
    {"a letter between two digits, then a digit", "12", 1, "a3", "132"},
    {"a point after a digit, then a digit", "2", 1, ".9", "29"},
    {"letters in an empty box, then a digit", "", 0, "xy5", "5"},
    {"a refused key after a backspace", "45", 2, "<-6", "46"},
    {"letters committed over the selection, then a digit", "8", -1, "{ab}2", "2"},
    {"letters committed at the end, then a digit", "1", 1, "{ab}5", "15"},
};

// Refuses every text that is not digits only, as a number box of the desk does.
class DigitsOnly
{
public:
    DigitsOnly()
        : m_holder(EventTarget::Create(this))
    {}
    ~DigitsOnly() { m_holder->CloseForOwnerDestruction(); }
    DigitsOnly(const DigitsOnly&) = delete;
    DigitsOnly& operator=(const DigitsOnly&) = delete;

    void Watch(ExuiControl& control, int event, std::function<Text()> text, std::function<void()> refuse)
    {
        m_text = std::move(text);
        m_refuse = std::move(refuse);
        control.BindOwn(
            event,
            [](void* target, void*, int32_t, ExuiControl*, int32_t, int32_t, int32_t, int32_t, int32_t) {
                auto* self = static_cast<DigitsOnly*>(target);
                const Text text = self->m_text();
                for (const char16_t unit : text.Units()) {
                    if (unit < u'0' || unit > u'9') {
                        ++self->refused;
                        self->m_refuse();
                        break;
                    }
                }
                return 0;
            },
            m_holder);
    }

    int refused = 0;

private:
    EventTarget* m_holder;
    std::function<Text()> m_text;
    std::function<void()> m_refuse;
};

// A digits-only box of the kind under test holding the case's start, with the focus; with `pointRefusesItsDigits`
// its check also refuses the digits typed straight after a refused decimal point, as a box of whole numbers does.
template <typename Case> class DigitsBox : public testing::TestWithParam<std::tuple<Kind, Case>>
{
protected:
    void openBox(bool pointRefusesItsDigits)
    {
        Text error;
        ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
        const Text start(std::get<1>(this->GetParam()).start);
        if (std::get<0>(this->GetParam()) == Kind::EditBox) {
            EditBoxEx& box = window.nameEdit;
            edit = static_cast<QLineEdit*>(box.Widget());
            digits.Watch(
                box,
                EditBoxEx::kTextChanged,
                [&box, pointRefusesItsDigits] {
                    return pointRefusesItsDigits && box.DigitsAfterARefusedPoint()
                               ? Text(".")
                               : GetAttribute_EditBoxEx(box, EditBoxEx::kText).ToText();
                },
                [&box] { box.RefuseEdit(); });
            SetAttribute_EditBoxEx(box, EditBoxEx::kText, start);
        } else {
            ComboBoxEx& combo = window.genderCombo;
            edit = static_cast<QComboBox*>(combo.Widget())->lineEdit();
            digits.Watch(
                combo,
                ComboBoxEx::kTextChanged,
                [&combo, pointRefusesItsDigits] {
                    return pointRefusesItsDigits && combo.DigitsAfterARefusedPoint()
                               ? Text(".")
                               : GetAttribute_ComboBoxEx(combo, ComboBoxEx::kText).ToText();
                },
                [&combo] { combo.RefuseEdit(); });
            SetAttribute_ComboBoxEx(combo, ComboBoxEx::kText, start);
        }
        edit->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
    }

    // The case's caret put, then its keys typed: '{…}' committed at once by an input method, '>' Right, '<'
    // Backspace, '^' Home, any other character its own key. Returns how many of them make no number: each text
    // committed and each character that is no digit.
    int typeTheKeys()
    {
        const Case& keys = std::get<1>(this->GetParam());
        if (keys.caret < 0) {
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            EXPECT_EQ(edit->selectedText(), QString::fromUtf8(keys.start));
        } else {
            edit->setCursorPosition(keys.caret);
        }
        int notNumbers = 0;
        for (const char* key = keys.keys; *key != '\0'; ++key) {
            if (*key == '{') {
                const char* end = std::strchr(key, '}');
                if (end == nullptr) {
                    ADD_FAILURE() << "an unclosed brace in " << keys.keys;
                    break;
                }
                QInputMethodEvent commit;
                commit.setCommitString(QString::fromUtf8(key + 1, static_cast<qsizetype>(end - key - 1)));
                QApplication::sendEvent(edit, &commit);
                ++notNumbers;
                key = end;
            } else if (*key == '>') {
                QTest::keyClick(edit, Qt::Key_Right);
            } else if (*key == '<') {
                QTest::keyClick(edit, Qt::Key_Backspace);
            } else if (*key == '^') {
                QTest::keyClick(edit, Qt::Key_Home);
            } else {
                QTest::keyClicks(edit, QString(QChar(*key)));
                if (*key < '0' || *key > '9') {
                    ++notNumbers;
                }
            }
        }
        return notNumbers;
    }

    SampleWindow window;
    DigitsOnly digits;
    QLineEdit* edit = nullptr;
};

class RefusedKey : public DigitsBox<KeysCase>
{
protected:
    void SetUp() override { openBox(false); }
};

TEST_P(RefusedKey, RefusesOnlyItself)
{
    const int refusals = typeTheKeys();
    EXPECT_EQ(edit->text().toStdString(), std::get<1>(GetParam()).box);
    EXPECT_EQ(digits.refused, refusals);
}

// A box of whole numbers, as the number of doses is: it refuses every text that is not digits only, and the digits
// typed straight on after a refused decimal point, which are its fraction: taken, they would make another figure of
// what was typed (.25 would be 25, 2.5 would be 25 once the 5 came).
struct PointCase
{
    const char* what;
    const char* start;
    // The caret before the keys: -1 with the whole text selected.
    int caret;
    // As KeysCase's, and '^' the Home key.
    const char* keys;
    const char* box;
    int refusals;
};

void PrintTo(const PointCase& keys, std::ostream* out)
{
    *out << keys.what;
}

const PointCase kPointCases[] = {
    {".25 over the selection", "8", -1, ".25", "8", 3},
    {".5 in an empty box", "", 0, ".5", "", 2},
    {".85 over the selection", "10", -1, ".85", "10", 3},
    {"2.5 in an empty box", "", 0, "2.5", "2", 2},
    {"a point after a digit, its digit, then Home and a digit", "4", 1, ".5^1", "14", 2},
    {"a point after a digit, its digit, then Right and a digit", "4", 1, ".5>7", "47", 2},
    {"a point and a digit before the end", "12", 1, ".5", "12", 2},
    {"a full-width point committed, then digits", "8", -1, "{。}25", "8", 3},
    {"a point and its digit committed at once, then a digit", "3", 1, "{.5}7", "3", 2},
    {"a point, backspace in the empty box, then a digit", "", 0, ".<5", "5", 1},
    {"a point, a letter, then a digit", "2", 1, ".x5", "25", 2},
    {"a minus over the selection, then digits", "8", -1, "-23", "23", 1},
};

class RefusedPoint : public DigitsBox<PointCase>
{
protected:
    void SetUp() override { openBox(true); }
};

TEST_P(RefusedPoint, RefusesTheDigitsTypedStraightAfterIt)
{
    typeTheKeys();
    EXPECT_EQ(edit->text().toStdString(), std::get<1>(GetParam()).box);
    EXPECT_EQ(digits.refused, std::get<1>(GetParam()).refusals);
}

INSTANTIATE_TEST_SUITE_P(Boxes,
                         RefusedPoint,
                         testing::Combine(testing::Values(Kind::EditBox, Kind::Combo), testing::ValuesIn(kPointCases)),
                         [](const testing::TestParamInfo<std::tuple<Kind, PointCase>>& info) {
                             return std::string(std::get<0>(info.param) == Kind::EditBox ? "EditBox" : "Combo")
                                    + std::to_string(info.index % std::size(kPointCases));
                         });

INSTANTIATE_TEST_SUITE_P(Boxes,
                         RefusedKey,
                         testing::Combine(testing::Values(Kind::EditBox, Kind::Combo), testing::ValuesIn(kCases)),
                         [](const testing::TestParamInfo<std::tuple<Kind, KeysCase>>& info) {
                             return std::string(std::get<0>(info.param) == Kind::EditBox ? "EditBox" : "Combo")
                                    + std::to_string(info.index % std::size(kCases));
                         });

} // namespace
