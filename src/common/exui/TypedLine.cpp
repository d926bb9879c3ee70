#include "common/exui/TypedLine.h"

#include <QLineEdit>

void TypedLine::Follow(QLineEdit* edit, QObject* context)
{
    m_edit = edit;
    // A caret moved or a selection made between edits is what a refused edit goes back to. Qt may report the caret
    // of an edit before the edit itself (an input method's commit does): a caret in a text not yet reported is not
    // taken. A text is taken once it has been reported, or when the program set it.
    QObject::connect(edit, &QLineEdit::cursorPositionChanged, context, [this] { rememberPlace(); });
    QObject::connect(edit, &QLineEdit::selectionChanged, context, [this] { rememberPlace(); });
    QObject::connect(edit, &QLineEdit::textChanged, context, [this] { Remember(); });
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
