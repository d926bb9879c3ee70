#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QLineEdit;
class QObject;

// What a one-line box (an edit box's, a combo's) showed before the person's edit being reported: its text, caret and
// selection. A box whose check refuses that edit goes back to it, so that a refused key refuses only itself: the keys
// after it land where they would have without it (a "-" typed over a selected 8, then 2, gives 2, not 82).
class TypedLine
{
public:
    // Follows `edit`'s caret and selection between edits; `context` ends the following.
    void Follow(QLineEdit* edit, QObject* context);
    // Runs `report` (the box's content-changed event of the person's edit), during which Refuse may take it back.
    void Report(const std::function<void()>& report);
    // Puts back what the box showed before the edit being reported; nothing outside a report.
    void Refuse();
    // The program set the box's text or caret: that is what a later edit would go back to.
    void Remember();
    // Counts the carets moved and selections made between edits (by a key, a click or the program), so that a check
    // can tell an edit typed straight on from one typed after the person put the caret elsewhere.
    uint64_t PlaceMoves() const { return m_placeMoves; }

private:
    void rememberPlace();

    QLineEdit* m_edit = nullptr;
    bool m_reporting = false;
    QString m_text;
    int m_cursor = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
    uint64_t m_placeMoves = 0;
};
