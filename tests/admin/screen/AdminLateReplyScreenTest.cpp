#include "admin/AdminGrids.h"
#include "admin/ManagementPage.h"
#include "admin/screen/AdminListsFixture.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiInspector.h"
#include "core/LateReplyText.h"
#include "core/RequestsInFlight.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenShots.h"

#include <QMessageBox>
#include <QTest>

#include <array>
#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// A reply of the management page acts only on what its request named. A save's or a delete's reply that the network
// loses (the connection kept), that comes as a frame that cannot be read, or that the clinic holds past a shortened
// bound leaves its result unknown: the person is told so, the desk makes its connection again (the order of the old
// one's replies can no longer be trusted) and asks for the list on the new one, and the editor keeps what was typed
// until that list shows what the clinic did: then it is told, once, and an editor still holding the entry sent goes as
// its reply would have taken it. The next press of that kind then gets its own answer: no result told unknown that is
// not, nothing more about the first. A reply on time closes only the editor or box its request came from. Pictures:
// <size>-AdminLate*-*.png.

namespace {

using AdminGrids::kDeleteElement;
using AdminGrids::kEditElement;
using List = ManagementList;
using namespace std::chrono_literals;

struct Typed
{
    const char* box;
    const char* text;
};

struct Editor
{
    const char* panel;
    const char* save;
    const char* close;
};

constexpr Editor kDepartmentEditor{"分组框EX_管理_诊所设置_窗口_新增科室",
                                   "按钮EX_管理_诊所设置_新增科室_新增科室",
                                   "按钮EX_管理_诊所设置_新增科室_取消新增科室"};
constexpr Editor kStaffEditor{"分组框EX_管理_诊所设置_窗口_新增成员",
                              "按钮EX_管理_诊所设置_新增成员_新增成员",
                              "按钮EX_管理_诊所设置_新增成员_取消新增成员"};
constexpr Editor kOtherFeeEditor{"分组框EX_管理_诊疗项目_其他费用窗口",
                                 "按钮EX_管理_诊疗项目_其他费用_新增",
                                 "按钮EX_管理_诊疗项目_其他费用_关闭窗口"};

constexpr const char* kDepartmentName = "编辑框EX_管理_诊所设置_新增科室_科室名称";
constexpr const char* kDepartmentPhone = "编辑框EX_管理_诊所设置_新增科室_科室电话";
constexpr const char* kDepartmentHead = "编辑框EX_管理_诊所设置_新增科室_负责人";
constexpr const char* kMemberName = "编辑框EX_管理_诊所设置_新增成员_姓名";
constexpr const char* kMemberPhone = "编辑框EX_管理_诊所设置_新增成员_电话";
constexpr const char* kMemberInsurance = "编辑框EX_管理_诊所设置_新增成员_医保编码";
constexpr const char* kFeeName = "编辑框EX_管理_诊疗项目_其他费用_项目名称";
constexpr const char* kFeeSale = "编辑框EX_管理_诊疗项目_其他费用_销售价格";

// What a late reply would say of the first request.
constexpr const char* kLateNotice = "先前结果未知的";

// What becomes of the first request's reply.
enum class Loss
{
    // Lost by the network, the connection kept.
    Dropped,
    // A frame that is no JSON in its place.
    Unreadable,
    // Held by the clinic past the bound, and let go once the desk has connected again.
    Held,
};

class AdminLate : public AdminListsFixture
{
protected:
    const Editor& editorOf(List list) const
    {
        switch (list) {
        case List::Departments:
            return kDepartmentEditor;
        case List::Staff:
            return kStaffEditor;
        case List::OtherFees:
            return kOtherFeeEditor;
        }
        return kDepartmentEditor;
    }

    static const char* listTypeOf(List list)
    {
        switch (list) {
        case List::Departments:
            return "outpatient_8001";
        case List::Staff:
            return "outpatient_8005";
        case List::OtherFees:
            return "outpatient_8009";
        }
        return "";
    }

    void typeAll(const std::array<Typed, 2>& typed)
    {
        for (const Typed& t : typed) {
            typeInto(t.box, t.text);
        }
    }

    void expectTyped(const std::array<Typed, 2>& typed)
    {
        for (const Typed& t : typed) {
            EXPECT_EQ(ExuiInspector::TextOf(control(t.box)).ToUtf8(), t.text) << t.box;
            EXPECT_TRUE(ExuiInspector::IsEnabled(control(t.box))) << t.box << " takes no typing";
        }
    }

    // The next reply of `type` is lost as `loss` says; the bound is shortened for it. The list of `list` asked again
    // waits until the desk has connected again (expectConnectedAgain), so that the box is read as it tells the
    // result unknown, before the list shows what became of it.
    void lose(Loss loss, const char* type, List list)
    {
        shortenReplyBound(1500ms);
        clinic->HoldReplies(listTypeOf(list));
        m_connection = RequestsInFlight::OnTheConnection().Connection();
        switch (loss) {
        case Loss::Dropped:
            clinic->DropOneReply(type);
            break;
        case Loss::Unreadable:
            clinic->UnreadableInsteadOfReply(type);
            break;
        case Loss::Held:
            clinic->HoldReplies(type);
            break;
        }
    }

    // The guard's box over the list, answered with 确定; pictured as `picture`. It names why the result is unknown.
    void answerUnknown(Loss loss, const std::string& picture)
    {
        const BoxRead box = readAndAnswerBox(8000, [&] {
            QTest::qWait(300);
            ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + picture);
        });
        EXPECT_EQ(box.title, "操作结果未知");
        EXPECT_NE(box.text.find("的结果未知"), std::string::npos) << box.text;
        const char* cause = loss == Loss::Unreadable ? "与诊所的连接出了差错，已重新连接" : "诊所 2 秒内没有答复";
        EXPECT_EQ(box.text.rfind(cause, 0), 0u) << box.text;
    }

    // The desk has ended the connection the reply was lost on and connected again; a reply the clinic held for it
    // then has nowhere to go, and the list asked on the new connection is answered.
    void expectConnectedAgain()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return RequestsInFlight::OnTheConnection().Connection() > m_connection && window->ServerConnected();
            },
            15000))
            << "the desk did not connect again";
        clinic->ReleaseHeld();
    }

    // The list shows what the clinic did with the first request, and the page the person is on says it, once; the
    // words are gone before the person goes on.
    void expectFoundDone(const char* type)
    {
        const std::string words = LateResultText(type, true)->ToUtf8();
        EXPECT_TRUE(QTest::qWaitFor([&] { return noticeShown(words.c_str()); }, lookUpPromisedMs()))
            << "not told: " << words;
        EXPECT_TRUE(QTest::qWaitFor([] { return !noticeShown(kLateNotice); }, lookUpPromisedMs())) << "the words stay";
    }

    // Once the next press has had its own answer: no box tells a result unknown, though the bound passes, and
    // nothing is said about the first request.
    void expectNothingMoreTold()
    {
        EXPECT_FALSE(QTest::qWaitFor([] { return BoxAnswerer::OpenBox() != nullptr; }, 2500))
            << "a result was told unknown after its own answer";
        EXPECT_FALSE(noticeShown(kLateNotice));
    }

private:
    uint64_t m_connection = 0;
};

struct SaveCase
{
    const char* name;
    const char* type;
    List list;
    const char* addButton;
    Loss loss;
    std::array<Typed, 2> first;
    std::array<Typed, 2> next;
};

// A case reads by its name in the test log.
void PrintTo(const SaveCase& c, std::ostream* out)
{
    *out << c.name;
}

const SaveCase kSaveCases[] = {
    {"DepartmentDropped",
     "outpatient_8000",
     List::Departments,
     "按钮EX_管理_诊所设置_新增科室",
     Loss::Dropped,
     {{{kDepartmentName, "lateone"}, {kDepartmentPhone, "7777"}}},
     {{{kDepartmentName, "latetwo"}, {kDepartmentPhone, "8888"}}}},
    {"DepartmentUnreadable",
     "outpatient_8000",
     List::Departments,
     "按钮EX_管理_诊所设置_新增科室",
     Loss::Unreadable,
     {{{kDepartmentName, "lateone"}, {kDepartmentPhone, "7777"}}},
     {{{kDepartmentName, "latetwo"}, {kDepartmentPhone, "8888"}}}},
    {"MemberHeld",
     "outpatient_8004",
     List::Staff,
     "按钮EX_管理_诊所设置_新增成员",
     Loss::Held,
     {{{kMemberName, "lateone"}, {kMemberPhone, "13900007777"}}},
     {{{kMemberName, "latetwo"}, {kMemberPhone, "13900008888"}}}},
    {"OtherFeeDropped",
     "outpatient_8008",
     List::OtherFees,
     "按钮EX_管理_诊疗项目_新增其他项目",
     Loss::Dropped,
     {{{kFeeName, "lateone"}, {kFeeSale, "7"}}},
     {{{kFeeName, "latetwo"}, {kFeeSale, "8"}}}},
};

class AdminLateSave : public AdminLate, public testing::WithParamInterface<SaveCase>
{
};

} // namespace

// The first entry's reply is lost: at the bound its result is told unknown over its list, the editor holding the entry
// as typed, to be edited; the new connection's list shows the entry the clinic stored, which is told, and the editor,
// still holding it as sent, closes as its reply would have closed it. The next entry, typed into the editor opened
// anew, gets its own answer: the editor closes and the list shows both, each sent once.
TEST_P(AdminLateSave, TheNextEntryAfterALostReplyGetsItsOwnAnswer)
{
    const SaveCase& c = GetParam();
    const Editor& editor = editorOf(c.list);
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = gridOf(c.list);
    const int rows = rowsAtStart(c.list);
    clickDrawn(centreOf(c.addButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(editor.panel)); }));
    typeAll(c.first);
    const std::string mode = ExuiInspector::TextOf(control(editor.save)).ToUtf8();
    lose(c.loss, c.type, c.list);
    clickDrawn(centreOf(editor.save));
    answerUnknown(c.loss, std::string(c.name) + "-result-unknown");
    ASSERT_FALSE(HasFatalFailure());

    // The editor stays over its list as typed, and takes typing and a press again.
    ASSERT_TRUE(ExuiInspector::IsShown(control(editor.panel)));
    expectTyped(c.first);
    EXPECT_EQ(ExuiInspector::TextOf(control(editor.save)).ToUtf8(), mode);
    EXPECT_TRUE(ExuiInspector::IsEnabled(control(editor.save)));
    expectConnectedAgain();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] {
        return grid.GetItemCount() == rows + 2 && cellText(grid, rows + 1, 0) == c.first[0].text;
    })) << "rows shown: "
        << grid.GetItemCount() - 1;
    EXPECT_TRUE(ExuiInspector::IsShown(grid));
    EXPECT_TRUE(eventually([&] { return !ExuiInspector::IsShown(control(editor.panel)); }))
        << "the editor stays over the entry the clinic stored";
    ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + c.name + "-listed-after-reconnect");
    expectFoundDone(c.type);

    clickDrawn(centreOf(c.addButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(editor.panel)); }));
    typeAll(c.next);
    clickDrawn(centreOf(editor.save));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(control(editor.panel)); }))
        << "the editor stays after its own reply";
    ASSERT_TRUE(eventually([&] { return grid.GetItemCount() == rows + 3; }))
        << "rows shown: " << grid.GetItemCount() - 1;
    EXPECT_EQ(cellText(grid, rows + 1, 0), c.first[0].text);
    EXPECT_EQ(cellText(grid, rows + 2, 0), c.next[0].text);
    expectNothingMoreTold();
    EXPECT_EQ(clinic->Received(c.type).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Adds, AdminLateSave, testing::ValuesIn(kSaveCases), [](const auto& info) {
    return std::string(info.param.name);
});

namespace {

struct DeleteCase
{
    const char* name;
    const char* type;
    List list;
    const char* box;
    const char* confirm;
    Loss loss;
    // The row deleted first, its reply lost, and the one deleted next.
    int first;
    int next;
};

// A case reads by its name in the test log.
void PrintTo(const DeleteCase& c, std::ostream* out)
{
    *out << c.name;
}

const DeleteCase kDeleteCases[] = {
    {"DepartmentDropped",
     "outpatient_8002",
     List::Departments,
     "信息框_管理_诊所设置_删除科室",
     "按钮EX_管理_诊所设置_确认删除科室",
     Loss::Dropped,
     4,
     3},
    {"MemberUnreadable",
     "outpatient_8006",
     List::Staff,
     "信息框_管理_诊所设置_删除成员",
     "按钮EX_管理_诊所设置_确认删除成员",
     Loss::Unreadable,
     6,
     5},
    {"OtherFeeHeld",
     "outpatient_8010",
     List::OtherFees,
     "信息框_管理_诊疗项目_删除其他费用",
     "按钮EX_管理_诊疗项目_其他费用_确认删除",
     Loss::Held,
     2,
     1},
};

class AdminLateDelete : public AdminLate, public testing::WithParamInterface<DeleteCase>
{
};

} // namespace

// The first deletion's reply is lost: its result is told unknown, and the list on the new connection shows the row
// gone, which is told. The next deletion gets its own answer: its box goes and its row with it.
TEST_P(AdminLateDelete, TheNextDeleteAfterALostReplyGetsItsOwnAnswer)
{
    const DeleteCase& c = GetParam();
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = gridOf(c.list);
    const int rows = rowsAtStart(c.list);
    clickDrawn(rowButton(c.list, c.first, kDeleteElement));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(c.box)); }));
    lose(c.loss, c.type, c.list);
    clickDrawn(centreOf(c.confirm));
    answerUnknown(c.loss, std::string(c.name) + "-delete-result-unknown");
    ASSERT_FALSE(HasFatalFailure());
    expectConnectedAgain();
    ASSERT_FALSE(HasFatalFailure());
    // The clinic deleted the row: the list asked for on the new connection shows it gone.
    ASSERT_TRUE(eventually([&] { return grid.GetItemCount() == rows; })) << "rows shown: " << grid.GetItemCount() - 1;
    expectFoundDone(c.type);

    const std::string deletedNext = cellText(grid, c.next, 0);
    clickDrawn(rowButton(c.list, c.next, kDeleteElement));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(c.box)); }));
    clickDrawn(centreOf(c.confirm));
    ASSERT_TRUE(eventually([&] { return grid.GetItemCount() == rows - 1 && !ExuiInspector::IsShown(control(c.box)); }))
        << "rows shown: " << grid.GetItemCount() - 1;
    for (int row = 1; row < grid.GetItemCount(); ++row) {
        EXPECT_NE(cellText(grid, row, 0), deletedNext) << "row " << row;
    }
    ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + c.name + "-next-delete");
    expectNothingMoreTold();
    EXPECT_EQ(clinic->Received(c.type).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Deletes, AdminLateDelete, testing::ValuesIn(kDeleteCases), [](const auto& info) {
    return std::string(info.param.name);
});

namespace {

struct ChangeCase
{
    const char* name;
    const char* type;
    List list;
    // Row 1 changed and saved; while its reply is held the editor is closed and opened for row 2 and typed into.
    Typed change;
    int changedColumn;
    const char* changedCell;
    Typed typedInSecond;
};

// A case reads by its name in the test log.
void PrintTo(const ChangeCase& c, std::ostream* out)
{
    *out << c.name;
}

const ChangeCase kChangeCases[] = {
    {"Department",
     "outpatient_8003",
     List::Departments,
     {kDepartmentName, "中医内科一"},
     0,
     "中医内科一",
     {kDepartmentHead, "许清"}},
    {"Member",
     "outpatient_8007",
     List::Staff,
     {kMemberPhone, "13900002222"},
     3,
     "13900002222",
     {kMemberInsurance, "YB8888"}},
    {"OtherFee", "outpatient_8011", List::OtherFees, {kFeeSale, "12"}, 2, "12.00", {kFeeSale, "66"}},
};

class AdminOnTimeChange : public AdminLate, public testing::WithParamInterface<ChangeCase>
{
};

} // namespace

// A reply on time closes the editor only while it still shows the record its request saved.
TEST_P(AdminOnTimeChange, TheReplyLeavesTheEditorOpenedSinceForAnotherRecord)
{
    const ChangeCase& c = GetParam();
    const Editor& editor = editorOf(c.list);
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = gridOf(c.list);
    const std::string secondName = cellText(grid, 2, 0);
    clickDrawn(rowButton(c.list, 1, kEditElement));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(editor.panel)); }));
    typeInto(c.change.box, c.change.text);
    clinic->HoldReplies(c.type);
    clickDrawn(centreOf(editor.save));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; })) << "nothing was sent";
    clickDrawn(centreOf(editor.close));
    ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(control(editor.panel)); }));
    clickDrawn(rowButton(c.list, 2, kEditElement));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(editor.panel)); }));
    typeInto(c.typedInSecond.box, c.typedInSecond.text);

    clinic->ReleaseHeld();
    ASSERT_TRUE(eventually([&] { return cellText(grid, 1, c.changedColumn) == c.changedCell; }))
        << "row 1 reads " << cellText(grid, 1, c.changedColumn);
    EXPECT_TRUE(ExuiInspector::IsShown(control(editor.panel))) << "the reply closed another record's editor";
    EXPECT_EQ(ExuiInspector::TextOf(control(c.typedInSecond.box)).ToUtf8(), c.typedInSecond.text);
    const char* nameBox = c.list == List::Departments ? kDepartmentName
                          : c.list == List::Staff     ? kMemberName
                                                      : kFeeName;
    EXPECT_EQ(ExuiInspector::TextOf(control(nameBox)).ToUtf8(), secondName);
    EXPECT_TRUE(ExuiInspector::IsEnabled(control(editor.save)));
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Changes, AdminOnTimeChange, testing::ValuesIn(kChangeCases), [](const auto& info) {
    return std::string(info.param.name);
});

namespace {

struct AwayCase
{
    const char* name;
    const char* type;
    List list;
    const char* addButton;
    Typed typed;
    // The list the box names, where the entry would land.
    const char* listNamed;
};

// A case reads by its name in the test log.
void PrintTo(const AwayCase& c, std::ostream* out)
{
    *out << c.name;
}

const AwayCase kAwayCases[] = {
    {"Department",
     "outpatient_8000",
     List::Departments,
     "按钮EX_管理_诊所设置_新增科室",
     {kDepartmentName, "妇科"},
     "科室列表"},
    {"OtherFee",
     "outpatient_8008",
     List::OtherFees,
     "按钮EX_管理_诊疗项目_新增其他项目",
     {kFeeName, "包装费"},
     "收费项目列表"},
};

class AdminUnknownAway : public AdminLate, public testing::WithParamInterface<AwayCase>
{
};

} // namespace

// The person sends an entry and goes to the home page; when its result becomes unknown they stay there, with the one
// box naming the list, and the list is asked for again where it stands and shows the entry the clinic stored, which
// the home page says. Going back by clicks they find it there, the editor that held it gone as its reply would have
// taken it.
TEST_P(AdminUnknownAway, ThePersonWhoLeftThePageStaysThereAndFindsTheListRefreshedOnGoingBack)
{
    const AwayCase& c = GetParam();
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = gridOf(c.list);
    const int rows = rowsAtStart(c.list);
    clickDrawn(centreOf(c.addButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(editorOf(c.list).panel)); }));
    typeInto(c.typed.box, c.typed.text);
    lose(Loss::Held, c.type, c.list);
    clickDrawn(centreOf(editorOf(c.list).save));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; })) << "nothing was sent";
    clickDrawn(barItem(window->mainNavBar, 0));
    ASSERT_TRUE(eventually([&] { return window->CurrentPage() == 0; }));
    const size_t listsAsked = clinic->Received(listTypeOf(c.list)).size();

    int pageBehind = -1;
    bool listOnScreen = true;
    const BoxRead box = readAndAnswerBox(8000, [&] {
        pageBehind = window->CurrentPage();
        QTest::qWait(300);
        listOnScreen = ExuiInspector::IsOnScreen(grid);
        ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + c.name + "-away-result-unknown");
    });
    EXPECT_EQ(box.title, "操作结果未知");
    EXPECT_NE(box.text.find(c.listNamed), std::string::npos) << box.text;
    EXPECT_EQ(pageBehind, 0) << "moved off the page the person was on";
    EXPECT_FALSE(listOnScreen);

    // The list is asked for again on the connection made anew, and shows the entry where it stands, out of view.
    expectConnectedAgain();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return clinic->Received(listTypeOf(c.list)).size() > listsAsked; }))
        << "the list was not asked for again";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return grid.GetItemCount() == rows + 2 && cellText(grid, rows + 1, 0) == c.typed.text; }, 15000))
        << "rows shown: " << grid.GetItemCount() - 1;
    EXPECT_EQ(window->CurrentPage(), 0);
    // The home page says what the list shows, once; one box told it unknown: nothing more is raised.
    expectFoundDone(c.type);
    expectNothingMoreTold();

    // Back by the bars: the list shows the stored entry, and the editor lies over it as typed.
    turnToList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(eventually([&] { return grid.GetItemCount() == rows + 2; }))
        << "rows shown: " << grid.GetItemCount() - 1;
    EXPECT_EQ(window->CurrentPage(), 8);
    EXPECT_TRUE(ExuiInspector::IsOnScreen(grid));
    EXPECT_EQ(cellText(grid, rows + 1, 0), c.typed.text);
    EXPECT_FALSE(ExuiInspector::IsOnScreen(control(editorOf(c.list).panel)));
    ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + c.name + "-away-back-at-the-list");
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Away, AdminUnknownAway, testing::ValuesIn(kAwayCases), [](const auto& info) {
    return std::string(info.param.name);
});
