#include "common/exui/TypedLine.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

#include <algorithm>

namespace {

bool isDigit(QChar c)
{
    const char16_t unit = c.unicode();
    return (unit >= u'0' && unit <= u'9') || (unit >= u'\uFF10' && unit <= u'\uFF19');
}

// A decimal point as a keyboard or an input method types it: ASCII, full width, or the ideographic full stop a
// Chinese input method gives for the point key.
bool isPoint(QChar c)
{
    const char16_t unit = c.unicode();
    return unit == u'.' || unit == u'\uFF0E' || unit == u'\u3002';
}

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

// Sees the keys and the focus of the box before it does: a key other than a digit, or the focus coming or going,
// ends the fraction of a refused point.
class TypedLine::KeyWatch : public QObject
{
public:
    explicit KeyWatch(uint64_t& placeMoves)
        : m_placeMoves(placeMoves)
    {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            const QString text = key->text();
            const bool digit = text.size() == 1 && isDigit(text.front());
            if (!digit && !isModifier(key->key())) {
                ++m_placeMoves;
            }
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            ++m_placeMoves;
            break;
        default:
            break;
        }
        return false;
    }

private:
    uint64_t& m_placeMoves;
};

TypedLine::TypedLine() = default;

TypedLine::~TypedLine() = default;

void TypedLine::Follow(QLineEdit* edit, QObject* context, QObject* keys)
{
    m_edit = edit;
    // A caret moved or a selection made between edits is what a refused edit goes back to. Qt may report the caret
    // of an edit before the edit itself (an input method's commit does): a caret in a text not yet reported is not
    // taken. A text is taken once it has been reported, or when the program set it.
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, context, [this] { rememberPlace(); });
    QObject::connect(edit, &QLineEdit::selectionChanged, context, [this] { rememberPlace(); });
    QObject::connect(edit, &QLineEdit::textChanged, context, [this] { Remember(); });
    m_keyWatch = std::make_unique<KeyWatch>(m_placeMoves);
    edit->installEventFilter(m_keyWatch.get());
    if (keys != nullptr) {
        keys->installEventFilter(m_keyWatch.get());
    }
    Remember();
}

void TypedLine::rememberPlace()
{
    if (m_edit == nullptr || m_reporting || m_edit->text() != m_text) {
        return;
    }
    if (m_edit->cursorPosition() != m_cursor || m_edit->selectionStart() != m_selectionStart
        || static_cast<int>(m_edit->selectedText().size()) != m_selectionLength) {
        ++m_placeMoves;
    }
    Remember();
}

std::optional<QString> TypedLine::typedByTheEdit() const
{
    if (m_edit == nullptr) {
        return std::nullopt;
    }
    const bool selected = m_selectionStart >= 0 && m_selectionLength > 0;
    const auto from = static_cast<qsizetype>(selected ? m_selectionStart : m_cursor);
    const auto to = static_cast<qsizetype>(selected ? m_selectionStart + m_selectionLength : m_cursor);
    const QString now = m_edit->text();
    const qsizetype kept = m_text.size() - (to - from);
    if (from > m_text.size() || to > m_text.size() || now.size() <= kept) {
        return std::nullopt;
    }
    const qsizetype typed = now.size() - kept;
    if (QStringView(now).left(from) != QStringView(m_text).left(from)
        || QStringView(now).mid(from + typed) != QStringView(m_text).mid(to)) {
        return std::nullopt;
    }
    return now.mid(from, typed);
}

void TypedLine::Report(const std::function<void()>& report)
{
    const std::optional<QString> typed = typedByTheEdit();
    m_typesAPoint = typed && std::any_of(typed->begin(), typed->end(), isPoint);
    m_digitsAfterPoint = typed && m_refusedPoint == m_placeMoves && std::all_of(typed->begin(), typed->end(), isDigit);
    m_refused = false;
    m_reporting = true;
    report();
    m_reporting = false;
    // A point refused starts its fraction, and its digits refused with it go on with it; anything else ends it.
    if (m_refused && (m_typesAPoint || m_digitsAfterPoint)) {
        m_refusedPoint = m_placeMoves;
    } else {
        m_refusedPoint.reset();
    }
    m_digitsAfterPoint = false;
    m_typesAPoint = false;
    Remember();
}

void TypedLine::Remember()
{
    if (m_edit == nullptr || m_reporting) {
        return;
    }
    m_text = m_edit->text();
    m_cursor = m_edit->cursorPosition();
    m_selectionStart = m_edit->selectionStart();
    m_selectionLength = static_cast<int>(m_edit->selectedText().size());
}

void TypedLine::Refuse()
{
    if (m_edit == nullptr || !m_reporting) {
        return;
    }
    m_refused = true;
    m_edit->setText(m_text);
    if (m_selectionStart >= 0 && m_selectionLength > 0) {
        // A selection made leftwards keeps its caret at its start.
        if (m_cursor == m_selectionStart) {
            m_edit->setSelection(m_selectionStart + m_selectionLength, -m_selectionLength);
        } else {
            m_edit->setSelection(m_selectionStart, m_selectionLength);
        }
    } else {
        m_edit->setCursorPosition(m_cursor);
    }
}
