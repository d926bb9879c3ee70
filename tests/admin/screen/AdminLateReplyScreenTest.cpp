#include "admin/AdminGrids.h"
#include "admin/ManagementPage.h"
#include "admin/screen/AdminListsFixture.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ExuiInspector.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/screen/ScreenShots.h"

#include <QMessageBox>
#include <QTest>

#include <array>
#include <chrono>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

// A reply of the management page acts only on what its request named. The clinic holds a save's or a delete's reply
// past a shortened bound, the person is told the result is unknown, goes on, and the reply comes late: it refreshes
// its list and says what the clinic did, and leaves the editor and the delete box the person has opened or typed
// into since. A reply on time closes only the editor or box its request came from. Pictures:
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

// What a late reply says it did: the clinic's deed, and that the list shows it.
constexpr const char* kLateNotice = "先前结果未知的";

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
        }
    }

    // The held reply goes; true once its handler has run: it said what the clinic did, or (as it must not) it
    // closed `panel`.
    bool releaseLate(const char* panel, bool oldestOnly = false)
    {
        if (oldestOnly) {
            clinic->ReleaseOldestHeld();
        } else {
            clinic->ReleaseHeld();
        }
        return eventually([&] { return noticeShown(kLateNotice) || !ExuiInspector::IsShown(control(panel)); });
    }

    // The guard's box over the list, answered with 确定; pictured as `picture`.
    void answerUnknown(const std::string& picture)
    {
        const BoxRead box = readAndAnswerBox(8000, [&] {
            QTest::qWait(300);
            ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + picture);
        });
        EXPECT_EQ(box.title, "操作结果未知");
        EXPECT_NE(box.text.find("的结果未知"), std::string::npos) << box.text;
    }
};

struct SaveCase
{
    const char* name;
    const char* type;
    List list;
    const char* addButton;
    std::array<Typed, 2> first;
    std::array<Typed, 2> next;
};

// A case reads by its name in the test log.
void PrintTo(const SaveCase& c, std::ostream* out)
{
    *out << c.name;
}

const SaveCase kSaveCases[] = {
    {"Department",
     "outpatient_8000",
     List::Departments,
     "按钮EX_管理_诊所设置_新增科室",
     {{{kDepartmentName, "lateone"}, {kDepartmentPhone, "7777"}}},
     {{{kDepartmentName, "latetwo"}, {kDepartmentPhone, "8888"}}}},
    {"Member",
     "outpatient_8004",
     List::Staff,
     "按钮EX_管理_诊所设置_新增成员",
     {{{kMemberName, "lateone"}, {kMemberPhone, "13900007777"}}},
     {{{kMemberName, "latetwo"}, {kMemberPhone, "13900008888"}}}},
    {"OtherFee",
     "outpatient_8008",
     List::OtherFees,
     "按钮EX_管理_诊疗项目_新增其他项目",
     {{{kFeeName, "lateone"}, {kFeeSale, "7"}}},
     {{{kFeeName, "latetwo"}, {kFeeSale, "8"}}}},
};

class AdminLateSave : public AdminLate, public testing::WithParamInterface<SaveCase>
{
protected:
    // The first entry sent, its reply held past the bound and the box answered; the next entry typed into the
    // editor kept open.
    void sendFirstTypeNext()
    {
        const SaveCase& c = GetParam();
        const Editor& editor = editorOf(c.list);
        openList(c.list);
        ASSERT_FALSE(HasFatalFailure());
        clickDrawn(centreOf(c.addButton));
        ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(editor.panel)); }));
        typeAll(c.first);
        shortenReplyBound(1500ms);
        clinic->HoldReplies(c.type);
        clickDrawn(centreOf(editor.save));
        ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; })) << "nothing was sent";
        answerUnknown(std::string(c.name) + "-result-unknown");
        ASSERT_FALSE(HasFatalFailure());
        // The editor stays over its list as typed, and takes a press again.
        ASSERT_TRUE(ExuiInspector::IsShown(control(editor.panel)));
        expectTyped(c.first);
        EXPECT_TRUE(ExuiInspector::IsEnabled(control(editor.save)));
        typeAll(c.next);
    }

    // The next entry sent on time: the editor closes and the list shows both entries, each sent once.
    void expectBothListed(size_t sent)
    {
        const SaveCase& c = GetParam();
        AdvancedGridEx& grid = gridOf(c.list);
        const int rows = rowsAtStart(c.list) + 2;
        ASSERT_TRUE(eventually([&] { return !ExuiInspector::IsShown(control(editorOf(c.list).panel)); }))
            << "the editor stays after its own reply";
        ASSERT_TRUE(eventually([&] { return grid.GetItemCount() == rows + 1; }))
            << "rows shown: " << grid.GetItemCount() - 1;
        EXPECT_EQ(cellText(grid, rows - 1, 0), c.first[0].text);
        EXPECT_EQ(cellText(grid, rows, 0), c.next[0].text);
        EXPECT_EQ(clinic->Received(c.type).size(), sent);
    }
};

} // namespace

// The late reply comes while the person types the next entry: the editor keeps it, the list shows the first entry,
// and the next goes with one press.
TEST_P(AdminLateSave, TheNextEntryTypedAfterTheBoxOutlivesTheLateReply)
{
    const SaveCase& c = GetParam();
    const Editor& editor = editorOf(c.list);
    sendFirstTypeNext();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(releaseLate(editor.panel)) << "the late reply did nothing";
    ASSERT_TRUE(ExuiInspector::IsShown(control(editor.panel))) << "the late reply closed the editor";
    expectTyped(c.next);
    AdvancedGridEx& grid = gridOf(c.list);
    const int rows = rowsAtStart(c.list) + 1;
    ASSERT_TRUE(eventually([&] {
        return grid.GetItemCount() == rows + 1 && cellText(grid, rows, 0) == c.first[0].text;
    })) << "rows shown: "
        << grid.GetItemCount() - 1;
    EXPECT_TRUE(ExuiInspector::IsShown(control(editor.panel)));
    expectTyped(c.next);
    ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + c.name + "-typed-after-late-reply");

    clickDrawn(centreOf(editor.save));
    expectBothListed(2);
}

// The next entry goes before the late reply comes: its button stays shut through the first's late reply, which
// leaves the editor, and only its own reply closes it.
TEST_P(AdminLateSave, ASecondSaveWaitsForItsOwnReply)
{
    const SaveCase& c = GetParam();
    const Editor& editor = editorOf(c.list);
    sendFirstTypeNext();
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(centreOf(editor.save));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 2; })) << "the next entry was not sent";

    ASSERT_TRUE(releaseLate(editor.panel, true)) << "the late reply did nothing";
    EXPECT_TRUE(ExuiInspector::IsShown(control(editor.panel))) << "the first's late reply closed the editor";
    EXPECT_FALSE(ExuiInspector::IsEnabled(control(editor.save))) << "the first's late reply opened the button";
    expectTyped(c.next);
    // A press now sends nothing: the second is still on its way.
    clickDrawn(centreOf(editor.save));

    clinic->ReleaseHeld();
    expectBothListed(2);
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
    // The row deleted, and the row whose delete box (or editor, with `typed`) the person opens after the box.
    int deleted;
    int opened;
    Typed typed;
};

// A case reads by its name in the test log.
void PrintTo(const DeleteCase& c, std::ostream* out)
{
    *out << c.name;
}

const DeleteCase kDeleteCases[] = {
    {"Department",
     "outpatient_8002",
     List::Departments,
     "信息框_管理_诊所设置_删除科室",
     "按钮EX_管理_诊所设置_确认删除科室",
     4,
     1,
     {nullptr, nullptr}},
    {"Member",
     "outpatient_8006",
     List::Staff,
     "信息框_管理_诊所设置_删除成员",
     "按钮EX_管理_诊所设置_确认删除成员",
     6,
     1,
     {nullptr, nullptr}},
    {"OtherFee",
     "outpatient_8010",
     List::OtherFees,
     "信息框_管理_诊疗项目_删除其他费用",
     "按钮EX_管理_诊疗项目_其他费用_确认删除",
     2,
     1,
     {kFeeSale, "66"}},
};

class AdminLateDelete : public AdminLate, public testing::WithParamInterface<DeleteCase>
{
};

} // namespace

TEST_P(AdminLateDelete, ALateDeleteLeavesWhatWasOpenedSince)
{
    const DeleteCase& c = GetParam();
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    AdvancedGridEx& grid = gridOf(c.list);
    const int rows = rowsAtStart(c.list);
    clickDrawn(rowButton(c.list, c.deleted, kDeleteElement));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(c.box)); }));
    shortenReplyBound(1500ms);
    clinic->HoldReplies(c.type);
    clickDrawn(centreOf(c.confirm));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; })) << "nothing was sent";
    answerUnknown(std::string(c.name) + "-delete-result-unknown");
    ASSERT_FALSE(HasFatalFailure());
    // The clinic deleted the row at once: the list asked for after the box shows it gone.
    ASSERT_TRUE(eventually([&] { return grid.GetItemCount() == rows; })) << "rows shown: " << grid.GetItemCount() - 1;

    // The person goes on with another row.
    const char* panel = c.box;
    if (c.typed.box == nullptr) {
        clickDrawn(rowButton(c.list, c.opened, kDeleteElement));
    } else {
        clickDrawn(rowButton(c.list, c.opened, kEditElement));
        panel = editorOf(c.list).panel;
    }
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(panel)); }));
    if (c.typed.box != nullptr) {
        typeInto(c.typed.box, c.typed.text);
    }

    ASSERT_TRUE(releaseLate(panel)) << "the late reply did nothing";
    EXPECT_TRUE(ExuiInspector::IsShown(control(panel))) << "the late reply closed what was opened since";
    if (c.typed.box != nullptr) {
        EXPECT_EQ(ExuiInspector::TextOf(control(c.typed.box)).ToUtf8(), c.typed.text);
    }
    ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + c.name + "-opened-after-late-delete");
    EXPECT_EQ(clinic->Received(c.type).size(), 1u);
    EXPECT_EQ(grid.GetItemCount(), rows);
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
};

// A case reads by its name in the test log.
void PrintTo(const AwayCase& c, std::ostream* out)
{
    *out << c.name;
}

const AwayCase kAwayCases[] = {
    {"Department", "outpatient_8000", List::Departments, "按钮EX_管理_诊所设置_新增科室", {kDepartmentName, "妇科"}},
    {"OtherFee", "outpatient_8008", List::OtherFees, "按钮EX_管理_诊疗项目_新增其他项目", {kFeeName, "包装费"}},
};

class AdminUnknownAway : public AdminLate, public testing::WithParamInterface<AwayCase>
{
};

} // namespace

// The person sends an entry and goes to the home page; when its result becomes unknown the box is read over the
// management page, the list it names in view.
TEST_P(AdminUnknownAway, TheBoxShowsTheListItNamesAfterThePersonLeftThePage)
{
    const AwayCase& c = GetParam();
    openList(c.list);
    ASSERT_FALSE(HasFatalFailure());
    clickDrawn(centreOf(c.addButton));
    ASSERT_TRUE(eventually([&] { return ExuiInspector::IsShown(control(editorOf(c.list).panel)); }));
    typeInto(c.typed.box, c.typed.text);
    shortenReplyBound(1500ms);
    clinic->HoldReplies(c.type);
    clickDrawn(centreOf(editorOf(c.list).save));
    ASSERT_TRUE(eventually([&] { return clinic->HeldCount() == 1; })) << "nothing was sent";
    clickDrawn(barItem(window->mainNavBar, 0));
    ASSERT_TRUE(eventually([&] { return window->CurrentPage() == 0; }));

    int pageBehind = -1;
    bool listShown = false;
    const BoxRead box = readAndAnswerBox(8000, [&] {
        pageBehind = window->CurrentPage();
        QTest::qWait(300);
        listShown = ExuiInspector::IsShown(gridOf(c.list));
        ScreenShots::Save(ScreenShots::Grab(), sizeName() + "-AdminLate-" + c.name + "-away-result-unknown");
    });
    EXPECT_EQ(box.title, "操作结果未知");
    EXPECT_EQ(pageBehind, 8);
    EXPECT_TRUE(listShown);
    // Once the box is answered the editor is over its list as typed.
    EXPECT_TRUE(ExuiInspector::IsShown(control(editorOf(c.list).panel)));
    EXPECT_EQ(ExuiInspector::TextOf(control(c.typed.box)).ToUtf8(), c.typed.text);
    clinic->ReleaseHeld();
}

INSTANTIATE_TEST_SUITE_P(Away, AdminUnknownAway, testing::ValuesIn(kAwayCases), [](const auto& info) {
    return std::string(info.param.name);
});
