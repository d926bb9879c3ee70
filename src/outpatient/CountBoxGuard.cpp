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

// Whether `figure` is a number on its way to being typed ("2.", "-", "2.9", a figure of too many digits): the keys
// typed on after it belong to it. A letter makes none, and refuses only itself.
bool numberBeingTyped(const Text& figure)
{
    const Text value = TypedAmount::Value(figure);
    const std::u16string& units = value.Units();
    bool point = false;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if ((unit >= u'0' && unit <= u'9') || (unit == u'-' && i == 0)) {
            continue;
        }
        if (unit != u'.' || point) {
            return false;
        }
        point = true;
    }
    return !units.empty();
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
    // Keys typed on where a refused figure was taken back belong to that figure while they go on making a number:
    // 2, ".", 9 is 2.9, not 29.
    if (m_refusing && edit.removed == 0 && !edit.inserted.IsEmpty() && edit.at == m_at + m_replaced) {
        const Text refused = m_refused + edit.inserted;
        const Text figure = m_accepted.Left(m_at) + refused + m_accepted.Mid(m_at + m_replaced);
        if (numberBeingTyped(figure)) {
            m_refused = refused;
            const std::optional<Text> refusal =
                TypedAmount::CountRefusal(m_name, figure, 0, TypedAmount::EmptyIs::Allowed);
            takeBack(refusal.value_or(m_name + Text("只能填写整数，请重新填写！")), m_at + m_replaced);
            return false;
        }
    }
    const std::optional<Text> refusal = TypedAmount::CountRefusal(m_name, typed, 0, TypedAmount::EmptyIs::Allowed);
    if (!refusal) {
        m_refusing = false;
        m_accepted = typed;
        return true;
    }
    // A figure of another kind is refused whole as its keys come; a key that makes no number at all refuses only
    // itself, and the figure being refused, if any, goes on where it was.
    if (numberBeingTyped(typed)) {
        m_refusing = true;
        m_at = edit.at;
        m_replaced = edit.removed;
        m_refused = edit.inserted;
    }
    takeBack(*refusal, edit.at + edit.removed);
    return false;
}

void CountBoxGuard::takeBack(const Text& refusal, size_t caret)
{
    m_box.SetAttribute(EditBoxEx::kText, ExuiValue(m_accepted));
    // The caret stays where the refused keys were typed, for the keys that follow them.
    m_box.SetInsertCursor(static_cast<int32_t>(caret));
    Notification::Close(m_notice);
    m_notice = Notification::PopUp(m_over, Text("门诊操作"), refusal, Text("确定&&取消"), 1, kNoticeMs);
}
