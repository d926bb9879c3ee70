#pragma once

#include "common/exui/ExuiControl.h"
#include "common/exui/TypedLine.h"

#include <cstdint>

class QLineEdit;
class QPlainTextEdit;

// An edit box: one line (QLineEdit) or, with layout option "multiline" = "1", several (QPlainTextEdit).
// Attributes: 8 text (line breaks read as CR LF), 10 style flags (kept), 13 font. Own event 0: the content
// changed by the user (typing, pasting, an input method's commit); the program's own changes raise nothing.
// Layout options: "password" = "1" hides the characters, "readonly" = "1", "placeholder" = a hint text.
// Text positions are code units of the box's text, a line break counting as its CR LF. A read-only box of
// several lines takes a paragraph of any length in time linear in it (see LongParagraphs).
class EditBoxEx : public ExuiControl
{
public:
    EditBoxEx();
    void SetAttribute(int32_t attribute, const ExuiValue& value) override;
    ExuiValue GetAttribute(int32_t attribute) const override;
    void Configure(const ExuiLayoutEntry& entry) override;
    void ApplyLayout(const ExuiLayoutEntry& entry) override;

    // At -1 appends, at 0 prepends, elsewhere inserts before that code unit.
    void InsertText(int32_t position, const Text& text);
    void SetInsertCursor(int32_t position);
    int32_t InsertCursor() const;
    // Keeps the text of a one-line box clear of controls laid over its edges (pixels left and right).
    void SetTextMargins(int32_t left, int32_t right);
    Text GetText() const;
    bool IsMultiline() const { return m_multiline; }
    // When a person last changed the box's content, on the kit's clock of typing (0: never); the program's own
    // changes do not count. The clock moves on with every such change in any box, so that a form can tell whether
    // it has been typed into since it opened.
    uint64_t TypedAt() const { return m_typedAt; }
    static uint64_t TypingClock();
    // Takes back the person's edit being reported (called from the content-changed event of a one-line box): the
    // box shows again the text, the caret and the selection it had before that key, paste or commit, so that a
    // refused key refuses only itself and the keys after it land where they would have without it.
    void RefuseEdit();
    // During the content-changed event: the edit only types digits straight on after a refused decimal point (see
    // TypedLine): a box of numbers refuses them with it.
    bool DigitsAfterARefusedPoint() const { return m_typedLine.DigitsAfterARefusedPoint(); }

    static constexpr int32_t kText = 8;
    static constexpr int32_t kStyle = 10;
    static constexpr int32_t kFont = 13;
    static constexpr int kTextChanged = 0;

protected:
    QWidget* createWidget(QWidget* parent) override;
    void onCreated() override;

private:
    void setText(const Text& text);
    QLineEdit* line() const;
    QPlainTextEdit* block() const;

    void typed();

    bool m_multiline = false;
    bool m_settingText = false;
    TypedLine m_typedLine;
    uint64_t m_typedAt = 0;
};

void SetAttribute_EditBoxEx(EditBoxEx& box, int32_t attribute, const ExuiValue& value);
ExuiValue GetAttribute_EditBoxEx(const EditBoxEx& box, int32_t attribute);
void InsertText_EditBoxEx(EditBoxEx& box, int32_t position, const ExuiValue& text);
void SetInsertCursor_EditBoxEx(EditBoxEx& box, int32_t position);
