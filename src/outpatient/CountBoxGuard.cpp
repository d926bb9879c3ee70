/*
 * Checks a count box's text after each edit; a refused edit is undone and explained in a brief
 * notice, whose wording is kept for digits that follow.
 */
#include "outpatient/CountBoxGuard.h"

#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiValue.h"
#include "common/exui/Notification.h"
#include "core/TypedAmount.h"

#include <optional>

namespace {

constexpr int32_t kNoticeMs = 1500;

} // namespace

CountBoxGuard::CountBoxGuard(EditBoxEx& box, const char* name, ExuiControl& over)
    : m_box(box)
    , m_name(name)
    , m_over(over)
{}

bool CountBoxGuard::Changed()
{
    const Text typed = m_box.GetAttribute(EditBoxEx::kText).ToText();
    std::optional<Text> refusal;
    // Asked before the text is checked, since the 29 left of a typed 2.9 would pass as a count.
    if (m_box.DigitsAfterARefusedPoint()) {
        refusal = m_refusal;
    } else {
        refusal = TypedAmount::CountRefusal(m_name, typed, 0, TypedAmount::EmptyIs::Allowed);
    }
    if (!refusal) {
        return true;
    }
    m_box.RefuseEdit();
    m_refusal = *refusal;
    // Keys refused in quick succession replace the notice rather than pile up new ones.
    Notification::Close(m_notice);
    m_notice = Notification::PopUp(m_over, Text("门诊操作"), *refusal, Text("确定&&取消"), 1, kNoticeMs);
    return false;
}
