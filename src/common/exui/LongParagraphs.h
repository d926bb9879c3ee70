#pragma once

#include <QString>

class QTextDocument;

// Qt lays out a paragraph of a plain-text document as one piece, in time that grows with the square of its
// length: one unbroken paragraph of a few hundred thousand characters holds the window for seconds. A box that
// shows what a service sends keeps its paragraphs in blocks of at most kLongestBlock characters: a block that
// continues its paragraph starts after a soft break, which the box shows as an early line end and which the
// box's text never holds.
//
// Positions are code units of the box's text: hard line breaks count as CR LF, soft breaks not at all. The text
// is the document's as QTextDocument::toPlainText gives it, soft breaks left out.
class LongParagraphs
{
public:
    static constexpr int kLongestBlock = 2000;

    // Inserts `text` (line breaks as LF) at the text position `position` (negative or past the end: at the end).
    // With `cut`, every paragraph the insertion makes longer than kLongestBlock is cut with soft breaks, a cut
    // following a blank among the last characters before it where there is one.
    static void Insert(QTextDocument& document, int position, const QString& text, bool cut);
    // The text between two document positions, line breaks as LF.
    static QString PlainText(const QTextDocument& document, int from, int to);
    static QString PlainText(const QTextDocument& document);
    // A text position's place in the document (the end for a negative one or one past the end), and back.
    static int DocumentPosition(const QTextDocument& document, int position);
    static int TextPosition(const QTextDocument& document, int documentPosition);
};
