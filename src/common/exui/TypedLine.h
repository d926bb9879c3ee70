#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QObject;

// What a one-line box (an edit box's, a combo's) showed before the person's edit being reported: its text, caret and
// selection. A box whose check refuses that edit goes back to it, so that a refused key refuses only itself: the keys
// after it land where they would have without it (a "-" typed over a selected 8, then 2, gives 2, not 82).
//
// The one exception is a decimal point refused in a box of numbers: the digits typed straight on after it are its
// fraction, wherever the point stood (after digits, first in the box, over a selection). Taken alone, they would make
// another figure of what was typed: "2.9" doses would become 29, ".25" would become 25, a discount of ".5" would be 5.
// The box's check asks DigitsAfterARefusedPoint and refuses them with the point, until the person puts the caret
// elsewhere, presses another key or leaves the box.
class TypedLine
{
public:
    TypedLine();
    ~TypedLine();
    TypedLine(const TypedLine&) = delete;
    TypedLine& operator=(const TypedLine&) = delete;

    // Follows `edit`'s caret, selection, keys and focus between edits; `context` ends the following. `keys`, when
    // given, is the widget that takes the keys and the focus for `edit` (an editable combo's).
    void Follow(QLineEdit* edit, QObject* context, QObject* keys = nullptr);
    // Runs `report` (the box's content-changed event of the person's edit), during which Refuse may take it back.
    void Report(const std::function<void()>& report);
    // Puts back what the box showed before the edit being reported; nothing outside a report.
    void Refuse();
    // The program set the box's text or caret: that is what a later edit would go back to.
    void Remember();
    // During a report: the edit only types digits straight on after a decimal point ("." "．" "。") whose edit was
    // refused, where that point was typed, with nothing between (no caret put elsewhere, no other key, the box not
    // left).
    bool DigitsAfterARefusedPoint() const { return m_digitsAfterPoint; }
    // Counts what ends the fraction of a refused point between edits: a caret moved or a selection made (by a key, a
    // click or the program), a key pressed other than a digit, the focus coming or going.
    uint64_t PlaceMoves() const { return m_placeMoves; }

private:
    class KeyWatch;

    void rememberPlace();
    // What the edit being reported typed in place of the selection or at the caret it found; nothing when the edit
    // did anything else (a deletion).
    std::optional<QString> typedByTheEdit() const;

    QLineEdit* m_edit = nullptr;
    bool m_reporting = false;
    QString m_text;
    int m_cursor = 0;
    int m_selectionStart = -1;
    int m_selectionLength = 0;
    uint64_t m_placeMoves = 0;
    // The count of place moves standing when a point's edit was refused; none once anything else happened.
    std::optional<uint64_t> m_refusedPoint;
    bool m_digitsAfterPoint = false;
    // The edit being reported typed a decimal point.
    bool m_typesAPoint = false;
    bool m_refused = false;
    std::unique_ptr<KeyWatch> m_keyWatch;
};
