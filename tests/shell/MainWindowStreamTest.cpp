/*
 * Checks how a main window is written to a byte stream and read back. Source and target start with
 * different values, so a member that kept its old value can be told from one that was read. The
 * tests compare a full round trip, cut the stream at chosen lengths, and write into a store that
 * holds too little. The expected lengths are summed by hand from the members, so a member added to
 * the stream changes these sums too.
 */
#include "common/ByteBuffer.h"
#include "common/MemoryByteStore.h"
#include "common/ObjectStream.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/ui/PageOf.h"

#include <gtest/gtest.h>
#include <string_view>

namespace {

using W = MainWindow;

void fill(W& w)
{
    PageOf<OutpatientPage>(w).consultation.currentRecordNumber = Text("MR20240001");
    PageOf<OutpatientPage>(w).consultation.currentPatientId = Text("患者7");
    // The buffers differ in length (8, 3 and 14 bytes), so a read into the wrong member shows.
    // elementSkin509 stays unset here but is filled in fillOther: the round trip must replace an
    // old buffer with an empty one.
    w.elementSkin505 = ByteBuffer(std::string_view("skin-505"));
    w.elementSkin508 = ByteBuffer(std::string_view("508"));
    w.elementSkin510 = ByteBuffer(std::string_view("skin-510-bytes"));
    w.subscriptionIndex = 7;
    w.noticeText = Text("完成收费，请到药房进行发药处理！");
    w.updateLink = Text("http://127.0.0.1/vantiro.exe");
}

// What a later read must not touch.
void fillOther(W& w)
{
    PageOf<OutpatientPage>(w).consultation.currentRecordNumber = Text("old record");
    PageOf<OutpatientPage>(w).consultation.currentPatientId = Text("old patient");
    w.elementSkin505 = ByteBuffer(std::string_view("old"));
    w.elementSkin509 = ByteBuffer(std::string_view("old 509"));
    w.subscriptionIndex = 99;
    w.noticeText = Text("old notice");
    w.updateLink = Text("old link");
}

ByteBuffer streamOf(const W& w)
{
    MemoryByteStore store;
    ObjectStream stream(&store);
    w.Serialize(stream);
    EXPECT_EQ(stream.State(), ObjectStream::kGood);
    return store.Bytes();
}

// Bytes a text takes in the stream: a 4-byte length, then its UTF-16 units and a closing zero
// unit. "MR20240001" has 10 units, so 4 + 2 * 11 = 26. An empty text is the length alone.
size_t textSize(const Text& text)
{
    return 4 + (text.IsEmpty() ? 0 : 2 * (text.Length() + 1));
}

TEST(MainWindowStream, WritesTheLayoutIdAndTheValuesInMemberOrderAndReadsThemBack)
{
    W source;
    fill(source);
    const ByteBuffer bytes = streamOf(source);

    // The layout resource id leads, then the open visit's record number as UTF-16LE with its zero unit.
    ASSERT_GE(bytes.Size(), 12u);
    // 0x01F4 is 500, low byte first; 0x16 is 22, the bytes of ten units and the zero unit. The
    // explicit sizes matter: without them the views would end at the first zero byte.
    EXPECT_EQ(bytes.View().substr(0, 8), std::string_view("\xF4\x01\x00\x00\x16\x00\x00\x00", 8));
    EXPECT_EQ(bytes.View().substr(8, 4), std::string_view("M\0R\0", 4));
    // Nothing but the values: no control, thread, clock or connection object adds a byte.
    const size_t expected = 4 + textSize(PageOf<OutpatientPage>(source).consultation.currentRecordNumber)
                            + textSize(PageOf<OutpatientPage>(source).consultation.currentPatientId) + 4 + 8 + 4 + 3 + 4
                            + 0 + 4 + 14 + 4 + textSize(source.noticeText) + textSize(source.updateLink);
    EXPECT_EQ(bytes.Size(), expected);

    W target;
    fillOther(target);
    MemoryByteStore store(bytes);
    ObjectStream stream(&store);
    target.Deserialize(stream);
    EXPECT_EQ(stream.State(), ObjectStream::kGood);
    // Equal values alone would not show bytes left unread at the end.
    EXPECT_EQ(store.ReadPosition(), bytes.Size());
    EXPECT_EQ(target.LayoutResourceId(), W::kLayoutResourceId);
    EXPECT_EQ(PageOf<OutpatientPage>(target).consultation.currentRecordNumber,
              PageOf<OutpatientPage>(source).consultation.currentRecordNumber);
    EXPECT_EQ(PageOf<OutpatientPage>(target).consultation.currentPatientId,
              PageOf<OutpatientPage>(source).consultation.currentPatientId);
    EXPECT_EQ(target.elementSkin505, source.elementSkin505);
    EXPECT_EQ(target.elementSkin508, source.elementSkin508);
    EXPECT_TRUE(target.elementSkin509.IsEmpty());
    EXPECT_EQ(target.elementSkin510, source.elementSkin510);
    EXPECT_EQ(target.subscriptionIndex, 7);
    EXPECT_EQ(target.noticeText, source.noticeText);
    EXPECT_EQ(target.updateLink, source.updateLink);

    // A copy carries the same values, so it writes the same stream; it is still not equal to its source.
    const auto clone = source.CloneObject();
    EXPECT_EQ(streamOf(*clone), bytes);
    EXPECT_FALSE(clone->Equals(source));
    EXPECT_TRUE(source.Equals(source));
}

TEST(MainWindowStream, AShortStreamStopsAtTheFirstMemberItCannotReadAndLeavesTheRest)
{
    W source;
    fill(source);
    const ByteBuffer bytes = streamOf(source);
    // With the values of fill, the record ends at 4 + 26 = 30 and the index at 30 + 12 + 12 + 7 +
    // 4 + 18 + 4 = 87.
    const size_t afterRecord = 4 + textSize(PageOf<OutpatientPage>(source).consultation.currentRecordNumber);
    const size_t afterIndex = afterRecord + textSize(PageOf<OutpatientPage>(source).consultation.currentPatientId) + 4
                              + 8 + 4 + 3 + 4 + 4 + 14 + 4;

    // False has two meanings here: for recordRead and indexRead it demands the old value, for
    // patientEmptied and noticeEmptied it only skips the check.
    struct Case
    {
        const char* name;
        size_t length;
        bool recordRead;
        bool patientEmptied;
        bool indexRead;
        bool noticeEmptied;
    };
    // A text whose read fails ends up empty, not old. At length 36 the patient id has its 4-byte
    // length but only 2 of its 8 bytes; at 87 the notice lacks even its length.
    const Case cases[] = {
        {"empty", 0, false, false, false, false},
        {"inside the patient id", afterRecord + 6, true, true, false, false},
        {"after the registration", afterIndex, true, false, true, true},
        {"inside the update link", bytes.Size() - 3, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W target;
        fillOther(target);
        MemoryByteStore store(ByteBuffer(bytes.Data(), c.length));
        ObjectStream stream(&store);
        target.Deserialize(stream);
        EXPECT_EQ(stream.State(), ObjectStream::kReadFailed);
        EXPECT_EQ(target.LayoutResourceId(), W::kLayoutResourceId);
        EXPECT_EQ(PageOf<OutpatientPage>(target).consultation.currentRecordNumber,
                  c.recordRead ? PageOf<OutpatientPage>(source).consultation.currentRecordNumber : Text("old record"));
        if (c.patientEmptied) {
            EXPECT_TRUE(PageOf<OutpatientPage>(target).consultation.currentPatientId.IsEmpty());
            EXPECT_EQ(target.elementSkin505, ByteBuffer(std::string_view("old")));
        }
        EXPECT_EQ(target.subscriptionIndex, c.indexRead ? 7 : 99);
        if (c.noticeEmptied) {
            EXPECT_TRUE(target.noticeText.IsEmpty());
        }
        // The read stopped before the last member, which keeps its value.
        EXPECT_EQ(target.updateLink, Text(c.length == bytes.Size() - 3 ? "" : "old link"));

        // Once failed, the stream reads nothing more.
        W again;
        fillOther(again);
        again.Deserialize(stream);
        EXPECT_EQ(PageOf<OutpatientPage>(again).consultation.currentRecordNumber, Text("old record"));
        EXPECT_EQ(stream.State(), ObjectStream::kReadFailed);
    }
}

TEST(MainWindowStream, AWriteThatDoesNotCompleteStopsTheStream)
{
    W source;
    fill(source);
    // Room for 10 bytes: the id, the record's length and its first unit, 4 + 4 + 2. The part that
    // fitted stays in the store, and the second Serialize must add nothing to it.
    MemoryByteStore store(ByteBuffer(), 10);
    ObjectStream stream(&store);
    source.Serialize(stream);
    EXPECT_EQ(stream.State(), ObjectStream::kWriteFailed);
    EXPECT_EQ(store.Bytes().Size(), 10u);
    source.Serialize(stream);
    EXPECT_EQ(store.Bytes().Size(), 10u);
    EXPECT_EQ(stream.State(), ObjectStream::kWriteFailed);
}

} // namespace
