#include "outpatient/CountBoxGuard.h"

#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiValue.h"
#include "common/exui/Notification.h"
#include "core/TypedAmount.h"

#include <optional>
#include <string>

namespace {

constexpr int32_t kNoticeMs = 1500;

// One edit of a box's text: `removed` units at `at` gave way to `inserted`.
struct Edit
{
    size_t at = 0;
    size_t removed = 0;
    Text inserted;
};

// The edit that made `after` of `before`, the caret left at `caret` (after what was typed): what follows the caret
// followed the edit before it too. A caret elsewhere (an undo) leaves the longest common ends.
Edit editOf(const Text& before, const Text& after, int32_t caret)
{
    const std::u16string& b = before.Units();
    const std::u16string& a = after.Units();
    size_t tail = caret >= 0 && static_cast<size_t>(caret) <= a.size() ? a.size() - static_cast<size_t>(caret) : 0;
    if (tail > b.size() || b.compare(b.size() - tail, tail, a, a.size() - tail, tail) != 0) {
        tail = 0;
        while (tail < a.size() && tail < b.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
            ++tail;
        }
    }
    size_t at = 0;
    while (at < a.size() - tail && at < b.size() - tail && a[at] == b[at]) {
        ++at;
    }
    return {at, b.size() - tail - at, after.Mid(at, a.size() - tail - at)};
}

} // namespace

CountBoxGuard::CountBoxGuard(EditBoxEx& box, const char* name, ExuiControl& over)
    : m_box(box)
    , m_name(name)
    , m_over(over)
{}

void CountBoxGuard::Begin()
{
    m_accepted = m_box.GetAttribute(EditBoxEx::kText).ToText();
    m_refusing = false;
}

bool CountBoxGuard::Changed()
{
    const Text typed = m_box.GetAttribute(EditBoxEx::kText).ToText();
    const Edit edit = editOf(m_accepted, typed, m_box.InsertCursor());
    // Keys typed on where a refused figure was taken back belong to that figure: 2, ".", 9 is 2.9, not 29.
    if (m_refusing && edit.removed == 0 && !edit.inserted.IsEmpty() && edit.at == m_at + m_replaced) {
        m_refused += edit.inserted;
        const Text figure = m_accepted.Left(m_at) + m_refused + m_accepted.Mid(m_at + m_replaced);
        const std::optional<Text> refusal = TypedAmount::CountRefusal(m_name, figure, 0, TypedAmount::EmptyIs::Allowed);
        takeBack(refusal.value_or(m_name + Text("只能填写整数，请重新填写！")));
        return false;
    }
    m_refusing = false;
    const std::optional<Text> refusal = TypedAmount::CountRefusal(m_name, typed, 0, TypedAmount::EmptyIs::Allowed);
    if (!refusal) {
        m_accepted = typed;
        return true;
    }
    m_refusing = true;
    m_at = edit.at;
    m_replaced = edit.removed;
    m_refused = edit.inserted;
    takeBack(*refusal);
    return false;
}

void CountBoxGuard::takeBack(const Text& refusal)
{
    m_box.SetAttribute(EditBoxEx::kText, ExuiValue(m_accepted));
    // The caret stays where the refused figure is typed, for the keys that follow it.
    m_box.SetInsertCursor(static_cast<int32_t>(m_at + m_replaced));
    Notification::Close(m_notice);
    m_notice = Notification::PopUp(m_over, Text("门诊操作"), refusal, Text("确定&&取消"), 1, kNoticeMs);
}
