#include "common/exui/TypedLine.h"

#include <QLineEdit>

void TypedLine::Follow(QLineEdit* edit, QObject* context)
{
    m_edit = edit;
    // Qt reports an edit's caret and selection after the edit itself: what they are between edits is what a refused
    // edit goes back to.
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, context, [this] { Remember(); });
    QObject::connect(edit, &QLineEdit::selectionChanged, context, [this] { Remember(); });
    QObject::connect(edit, &QLineEdit::textChanged, context, [this] { Remember(); });
    Remember();
}

void TypedLine::Report(const std::function<void()>& report)
{
    m_reporting = true;
    report();
    m_reporting = false;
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
