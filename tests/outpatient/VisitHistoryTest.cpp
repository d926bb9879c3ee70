#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ElementHost.h"
#include "common/exui/GridElement.h"
#include "common/exui/GridInspector.h"
#include "common/exui/TreeListEx.h"
#include "common/exui/TreeListWidget.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "outpatient/OutpatientPage.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/PageOf.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// The visit history against the scripted clinic. Row 8 of the day's waiting list is 孙海涛 (P1012), whose three
// earlier records the clinic keeps: MZ20261105012 (seven herbs), MZ20260918011 and MZ2026091801, newest first.

namespace {

constexpr uint32_t kBlue = 0xFF0088FF;
constexpr uint32_t kGrey = 0xFF606060;

class VisitHistory : public ClinicWindowFixture
{
protected:
    VisitHistory()
        : ClinicWindowFixture("history")
    {}

    void SetUp() override
    {
        ClinicWindowFixture::SetUp();
        startProgram();
        logInBySms();
        ControlEventArgs args;
        args.values[0] = 1;
        window->ServeControlEvent(ControlEventKind::ToolBarButtonSelected, &window->mainNavBar, args);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(page().waitingListGrid) == 12; }));
        openPatientHistory();
    }

    OutpatientPage& page() const { return PageOf<OutpatientPage>(*window); }
    TreeListEx& tree() const { return page().visitHistoryTree; }

    // Picks row 8 and waits for its past visits: three, and the day's visit once saved.
    void openPatientHistory(int32_t items = 6)
    {
        ControlEventArgs args;
        args.values = {8, 0, 0, AdvancedGridEx::kItemPickCode, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::GridItemSelected, &page().waitingListGrid, args);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return tree().GetItemCount() == items; }));
    }

    void doubleClick(int32_t item)
    {
        ControlEventArgs args;
        args.values = {item, 0, 0, TreeListEx::kItemPickCode, 0, 0, 0, 0};
        window->ServeControlEvent(ControlEventKind::TreeListItemDoubleClicked, &tree(), args);
    }

    bool opened(int32_t item) const { return GetItemSize_TreeListEx(tree(), item) > 50; }
    size_t elementCount() const { return tree().TreeWidget()->Styles().size(); }

    Text text(int32_t item, int32_t element) const
    {
        return tree().GetElementContent(item, 0, element, ElementProperty::kText);
    }

    // Every text written into an item, with the rectangle of its element, in element order.
    struct Drawn
    {
        Text text;
        QRect rect;
    };
    std::vector<Drawn> drawn(int32_t item) const
    {
        std::vector<Drawn> texts;
        const TreeListWidget* widget = tree().TreeWidget();
        for (size_t e = 0; e < widget->Styles().size(); ++e) {
            const ElementData* data = widget->FindElement(item, static_cast<int>(e));
            if (data != nullptr && data->written && widget->Styles()[e].kind == ElementKind::Text) {
                texts.push_back({text(item, static_cast<int32_t>(e)), widget->Styles()[e].rect});
            }
        }
        return texts;
    }
    const Drawn* find(const std::vector<Drawn>& texts, const char* wanted) const
    {
        for (const Drawn& each : texts) {
            if (each.text == Text(wanted)) {
                return &each;
            }
        }
        return nullptr;
    }
};

TEST_F(VisitHistory, TheTreeListsEachPastVisitAsASummaryAndAClosedDetail)
{
    ASSERT_EQ(visitHistoryRows.size(), 3u);
    EXPECT_EQ(page().history.historyDetailHeights, (TextArray{Text("0"), Text("0"), Text("0")}));
    const struct
    {
        const char* diagnosis;
        const char* doctor;
        const char* date;
    } visits[] = {{"胃脘痛（脾胃虚寒证）", "王若兰", "2026年11月5日"},
                  {"感冒（风寒束表证）", "沈济仁", "2026年9月18日"},
                  {"喉痹（风热证）", "沈济仁", "2026年9月18日"}};
    for (int32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(GetItemSize_TreeListEx(tree(), 2 * k), 40);
        EXPECT_EQ(GetItemSize_TreeListEx(tree(), 2 * k + 1), 0);
        EXPECT_EQ(text(2 * k, 0), Text(visits[k].diagnosis));
        EXPECT_EQ(text(2 * k, 1), Text(visits[k].doctor));
        EXPECT_EQ(text(2 * k, 2), Text(visits[k].date));
        EXPECT_EQ(tree().GetElementContent(2 * k, 0, 0, ElementProperty::kColour),
                  Text::FromUtf8(std::to_string(kBlue)));
        EXPECT_EQ(tree().GetElementContent(2 * k, 0, 2, ElementProperty::kColour),
                  Text::FromUtf8(std::to_string(kGrey)));
        EXPECT_TRUE(tree().TreeWidget()->FindElement(2 * k, 3)->HasImage());
    }
}

TEST_F(VisitHistory, ARecordIsDrawnOnceFoldedAndReopenedAtItsHeight)
{
    doubleClick(0);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(1); }));
    const int32_t height = GetItemSize_TreeListEx(tree(), 1);
    EXPECT_EQ(page().history.historyDetailHeights.Get(0), Text::FromInt(height));
    EXPECT_EQ(tree().GetAttribute(TreeListEx::kAttributeCurrentItem).ToInt(), 0);

    const std::vector<Drawn> sheet = drawn(1);
    for (const char* wanted : {"[病历信息]",
                               "主诉:",
                               "胃脘隐痛反复半年，食后腹胀",
                               "现病史:",
                               "半年前饮食不节后出现胃脘隐痛//喜温喜按，神疲乏力",
                               "方药:",
                               "[中药处方]",
                               "砂仁      6 g(后下)",
                               "1日1剂  1日2次  每次150ml  饭后服用",
                               "¥ 96.00",
                               "共 7 剂",
                               "医嘱事项",
                               "忌生冷油腻，规律饮食",
                               "已收：¥ 126.00",
                               "就诊时间：2026-11-5"}) {
        EXPECT_NE(find(sheet, wanted), nullptr) << wanted;
    }
    // The formula module shows no text of its own: an empty text 20 pixels high beside its label.
    const Drawn* formula = find(sheet, "方药:");
    ASSERT_NE(formula, nullptr);
    bool emptyBeside = false;
    for (const Drawn& each : sheet) {
        emptyBeside =
            emptyBeside || (each.text.IsEmpty() && each.rect.top() == formula->rect.top() && each.rect.height() == 20);
    }
    EXPECT_TRUE(emptyBeside);
    // Seven herbs in rows of three, three and one, each row 30 pixels below the one before and starting at 5.
    const Drawn* first = find(sheet, "黄芪      15 g");
    const Drawn* fourth = find(sheet, "炙甘草    6 g");
    const Drawn* seventh = find(sheet, "大枣      10 g");
    ASSERT_TRUE(first && fourth && seventh);
    EXPECT_EQ(first->rect.left(), 5);
    EXPECT_EQ(fourth->rect.left(), 5);
    EXPECT_EQ(seventh->rect.left(), 5);
    EXPECT_EQ(fourth->rect.top(), first->rect.top() + 30);
    EXPECT_EQ(seventh->rect.top(), first->rect.top() + 60);

    // Folded without a request, then reopened at the stored height without drawing again.
    const size_t elements = elementCount();
    doubleClick(0);
    EXPECT_EQ(GetItemSize_TreeListEx(tree(), 1), 0);
    doubleClick(0);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(1); }));
    EXPECT_EQ(GetItemSize_TreeListEx(tree(), 1), height);
    EXPECT_EQ(elementCount(), elements);
    // A double click on a detail item only remembers it.
    doubleClick(1);
    EXPECT_EQ(page().history.historyItemIndex, 1);
    EXPECT_TRUE(opened(1));
}

TEST_F(VisitHistory, ARebuiltTreeOpensEveryRecordAgain)
{
    doubleClick(0);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(1); }));
    // Picking the visit again saves the open one first, changed by the doctor, so the day's visit now leads the
    // history.
    ExuiTestDriver::TypeCommitted(page().form.patientWeightBox, Text("60kg"));
    openPatientHistory(8);
    ASSERT_EQ(text(2, 0), Text("胃脘痛（脾胃虚寒证）"));
    for (int32_t item = 1; item < 8; item += 2) {
        EXPECT_EQ(GetItemSize_TreeListEx(tree(), item), 0);
    }
    doubleClick(2);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(3); }));
    EXPECT_NE(find(drawn(3), "已收：¥ 126.00"), nullptr);
}

// The history of a patient other than the open visit's (a slow reply for one seen before) fills nothing: the tree
// keeps 孙海涛's visits.
TEST_F(VisitHistory, AHistoryOfAnotherPatientFillsNothing)
{
    const uint64_t before = RequestsInFlight::OnTheConnection().LastId();
    Request_outpatient_1012(Text("P1001"));
    // Its reply has been read once it is no longer on its way.
    ASSERT_TRUE(ExuiTestDriver::WaitFor(
        [&] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_1012", before); }));
    EXPECT_EQ(tree().GetItemCount(), 6);
    EXPECT_EQ(text(0, 0), Text("胃脘痛（脾胃虚寒证）"));
    EXPECT_EQ(visitHistoryRows.size(), 3u);
}

// A past record whose reply names neither the detail item nor the record it answers (nothing promises that it does)
// is drawn into the item its double click asked for, once: folded and opened again, it is not drawn again.
TEST_F(VisitHistory, ARecordWithoutItsItemAndNumberIsDrawnWhereItWasAskedFor)
{
    clinic->StripMember("outpatient_1013", "id");
    clinic->StripMember("outpatient_1013", "medical_record_number");
    doubleClick(2);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(3); }));
    EXPECT_NE(find(drawn(3), "感冒（风寒束表证）"), nullptr);
    EXPECT_EQ(page().history.loadedHistoryRecords.Get(1), Text("MZ20260918011"));
    EXPECT_FALSE(opened(1));
    EXPECT_TRUE(drawn(1).empty());
    const size_t elements = elementCount();
    const int32_t height = GetItemSize_TreeListEx(tree(), 3);
    doubleClick(2);
    EXPECT_FALSE(opened(3));
    doubleClick(2);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(3); }));
    EXPECT_EQ(GetItemSize_TreeListEx(tree(), 3), height);
    EXPECT_EQ(elementCount(), elements);
    EXPECT_EQ(tree().TreeWidget()->LockCount(), 0);
}

// "MZ2026091801" is a part of "MZ20260918011": drawing the one must not count as drawing the other.
TEST_F(VisitHistory, RecordsAreToldApartByTheirWholeNumbers)
{
    doubleClick(2);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(3); }));
    doubleClick(4);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(5); }));
    EXPECT_NE(find(drawn(5), "喉痹（风热证）"), nullptr);
    EXPECT_EQ(page().history.loadedHistoryRecords.Get(2), Text("MZ2026091801"));
}

// Only the answer to the past record double-clicked last draws, into the detail item it names: past records the tree
// did not ask for (one for any other item, one that names no detail item of the tree) change nothing, and the tree
// is left unfrozen.
TEST_F(VisitHistory, OnlyTheRecordDoubleClickedLastIsDrawn)
{
    doubleClick(0);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(1); }));
    const size_t elements = elementCount();
    const struct
    {
        const char* number;
        int32_t id;
    } unasked[] = {{"MZ20260918011", 2}, {"MZ20260918011", 7}, {"MZ20260918011", 99}, {"MZ2026091801", 5}};
    const uint64_t before = RequestsInFlight::OnTheConnection().LastId();
    for (const auto& reply : unasked) {
        Request_outpatient_1013(Text(reply.number), reply.id);
    }
    // Their replies have been read once none of them is on its way (one of a kind leaves at a time: those waiting
    // for their turn replace each other).
    ASSERT_TRUE(ExuiTestDriver::WaitFor(
        [&] { return !RequestsInFlight::OnTheConnection().OnItsWay("outpatient_1013", before); }));
    EXPECT_FALSE(opened(3));
    EXPECT_EQ(elementCount(), elements);
    // Then the one the tree asks for: the second visit, drawn into item 3.
    doubleClick(2);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return opened(3); }));
    EXPECT_GT(elementCount(), elements);
    EXPECT_NE(find(drawn(3), "感冒（风寒束表证）"), nullptr);
    EXPECT_EQ(page().history.historyDetailHeights.Get(1), Text::FromInt(GetItemSize_TreeListEx(tree(), 3)));
    EXPECT_FALSE(opened(5));
    EXPECT_TRUE(drawn(5).empty());
    EXPECT_EQ(page().history.loadedHistoryRecords.Get(2), Text());
    EXPECT_EQ(tree().TreeWidget()->LockCount(), 0);
}

} // namespace
