/*
 * Holds text in one of two Qt widgets, a single-line edit or a text area, as m_multiline chooses;
 * methods ask line() and block() which one is in use. What the user types runs through typed(),
 * which stamps the box and has m_typedLine raise the text-changed event. The program's own changes
 * are made with m_settingText raised, so the text area's change signal does not pass for typing.
 * Text area content goes through LongParagraphs, which keeps its soft breaks out of the text given
 * back.
 */
#include "common/exui/EditBoxEx.h"

#include "common/exui/ExuiFont.h"
#include "common/exui/ExuiLayout.h"
#include "common/exui/LongParagraphs.h"

#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Qt holds line breaks as LF; the code gets and gives CR LF.
QString toQtBreaks(QString text)
{
    // The pair has to go first: replacing single CRs before it would turn one CR LF into two line
    // breaks. "a\r\nb\rc" becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Expects LF breaks only; a CR LF already in the text would come out as CR CR LF.
QString toCodeBreaks(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// A box of several lines whose copied text leaves out the soft breaks of its long paragraphs.
class TextArea : public QPlainTextEdit
{
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // Qt calls this for copying, cutting and dragging, and takes ownership of the returned data.
    // Only plain text is offered.
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor selection = textCursor();
        auto* data = new QMimeData;
        data->setText(LongParagraphs::PlainText(*document(), selection.selectionStart(), selection.selectionEnd()));
        return data;
    }
};

// Boxes live on the UI thread only.
uint64_t g_typingClock = 0;

} // namespace

EditBoxEx::EditBoxEx()
    : ExuiControl(ControlType::EditBoxEx, 2)
{}

// Has to run before createWidget, which picks the widget by this flag. Changing the flag
// afterwards would make line() and block() cast the widget to the wrong class.
void EditBoxEx::Configure(const ExuiLayoutEntry& entry)
{
    m_multiline = entry.Option("multiline") == Text("1");
}

QWidget* EditBoxEx::createWidget(QWidget* parent)
{
    if (m_multiline) {
        auto* edit = new TextArea(parent);
        // Tab moves on to the next control, as in a single-line box, instead of typing a tab
        // character.
        edit->setTabChangesFocus(true);
        return edit;
    }
    return new QLineEdit(parent);
}

// Null for a text area, and also while there is no widget. As block() does the same, the if/else
// chains on the two do nothing before the widget exists.
QLineEdit* EditBoxEx::line() const
{
    return m_multiline ? nullptr : static_cast<QLineEdit*>(Widget());
}

QPlainTextEdit* EditBoxEx::block() const
{
    return m_multiline ? static_cast<QPlainTextEdit*>(Widget()) : nullptr;
}

void EditBoxEx::onCreated()
{
    if (QLineEdit* edit = line()) {
        QObject::connect(edit, &QLineEdit::textEdited, context(), [this] { typed(); });
        m_typedLine.Follow(edit, context());
    } else if (QPlainTextEdit* box = block()) {
        // Mouse events of a scrolling widget arrive at its viewport, so watching the box alone
        // would miss them.
        watchWidget(box->viewport());
        QObject::connect(box, &QPlainTextEdit::textChanged, context(), [this] {
            // textChanged also fires for changes made by code, unlike the line edit's textEdited,
            // so the flag has to tell them apart.
            if (!m_settingText) {
                typed();
            }
        });
    }
}

void EditBoxEx::typed()
{
    // One clock serves all boxes, so a higher stamp means typed in later. It is set before the
    // event is reported, so a handler already finds this box the latest.
    m_typedAt = ++g_typingClock;
    m_typedLine.Report([this] { raiseOwn(kTextChanged); });
}

void EditBoxEx::RefuseEdit()
{
    m_settingText = true;
    m_typedLine.Refuse();
    m_settingText = false;
}

// The stamp given last, or 0 before any typing; the box whose m_typedAt equals it was the last one
// typed in.
uint64_t EditBoxEx::TypingClock()
{
    return g_typingClock;
}

void EditBoxEx::ApplyLayout(const ExuiLayoutEntry& entry)
{
    ExuiControl::ApplyLayout(entry);
    const bool readOnly = entry.Option("readonly") == Text("1");
    if (QLineEdit* edit = line()) {
        edit->setReadOnly(readOnly);
        if (entry.Option("password") == Text("1")) {
            edit->setEchoMode(QLineEdit::Password);
        }
        edit->setPlaceholderText(toQString(entry.Option("placeholder")));
    } else if (QPlainTextEdit* box = block()) {
        box->setReadOnly(readOnly);
        // Nothing to undo in a box that only shows: its changes keep no record.
        box->setUndoRedoEnabled(!readOnly);
        box->setPlaceholderText(toQString(entry.Option("placeholder")));
    }
    // Comes after the read-only state is set, because setText hands that state on to
    // LongParagraphs::Insert.
    setText(entry.text);
}

void EditBoxEx::setText(const Text& text)
{
    const QString qt = toQtBreaks(toQString(text));
    // Stays raised over both the clearing and the insertion below, since each can fire textChanged
    // in a text area.
    m_settingText = true;
    if (QLineEdit* edit = line()) {
        edit->setText(qt);
        // Qt leaves the cursor at the end, which scrolls a text longer than the box to its end: a box the
        // person is not typing in shows its text from the start.
        if (!edit->hasFocus()) {
            edit->setCursorPosition(0);
        }
    } else if (QPlainTextEdit* box = block()) {
        box->setPlainText(QString());
        // As setPlainText: the program's text is not a step the person can undo.
        QTextDocument& document = *box->document();
        // The earlier setting is put back afterwards, so a read-only box stays without undo.
        const bool undo = document.isUndoRedoEnabled();
        document.setUndoRedoEnabled(false);
        LongParagraphs::Insert(document, 0, qt, box->isReadOnly());
        document.setUndoRedoEnabled(undo);
        box->moveCursor(QTextCursor::Start);
    }
    m_settingText = false;
    m_typedLine.Remember();
}

Text EditBoxEx::GetText() const
{
    if (const QLineEdit* edit = line()) {
        return fromQString(edit->text());
    }
    if (const QPlainTextEdit* edit = block()) {
        return fromQString(toCodeBreaks(LongParagraphs::PlainText(*edit->document())));
    }
    return Text();
}

void EditBoxEx::SetAttribute(int32_t attribute, const ExuiValue& value)
{
    // The lambda holds copies of the arguments, so a call that is put off does not depend on the
    // caller's value still existing.
    if (deferToUi([=, this] { SetAttribute(attribute, value); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    if (attribute == kText) {
        setText(value.ToText());
    } else if (attribute == kFont) {
        Widget()->setFont(ExuiFont::FromValue(value));
    } else {
        ExuiControl::SetAttribute(attribute, value);
    }
}

ExuiValue EditBoxEx::GetAttribute(int32_t attribute) const
{
    if (!Widget()) {
        return ExuiValue();
    }
    return attribute == kText ? ExuiValue(GetText()) : ExuiControl::GetAttribute(attribute);
}

void EditBoxEx::InsertText(int32_t position, const Text& text)
{
    if (deferToUi([=, this] { InsertText(position, text); })) {
        return;
    }
    if (!Widget()) {
        return;
    }
    const QString piece = toQtBreaks(toQString(text));
    m_settingText = true;
    if (QLineEdit* edit = line()) {
        QString all = edit->text();
        // A negative position or one past the end appends. With "abc" and the piece "XY", position
        // 1 gives "aXYbc" and the cursor at 3; position -1 gives "abcXY" and the cursor at 5.
        const qsizetype at = position < 0 || position > all.size() ? all.size() : position;
        all.insert(at, piece);
        edit->setText(all);
        // setText has moved the cursor to the end of the whole text; this puts it right behind the
        // piece.
        edit->setCursorPosition(static_cast<int>(at + piece.size()));
        m_typedLine.Remember();
    } else if (QPlainTextEdit* box = block()) {
        // A box that only shows (an answer of the AI service) takes a paragraph of any length in bounded time.
        LongParagraphs::Insert(*box->document(), position, piece, box->isReadOnly());
    }
    m_settingText = false;
}

void EditBoxEx::SetTextMargins(int32_t left, int32_t right)
{
    if (deferToUi([=, this] { SetTextMargins(left, right); })) {
        return;
    }
    if (QLineEdit* edit = line()) {
        // A negative margin counts as 0, so -3 and 5 give 0 and 5. A text area ignores the call.
        edit->setTextMargins(std::max(0, left), 0, std::max(0, right), 0);
    }
}

void EditBoxEx::SetInsertCursor(int32_t position)
{
    if (deferToUi([=, this] { SetInsertCursor(position); })) {
        return;
    }
    if (QLineEdit* edit = line()) {
        const int length = static_cast<int>(edit->text().size());
        // Out-of-range positions go to the end: in a text of 5 characters, both -1 and 9 give 5.
        edit->setCursorPosition(position < 0 || position > length ? length : position);
    } else if (QPlainTextEdit* box = block()) {
        QTextCursor cursor = box->textCursor();
        // Soft breaks take up places in the document but not in the text, so positions are
        // converted here and converted back in InsertCursor.
        cursor.setPosition(LongParagraphs::DocumentPosition(*box->document(), position));
        box->setTextCursor(cursor);
    }
}

int32_t EditBoxEx::InsertCursor() const
{
    if (const QLineEdit* edit = line()) {
        return edit->cursorPosition();
    }
    if (const QPlainTextEdit* edit = block()) {
        return LongParagraphs::TextPosition(*edit->document(), edit->textCursor().position());
    }
    return 0;
}

void SetAttribute_EditBoxEx(EditBoxEx& box, int32_t attribute, const ExuiValue& value)
{
    box.SetAttribute(attribute, value);
}

ExuiValue GetAttribute_EditBoxEx(const EditBoxEx& box, int32_t attribute)
{
    return box.GetAttribute(attribute);
}

void InsertText_EditBoxEx(EditBoxEx& box, int32_t position, const ExuiValue& text)
{
    box.InsertText(position, text.ToText());
}

void SetInsertCursor_EditBoxEx(EditBoxEx& box, int32_t position)
{
    box.SetInsertCursor(position);
}
