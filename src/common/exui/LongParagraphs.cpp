#include "common/exui/LongParagraphs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <vector>

namespace {

// The user state of a block that continues the paragraph of the block before it. Blocks the user makes by
// typing a line break get Qt's default, -1.
constexpr int kSoftBreak = 0x50F7;
// How far back a cut looks for a blank to follow, so that a word is not split across two lines.
constexpr qsizetype kBlankSearch = 80;

bool continues(const QTextBlock& block)
{
    return block.isValid() && block.userState() == kSoftBreak;
}

// The text units a block's break before it stands for: a hard break is CR LF, a soft one nothing.
int breakBefore(const QTextBlock& block)
{
    return continues(block) ? 0 : 2;
}

// Where a piece of `text` that starts at `from` is cut to hold at most up to `limit`: after a blank among the
// last characters before `limit`, else at `limit`, never inside a surrogate pair or before a combining mark.
qsizetype cutPoint(const QString& text, qsizetype from, qsizetype limit)
{
    if (limit <= from) {
        return from;
    }
    for (qsizetype at = limit; at > from && at > limit - kBlankSearch; --at) {
        if (text.at(at - 1).isSpace()) {
            return at;
        }
    }
    qsizetype at = limit;
    while (at > from + 1 && at < text.size() && (text.at(at).isLowSurrogate() || text.at(at).isMark())) {
        --at;
    }
    return at;
}

// toPlainText's reading of a document's own characters.
void appendPlain(QString& out, QStringView units)
{
    const qsizetype start = out.size();
    out += units;
    for (qsizetype i = start; i < out.size(); ++i) {
        const char16_t unit = out.at(i).unicode();
        if (unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator || unit == 0xFDD0 || unit == 0xFDD1) {
            out[i] = QLatin1Char('\n');
        } else if (unit == QChar::Nbsp) {
            out[i] = QLatin1Char(' ');
        }
    }
}

} // namespace

void LongParagraphs::Insert(QTextDocument& document, int position, const QString& given, bool cut)
{
    // Every character the document takes as a block break is a hard line break here.
    QString text = given;
    for (const char16_t breaking : {char16_t(QChar::ParagraphSeparator), char16_t(0xFDD0), char16_t(0xFDD1)}) {
        text.replace(QChar(breaking), QLatin1Char('\n'));
    }
    const int at = DocumentPosition(document, position);
    const QTextBlock block = document.findBlock(at);
    const int state = block.userState();
    const qsizetype before = at - block.position();
    const qsizetype after = block.length() - 1 - before;
    const qsizetype longest = cut ? kLongestBlock : text.size() + before + after + 1;

    // The text as the document takes it, with a break for every hard line break and every cut; `soft` tells
    // them apart, in order.
    QString shown;
    shown.reserve(text.size() + text.size() / kLongestBlock + 2);
    std::vector<bool> soft;
    qsizetype run = before;
    qsizetype lineStart = 0;
    while (true) {
        const qsizetype found = text.indexOf(QLatin1Char('\n'), lineStart);
        const qsizetype lineEnd = found < 0 ? text.size() : found;
        qsizetype from = lineStart;
        while (lineEnd - from > longest - run) {
            const qsizetype to = cutPoint(text, from, from + (longest - run));
            shown += QStringView(text).mid(from, to - from);
            shown += QLatin1Char('\n');
            soft.push_back(true);
            from = to;
            run = 0;
        }
        shown += QStringView(text).mid(from, lineEnd - from);
        run += lineEnd - from;
        if (found < 0) {
            break;
        }
        shown += QLatin1Char('\n');
        soft.push_back(false);
        run = 0;
        lineStart = found + 1;
    }
    // The last line goes on with the rest of the block it went into.
    if (run > 0 && after > 0 && run + after > longest) {
        shown += QLatin1Char('\n');
        soft.push_back(true);
    }

    QTextCursor cursor(&document);
    cursor.setPosition(at);
    // One change for the layout, however many blocks it makes.
    cursor.beginEditBlock();
    cursor.insertText(shown);
    cursor.endEditBlock();
    // Blocks made by an insertion start with Qt's default state; the block it went into keeps its own.
    QTextBlock marked = document.findBlock(at);
    marked.setUserState(state);
    for (const bool isSoft : soft) {
        marked = marked.next();
        marked.setUserState(isSoft ? kSoftBreak : -1);
    }
}

QString LongParagraphs::PlainText(const QTextDocument& document, int from, int to)
{
    QString out;
    out.reserve(std::max(0, to - from));
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to; block = block.next()) {
        // The break before the block lies inside the range.
        if (block.position() > from && !continues(block)) {
            out += QLatin1Char('\n');
        }
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        if (end > start) {
            appendPlain(out, QStringView(block.text()).mid(start, end - start));
        }
    }
    return out;
}

QString LongParagraphs::PlainText(const QTextDocument& document)
{
    return PlainText(document, 0, document.characterCount() - 1);
}

int LongParagraphs::DocumentPosition(const QTextDocument& document, int position)
{
    const int end = document.characterCount() - 1;
    if (position < 0) {
        return end;
    }
    int remaining = position;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        if (remaining <= length) {
            return block.position() + remaining;
        }
        remaining -= length;
        const QTextBlock next = block.next();
        if (!next.isValid()) {
            break;
        }
        // Between the CR and the LF of a hard break: before the break.
        if (remaining < breakBefore(next)) {
            return block.position() + length;
        }
        remaining -= breakBefore(next);
    }
    return end;
}

int LongParagraphs::TextPosition(const QTextDocument& document, int documentPosition)
{
    int position = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int length = block.length() - 1;
        if (documentPosition <= block.position() + length) {
            return position + std::max(0, documentPosition - block.position());
        }
        position += length;
        if (block.next().isValid()) {
            position += breakBefore(block.next());
        }
    }
    return position;
}
