/*
 * Puts long texts into documents through LongParagraphs::Insert, then checks both how the blocks
 * were cut and that the reading side gives the text back. The first tests work on bare
 * QTextDocuments, while the fixture's tests go through answerEdit and look at the document behind
 * its widget. Positions are counted as if each line break were CR LF, whereas PlainText is
 * normalised by withCrLf before it is compared. Cuts inside a paragraph must therefore never show
 * up in a text or shift a position.
 */
#include "common/exui/LongParagraphs.h"

#include "SampleWindow.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/UiBounds.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <chrono>
#include <gtest/gtest.h>
#include <string>

// Long paragraphs in a box that shows what a service sends: kept in bounded blocks, read back exactly.

namespace {

// Sizes below are multiples of this limit, so the texts still need several blocks if it changes.
constexpr int kLongest = LongParagraphs::kLongestBlock;

// The run holds no blank, so a cut has no word end to fall on. The letters cycle through the
// alphabet, so a lost or moved character shows up in a comparison.
QString letters(int count)
{
    QString text(count, QLatin1Char('a'));
    for (int i = 0; i < count; ++i) {
        text[i] = QLatin1Char(static_cast<char>('a' + i % 26));
    }
    return text;
}

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Expects bare LF: a text that already has CR LF would come out with CR CR LF. The parameter is a
// copy, so the caller's text stays as it was.
QString withCrLf(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

int longestBlock(const QTextDocument& document)
{
    int longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // QTextBlock::length() also counts the block's separator, hence the minus one.
        longest = std::max(longest, block.length() - 1);
    }
    return longest;
}

TEST(LongParagraphs, InsertedTextReadsBackExactlyWhileNoBlockPassesTheLongest)
{
    const QString unbroken = letters(5 * kLongest + 17);
    const QString words = repeated(QStringLiteral("wind-cold "), kLongest);
    // A musical clef is a surrogate pair: no cut may fall between its halves.
    const QString pairs = repeated(QStringLiteral("\U0001D11E"), kLongest + 3);
    const struct
    {
        const char* name;
        QString start;
        // An offset into the start text with CR LF breaks; negative or past the end means append.
        // After "主诉\n" it is 4: two characters, CR and LF.
        int position;
        QString inserted;
    } cases[] = {
        {"an unbroken paragraph into an empty box", QString(), 0, unbroken},
        {"appended to a long paragraph", unbroken, -1, unbroken},
        {"into the middle of a long paragraph", unbroken, 3 * kLongest + 5, "xyz\n" + unbroken + "\nend"},
        {"before a long paragraph", unbroken, 0, unbroken},
        {"after the first line", QStringLiteral("主诉\n") + unbroken, 4, unbroken},
        {"a paragraph of words", QString(), 0, words},
        {"surrogate pairs", QString(), 0, pairs},
        {"short lines", QStringLiteral("主诉\n头痛"), 2, QStringLiteral("三日\n恶寒")},
        {"past the end", QStringLiteral("主诉"), 99, QStringLiteral("头痛")},
        {"a paragraph separator", QString(), 0, QStringLiteral("风寒\u2029表证")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument document;
        // The start goes in with cutting allowed too, so the second insertion meets a document
        // that may already hold soft breaks.
        LongParagraphs::Insert(document, 0, c.start, true);
        LongParagraphs::Insert(document, c.position, c.inserted, true);

        QString expected = withCrLf(c.start);
        const qsizetype at = c.position < 0 || c.position > expected.size() ? expected.size() : c.position;
        // A paragraph separator counts as a line break, so U+2029 between two words is expected
        // back as CR LF.
        expected.insert(at, withCrLf(QString(c.inserted).replace(QChar::ParagraphSeparator, QLatin1Char('\n'))));
        EXPECT_TRUE(withCrLf(LongParagraphs::PlainText(document)) == expected);
        EXPECT_LE(longestBlock(document), kLongest);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QString text = block.text();
            EXPECT_FALSE(!text.isEmpty() && text.back().isHighSurrogate()) << block.blockNumber();
        }
    }
}

TEST(LongParagraphs, ACutFollowsABlankAndABoxThatIsTypedInIsNeverCut)
{
    QTextDocument cut;
    LongParagraphs::Insert(cut, 0, repeated(QStringLiteral("wind-cold "), kLongest), true);
    ASSERT_GT(cut.blockCount(), 1);
    // Stops before the last block, which ends with the text and not at a cut.
    for (QTextBlock block = cut.begin(); block.next().isValid(); block = block.next()) {
        EXPECT_TRUE(block.text().endsWith(QLatin1Char(' '))) << block.blockNumber();
    }

    QTextDocument typed;
    // With false as the last argument only the hard break divides the text: two blocks, the first
    // three times the limit long.
    LongParagraphs::Insert(typed, 0, letters(3 * kLongest) + "\n" + letters(10), false);
    EXPECT_EQ(typed.blockCount(), 2);
}

// Every position of the text finds its place in the document and back, across hard and soft breaks; a position
// between the CR and the LF of a line break is taken as the one before it.
TEST(LongParagraphs, PositionsCountLineBreaksAsCrLfAndSoftBreaksAsNothing)
{
    QTextDocument document;
    const QString text = QStringLiteral("ab\n") + letters(2 * kLongest + 100) + QStringLiteral("\ncd");
    LongParagraphs::Insert(document, 0, text, true);
    // Three hard lines alone would give three blocks; a fourth proves that a soft break is among
    // the positions tried.
    ASSERT_GT(document.blockCount(), 3);
    const QString shown = withCrLf(text);
    for (int position = 0; position <= shown.size(); ++position) {
        // In "ab\r\n" position 3 lies between CR and LF, so it must come back as 2.
        const bool insideBreak = position > 0 && shown.at(position - 1) == QLatin1Char('\r');
        const int back = LongParagraphs::TextPosition(document, LongParagraphs::DocumentPosition(document, position));
        ASSERT_EQ(back, insideBreak ? position - 1 : position) << position;
    }
    // characterCount() includes the final block separator, so one less is the last place a cursor
    // can stand.
    EXPECT_EQ(LongParagraphs::DocumentPosition(document, -1), document.characterCount() - 1);
    EXPECT_EQ(LongParagraphs::DocumentPosition(document, 1 << 30), document.characterCount() - 1);
}

// A fatal failure in SetUp keeps the test body from running, so the tests use the window without
// checking it again.
class LongParagraphBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Text error;
        ASSERT_TRUE(window.Build(SampleLayoutPath(), &error)) << error.ToUtf8();
        ASSERT_TRUE(ExuiTestDriver::ShowAndActivate(window.TopWidget()));
        SetAttribute_TabPanelEx(window.pages, TabPanelEx::kCurrentPage, 1);
    }

    QPlainTextEdit* answerWidget() const { return static_cast<QPlainTextEdit*>(window.answerEdit.Widget()); }

    SampleWindow window;
};

// What the box holds and what is copied from it is the text as given, without the breaks that only show it.
TEST_F(LongParagraphBox, TheTextAndACopyHoldNoSoftBreak)
{
    const Text paragraph = Text::FromUtf8(letters(3 * kLongest).toStdString());
    window.answerEdit.SetAttribute(EditBoxEx::kText, ExuiValue(Text("风寒表证\r\n") + paragraph));
    // No break stands between the two paragraphs, so they join into one line of six times the
    // limit.
    window.answerEdit.InsertText(-1, paragraph + "\r\n");
    window.answerEdit.InsertText(0, Text("【答】"));
    const Text expected = Text("【答】风寒表证\r\n") + paragraph + paragraph + "\r\n";
    EXPECT_TRUE(window.answerEdit.GetText() == expected);
    EXPECT_LE(longestBlock(*answerWidget()->document()), kLongest);
    // The joined line needs at least six blocks, and the first line and the empty last one add
    // two.
    EXPECT_GT(answerWidget()->document()->blockCount(), 6);

    answerWidget()->selectAll();
    answerWidget()->copy();
    // The clipboard text has LF breaks, so a soft break copied as a newline would make the two
    // differ.
    EXPECT_TRUE(QApplication::clipboard()->text() == QString::fromStdU16String(expected.Units()).replace("\r\n", "\n"));
}

// An unbroken paragraph of a million characters is taken, laid out and drawn in well under the seconds a single
// block of it took.
TEST_F(LongParagraphBox, AMillionCharactersInOneParagraphAreShownAtOnce)
{
    const Text paragraph = Text::FromUtf8(letters(1000000).toStdString());
    const auto start = std::chrono::steady_clock::now();
    window.answerEdit.InsertText(-1, paragraph);
    // repaint() draws at once instead of queuing an update, so the drawing falls inside the
    // measured time. The second one, after the move to the end, covers the last blocks as well.
    answerWidget()->repaint();
    answerWidget()->moveCursor(QTextCursor::End);
    answerWidget()->repaint();
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(UiBounds::kSanitizedBuild ? 3000 : 500));
    EXPECT_EQ(window.answerEdit.GetText().Length(), paragraph.Length());
}

} // namespace
