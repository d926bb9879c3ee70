#include "outpatient/CountBoxGuard.h"

#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiValue.h"
#include "common/exui/Notification.h"
#include "core/TypedAmount.h"

#include <optional>

namespace {

constexpr int32_t kNoticeMs = 1500;

bool isDigit(char16_t unit)
{
    return (unit >= u'0' && unit <= u'9') || (unit >= u'\uFF10' && unit <= u'\uFF19');
}

} // namespace

CountBoxGuard::CountBoxGuard(EditBoxEx& box, const char* name, ExuiControl& over)
    : m_box(box)
    , m_name(name)
    , m_over(over)
{}

bool CountBoxGuard::Changed()
{
    const Text typed = m_box.GetAttribute(EditBoxEx::kText).ToText();
    std::optional<Text> refusal = TypedAmount::CountRefusal(m_name, typed, 0, TypedAmount::EmptyIs::Allowed);
    if (!refusal && m_fraction && goesOnWithTheFraction(typed)) {
        refusal = m_fraction->refusal;
    }
    if (!refusal) {
        m_fraction.reset();
        return true;
    }
    m_box.RefuseEdit();
    if (*refusal == m_name + Text("只能填写整数，请重新填写！")) {
        if (!m_fraction) {
            m_fraction = Fraction{
                m_box.GetAttribute(EditBoxEx::kText).ToText(), m_box.InsertCursor(), m_box.PlaceMoves(), *refusal};
        }
    } else {
        m_fraction.reset();
    }
    Notification::Close(m_notice);
    m_notice = Notification::PopUp(m_over, Text("门诊操作"), *refusal, Text("确定&&取消"), 1, kNoticeMs);
    return false;
}

bool CountBoxGuard::goesOnWithTheFraction(const Text& typed) const
{
    const std::u16string& standing = m_fraction->standing.Units();
    const std::u16string& now = typed.Units();
    const auto caret = static_cast<size_t>(m_fraction->caret);
    if (m_box.PlaceMoves() != m_fraction->placeMoves || caret > standing.size() || now.size() <= standing.size()) {
        return false;
    }
    const size_t added = now.size() - standing.size();
    if (now.compare(0, caret, standing, 0, caret) != 0
        || now.compare(caret + added, std::u16string::npos, standing, caret) != 0) {
        return false;
    }
    for (size_t i = caret; i < caret + added; ++i) {
        if (!isDigit(now[i])) {
            return false;
        }
    }
    return true;
}
