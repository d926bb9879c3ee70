#include "common/EventTarget.h"
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/GridInspector.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicJson.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/ui/ClinicWindowFixture.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/LoopbackClientApp.h"
#include "support/ui/PageOf.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QApplication>
#include <QRect>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

// A doctor opens the formula library from the outpatient page (through the window's host call), against the
// scripted clinic: browses its categories (clinic_data.json: "经典名方" with "补益剂", "和解剂", "解表剂";
// "本院协定方" with "脾胃调理") down to a formula, opens the editor, enters herbs and saves a formula.

namespace {

using Library = HerbTemplateLibraryWindow;
using Editor = HerbTemplateEditorWindow;

constexpr int32_t kVkEnter = 0x0D;
constexpr int32_t kVkDown = 0x28;

Text text(const AdvancedGridEx& grid, int row, int column, int element)
{
    return GridInspector::ElementText(grid, row, column, element);
}

// Counts the connection's connects and closes as any window subscribed to it sees them.
struct ConnectionWatch
{
    explicit ConnectionWatch(ClientApplication& app)
        : target(EventTarget::Create(this))
    {
        ConnectionEvents events;
        ConnectionEvents* copy = app.SubscribeClientEvents(events, registration);
        copy->Connected.Bind(
            [](void* self, void*, int32_t, uint64_t) {
                ++static_cast<ConnectionWatch*>(self)->connects;
                return 0;
            },
            target);
        copy->DataReceived.Bind(
            [](void* self, void*, int32_t, uint64_t, const ByteBuffer&, int32_t) {
                ++static_cast<ConnectionWatch*>(self)->frames;
                return 0;
            },
            target);
        copy->Disconnected.Bind(
            [](void* self, void*, int32_t, uint64_t, int32_t, int32_t) {
                ++static_cast<ConnectionWatch*>(self)->closes;
                return 0;
            },
            target);
    }
    ~ConnectionWatch()
    {
        target->CloseForOwnerDestruction();
        if (appInstance != nullptr) {
            appInstance->UnsubscribeClientEvents(registration);
        }
    }
    EventTarget* target;
    int32_t registration = 0;
    int connects = 0;
    int closes = 0;
    int frames = 0;
};

class TemplateLibrary : public ClinicWindowFixture
{
protected:
    TemplateLibrary()
        : ClinicWindowFixture("templates")
    {}

    void SetUp() override
    {
        ClinicWindowFixture::SetUp();
        templateTopCategoryId = Text();
        templateLeftCategoryId = Text();
        MessageBox::SetTestAnswerer([this](const Text& title, const Text& message, const TextArray&) {
            boxes.push_back(title.ToUtf8() + "|" + message.ToUtf8());
            return 0;
        });
        startProgram();
        // The template windows lay themselves out for the screen they open on.
        screenWidth = 1366;
        screenHeight = 768;
        ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return appInstance->Client().IsConnected(); }));
    }

    void TearDown() override
    {
        MessageBox::SetTestAnswerer(nullptr);
        ClinicWindowFixture::TearDown();
    }

    // Logs in by SMS code on the home page, as a person does.
    void logIn() { logInBySms(); }

    Library& library() { return *static_cast<Library*>(window->TemplateLibrary()); }
    Editor& editor() { return library().templateEditor; }

    // Logged in, the library opened from the page's host and its top categories shown.
    void openLibrary()
    {
        logIn();
        window->OpenTemplateLibrary();
        ASSERT_TRUE(library().IsLibraryOpen());
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().topCategoryBar.GetButtonCount() == 2; }));
    }

    int32_t serve(ControlEventKind kind, ExuiControl& control, std::array<int32_t, 8> values)
    {
        ControlEventArgs args;
        args.values = values;
        const std::vector<ExuiControl*>& editorControls = editor().Controls();
        const bool inEditor = std::find(editorControls.begin(), editorControls.end(), &control) != editorControls.end();
        TemplateWindow& owner =
            inEditor ? static_cast<TemplateWindow&>(editor()) : static_cast<TemplateWindow&>(library());
        return owner.ServeControlEvent(kind, &control, args);
    }

    // The pair "经典名方" / the left category at `left`, with its formula list shown.
    void choosePair(int left, size_t formulas)
    {
        library().topCategoryBar.ChooseButton(0);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().leftCategoryBar.GetButtonCount() == 3; }));
        library().leftCategoryBar.ChooseButton(left);
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().formulaRows.Count() == formulas; }));
    }

    void openEditor()
    {
        choosePair(0, 3);
        serve(ControlEventKind::ButtonClicked, library().newFormulaButton, {});
        ASSERT_TRUE(editor().IsWindowOpen());
    }

    // Types a herb name into the entry cell and waits for the search list.
    void typeHerbName(const char* name)
    {
        const int32_t cell = static_cast<int32_t>(editor().herbLineTexts.Count() % 5);
        serve(ControlEventKind::GridElementClicked,
              editor().herbLineGrid,
              {AdvancedGridEx::kElementClickCode, static_cast<int32_t>(editor().herbLineTexts.Count() / 5), cell, 0});
        ASSERT_TRUE(editor().herbEntryEdit.GetVisual());
        ExuiTestDriver::TypeCommitted(editor().herbEntryEdit, Text::FromUtf8(name));
        // The list still shows the last search until the answer to this one comes.
        ASSERT_TRUE(ExuiTestDriver::WaitFor([&] {
            return GridInspector::RowCount(editor().herbSearchGrid) > 1
                   && text(editor().herbSearchGrid, 1, 1, 0).Contains(Text::FromUtf8(name).Left(1));
        }));
    }

    void pressOnEntry(int32_t vk) { serve(ControlEventKind::EditBoxKeyDown, editor().herbEntryEdit, {0, 0, vk, 0}); }

    void typeQuantity(const char* quantity)
    {
        ASSERT_EQ(editor().herbEntryPart, 1);
        editor().herbEntryEdit.SetAttribute(EditBoxEx::kText, Text(quantity));
        pressOnEntry(kVkEnter);
    }

    // The editor window takes another size, as the window system reports it (a maximise that settles late).
    void resizeEditor(int width, int height)
    {
        QWidget* top = editor().TopWidget();
        ASSERT_NE(top, nullptr);
        QResizeEvent event(QSize(width, height), top->size());
        QApplication::sendEvent(top, &event);
    }

    void typeField(int row, const char* value)
    {
        serve(ControlEventKind::GridElementClicked,
              editor().formulaFieldGrid,
              {AdvancedGridEx::kElementClickCode, row, 1, 0});
        ASSERT_TRUE(editor().formulaFieldEdit.GetVisual());
        ExuiTestDriver::TypeCommitted(editor().formulaFieldEdit, Text::FromUtf8(value));
    }

    std::vector<std::string> boxes;
};

} // namespace

TEST_F(TemplateLibrary, OpensOnlyAfterLogIn)
{
    window->OpenTemplateLibrary();
    EXPECT_FALSE(library().IsLibraryOpen());
    bool noticed = false;
    for (const Notification::Shown& shown : Notification::Open()) {
        noticed = noticed || shown.text == Text("请先登录账号");
    }
    EXPECT_TRUE(noticed);
}

TEST_F(TemplateLibrary, TheOutpatientPagesTemplateButtonOpensIt)
{
    logIn();
    ExuiTestDriver::Click(PageOf<OutpatientPage>(*window).prescription.prescriptionTemplateButton);
    EXPECT_TRUE(library().IsLibraryOpen());
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().topCategoryBar.GetButtonCount() == 2; }));
}

TEST_F(TemplateLibrary, OpeningKeepsALiveConnectionAndAsksForTheTopCategoriesOnce)
{
    logIn();
    ConnectionWatch watch(client->App());
    const size_t subscribers = client->App().SubscriberCount();
    window->OpenTemplateLibrary();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().topCategoryBar.GetButtonCount() == 2; }));
    EXPECT_EQ(watch.closes, 0);
    EXPECT_EQ(watch.connects, 0);
    EXPECT_EQ(client->App().SubscriberCount(), subscribers + 1);
    EXPECT_EQ(library().topCategoryBar.GetButtonCaption(0), Text("经典名方"));
    EXPECT_EQ(library().topCategoryBar.GetButtonCaption(1), Text("本院协定方"));
    EXPECT_EQ(library().topCategoryRows.Count(), 2u);
    EXPECT_TRUE(templateTopCategoryName.IsEmpty());

    library().CloseWindow();
    EXPECT_FALSE(library().IsLibraryOpen());
    EXPECT_EQ(client->App().SubscriberCount(), subscribers);
}

TEST_F(TemplateLibrary, TheFirstRequestWaitsForTheConnection)
{
    logIn();
    // The connection drops; opening starts a new one and asks once it is up, without any user action.
    client->App().Client().Stop();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([] { return connectionUp == 0; }));
    window->OpenTemplateLibrary();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().topCategoryBar.GetButtonCount() == 2; }));
}

TEST_F(TemplateLibrary, BrowsingShowsAFormulasDetailsAndHerbsFiveToARow)
{
    openLibrary();
    library().topCategoryBar.ChooseButton(0);
    EXPECT_EQ(templateTopCategoryName, Text("经典名方"));
    EXPECT_EQ(templateTopCategoryId, Text("0"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().leftCategoryBar.GetButtonCount() == 3; }));
    EXPECT_EQ(library().leftCategoryBar.GetHeight(), 155);
    EXPECT_EQ(library().leftCategoryBar.GetButtonCaption(1), Text("和解剂"));

    library().leftCategoryBar.ChooseButton(1);
    EXPECT_EQ(templateLeftCategoryId, Text("1"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return GridInspector::RowCount(library().formulaListGrid) > 1; }));
    EXPECT_EQ(text(library().formulaListGrid, 0, 0, 0), Text("方剂名称"));
    EXPECT_EQ(text(library().formulaListGrid, 1, 0, 0), Text("小柴胡汤"));
    EXPECT_EQ(text(library().formulaListGrid, 1, 1, 1), Text("《伤寒论》"));

    // The header row asks for nothing; the first formula does.
    serve(ControlEventKind::GridItemSelected, library().formulaListGrid, {0, 0, 0, 2});
    serve(ControlEventKind::GridItemSelected, library().formulaListGrid, {1, 0, 0, 2});
    // The picked row's name shows at once; the rest comes with the clinic's answer.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().formulaHerbLines.Count() > 0; }));
    EXPECT_EQ(text(library().formulaDetailGrid, 0, 1, 0), Text("小柴胡汤"));
    EXPECT_EQ(text(library().formulaDetailGrid, 1, 0, 0), Text("来源出处"));
    EXPECT_EQ(text(library().formulaDetailGrid, 1, 1, 0), Text("《伤寒论》"));
    // Seven herbs: two rows, five cells and two.
    const AdvancedGridEx& herbs = library().herbGrid;
    EXPECT_EQ(library().formulaHerbLines.Count(), 7u);
    EXPECT_EQ(GridInspector::RowCount(herbs), 2);
    EXPECT_EQ(herbs.GetHeight(), 400);
    EXPECT_EQ(text(herbs, 0, 0, 0), Text("柴胡"));
    EXPECT_EQ(text(herbs, 0, 0, 1), Text("24"));
    EXPECT_EQ(text(herbs, 0, 3, 4), Text("先煎"));
    EXPECT_EQ(GridInspector::ElementColour(herbs, 0, 3, 4), 0xFFFF00FFu);
    EXPECT_EQ(text(herbs, 0, 0, 4), Text("煎法"));
    EXPECT_EQ(GridInspector::ElementColour(herbs, 0, 0, 4), 0xFFC0C0C0u);
    EXPECT_EQ(text(herbs, 1, 1, 0), Text("大枣"));
}

// A click on another top category keeps the left position: the clinic is asked for the new top category's
// children and at once for the list of the new top position with the kept left position.
TEST_F(TemplateLibrary, ATopClickKeepsTheLeftPositionAndAsksForTheListAtOnce)
{
    openLibrary();
    choosePair(0, 3);
    const size_t lists = clinic->Received("outpatient_9001").size();
    library().topCategoryBar.ChooseButton(1);
    EXPECT_EQ(templateTopCategoryId, Text("1"));
    EXPECT_EQ(templateLeftCategoryId, Text("0"));
    // The list shown belonged to the old pair.
    EXPECT_EQ(GridInspector::RowCount(library().formulaListGrid), 1);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return clinic->Received("outpatient_9001").size() == lists + 1; }));
    const Json::Value list = clinic->Received("outpatient_9001").back();
    EXPECT_EQ(CompactJson(list), R"({"ID_1":"1","ID_2":"0","account":"13800138000","type":"outpatient_9001"})");
    const Json::Value children = clinic->Received("outpatient_9000").back();
    EXPECT_EQ(CompactJson(children), R"({"ID":"2","account":"13800138000","type":"outpatient_9000"})");

    // The list of the new pair arrives with the new top category's children.
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().formulaRows.Count() == 1; }));
    EXPECT_EQ(text(library().formulaListGrid, 1, 0, 0), Text("健脾和胃方"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().leftCategoryBar.GetButtonCount() == 1; }));
    EXPECT_EQ(library().leftCategoryBar.GetButtonCaption(0), Text("脾胃调理"));
    // The left caption named a child of the old top category: the editor waits for one of the new.
    EXPECT_TRUE(templateLeftCategoryName.IsEmpty());
    serve(ControlEventKind::ButtonClicked, library().newFormulaButton, {});
    EXPECT_FALSE(editor().IsWindowOpen());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "错误操作提示|请先选择 [左侧] 导航分类！");
}

TEST_F(TemplateLibrary, ALateAnswerForAnEarlierTopCategoryIsNotShown)
{
    openLibrary();
    // The children of "经典名方" (ID 1) held while "本院协定方" is chosen: its children wait for that answer, which
    // then arrives after the choice.
    clinic->HoldReplies("outpatient_9000");
    library().topCategoryBar.ChooseButton(0);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return clinic->HeldCount() == 1; }));
    library().topCategoryBar.ChooseButton(1);
    clinic->ReleaseOldestHeld();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return clinic->Received("outpatient_9000").size() == 3; }));
    EXPECT_EQ(library().leftCategoryBar.GetButtonCount(), 0);
    clinic->ReleaseHeld();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().leftCategoryBar.GetButtonCount() == 1; }));
    EXPECT_EQ(library().leftCategoryBar.GetButtonCaption(0), Text("脾胃调理"));
    EXPECT_EQ(CompactJson(clinic->Received("outpatient_9000").back()),
              R"({"ID":"2","account":"13800138000","type":"outpatient_9000"})");
}

// A server that does not echo the category's ID still fills the bar that was asked for: the left bar after a top
// category is chosen, and the top bar when the library opens (never the left one). (An "ID" that is there but empty
// reads the same.)
TEST_F(TemplateLibrary, AnAnswerThatNamesNoCategoryFillsTheLeftBar)
{
    openLibrary();
    clinic->StripMember("outpatient_9000", "ID");
    library().topCategoryBar.ChooseButton(1);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().leftCategoryBar.GetButtonCount() == 1; }));
    EXPECT_EQ(library().leftCategoryBar.GetButtonCaption(0), Text("脾胃调理"));
    EXPECT_EQ(library().topCategoryBar.GetButtonCount(), 2);

    library().CloseWindow();
    window->OpenTemplateLibrary();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().topCategoryBar.GetButtonCount() == 2; }));
    EXPECT_EQ(library().topCategoryBar.GetButtonCaption(0), Text("经典名方"));
    EXPECT_EQ(library().leftCategoryBar.GetButtonCount(), 0);
}

TEST_F(TemplateLibrary, TheEditorNeedsATopCategoryFirst)
{
    openLibrary();
    serve(ControlEventKind::ButtonClicked, library().newFormulaButton, {});
    EXPECT_FALSE(editor().IsWindowOpen());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "错误操作提示|请先选择 [顶部] 导航分类！");
}

TEST_F(TemplateLibrary, TheEditorIsLaidOutFromTheScreenSize)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        int32_t left;
        int32_t middle;
        int32_t right;
        int32_t cell;
        int32_t name;
        int32_t quantity;
    };
    openLibrary();
    // On the 1366 screen the field grid and the herb block (625 high) scroll: they leave the scroll bar its 20
    // pixels, so the tiles share 795.
    for (const Case& c :
         {Case{1366, 768, 273, 815, 277, 159, 70, 39}, Case{1920, 1080, 384, 1150, 388, 230, 126, 54}}) {
        SCOPED_TRACE(c.width);
        screenWidth = c.width;
        screenHeight = c.height;
        openEditor();
        Editor& e = editor();
        EXPECT_EQ(e.categoryCaptionLabel.GetAttribute(LabelEx::kText).ToText(),
                  Text("当前所属分类：[ 经典名方 ]  —  [ 补益剂 ]"));
        EXPECT_EQ(e.editorLeftPanel.GetWidth(), c.left);
        EXPECT_EQ(e.editorMiddlePanel.GetWidth(), c.middle);
        EXPECT_EQ(e.editorMiddlePanel.GetLeft(), c.left - 1);
        EXPECT_EQ(e.editorRightPanel.GetWidth(), c.right);
        EXPECT_EQ(e.editorMiddlePanel.GetHeight(), c.height - e.editorTaskbarThickness - 105);
        EXPECT_EQ(e.herbCellWidth, c.cell);
        EXPECT_EQ(e.herbNameWidth, c.name);
        EXPECT_EQ(e.herbQtyWidth, c.quantity);
        EXPECT_EQ(GridInspector::ColumnWidth(e.herbSearchGrid, 0), 0);
        EXPECT_EQ(GridInspector::ColumnWidth(e.herbSearchGrid, 1), c.name);
        EXPECT_EQ(GridInspector::ColumnWidth(e.herbSearchGrid, 2), c.cell - c.name - 1);
        EXPECT_EQ(e.herbLineGrid.GetHeight(), 340);
        EXPECT_EQ(e.herbSection.GetHeight(), 439);
        EXPECT_NE(e.SubscriptionIndex(), 0);
        e.CloseWindow();
        EXPECT_EQ(e.SubscriptionIndex(), 0);
    }
}

TEST_F(TemplateLibrary, HerbsAreSearchedTakenAndGivenTheirQuantities)
{
    openLibrary();
    openEditor();
    Editor& e = editor();
    typeHerbName("黄");
    // 黄芪, 黄芩 and 黄连 match; Down moves from the first to the second, Enter takes it.
    EXPECT_EQ(GridInspector::CurrentRow(e.herbSearchGrid), 1);
    pressOnEntry(kVkDown);
    EXPECT_EQ(GridInspector::CurrentRow(e.herbSearchGrid), 2);
    const Text second = text(e.herbSearchGrid, 2, 1, 0);
    const Text secondOrigin = text(e.herbSearchGrid, 2, 2, 0);
    EXPECT_FALSE(secondOrigin.IsEmpty());
    pressOnEntry(kVkEnter);
    ASSERT_EQ(e.herbLineTexts.Count(), 1u);
    JsonObject line;
    ASSERT_TRUE(line.Parse(e.herbLineTexts.Get(0)));
    EXPECT_EQ(line.GetString("tcmname"), second);
    EXPECT_EQ(line.GetString("qty"), Text());
    EXPECT_EQ(line.GetString("sale_unit"), Text("克"));
    // The line keeps the origin the list showed for the herb under "price_per_unit".
    EXPECT_EQ(line.GetString("price_per_unit"), secondOrigin);
    EXPECT_FALSE(e.herbSearchGrid.GetVisual());
    // The box sits over the quantity part of cell 0; the quantity moves it to the next cell's name.
    EXPECT_EQ(e.herbEntryEdit.GetLeft(), e.herbNameWidth + 1);
    typeQuantity("9");
    ASSERT_TRUE(line.Parse(e.herbLineTexts.Get(0)));
    EXPECT_EQ(line.GetString("qty"), Text("9"));
    EXPECT_EQ(text(e.herbLineGrid, 0, 0, 1), Text("9"));
    EXPECT_EQ(e.herbEntryPart, 0);
    EXPECT_EQ(e.currentHerbCell, 1);
    EXPECT_EQ(e.herbEntryEdit.GetLeft(), e.herbCellWidth);
    EXPECT_TRUE(e.herbEntryEdit.GetVisual());

    // A double click takes a row too; the same herb again is refused by its "ID".
    typeHerbName("当归");
    serve(ControlEventKind::GridItemDoubleClicked, e.herbSearchGrid, {1, 1, 0, AdvancedGridEx::kItemPickCode});
    ASSERT_EQ(e.herbLineTexts.Count(), 2u);
    typeQuantity("6");
    typeHerbName("当归");
    serve(ControlEventKind::GridItemDoubleClicked, e.herbSearchGrid, {1, 1, 0, AdvancedGridEx::kItemPickCode});
    EXPECT_EQ(e.herbLineTexts.Count(), 2u);
    bool duplicate = false;
    for (const Notification::Shown& shown : Notification::Open()) {
        duplicate = duplicate || shown.text == Text("（当归）药材重复 !");
    }
    EXPECT_TRUE(duplicate);
    // The header row is no herb.
    e.TakeSearchRow(0);
    EXPECT_EQ(e.herbLineTexts.Count(), 2u);
}

// Enter takes a search row only from a list shown for the name in the box: not from the hidden list of the herb
// taken before (once its quantity is stored, or with a stored herb's name put back in the box), and not from the
// last name's rows before the answer to the new name has come.
TEST_F(TemplateLibrary, AStrayEnterInTheHerbBoxTakesNothing)
{
    openLibrary();
    openEditor();
    Editor& e = editor();
    const auto duplicates = [] { return ExuiTestDriver::NoticesContaining(Text("药材重复")); };
    const int duplicatesBefore = duplicates();
    typeHerbName("黄芪");
    pressOnEntry(kVkEnter);
    typeQuantity("30");
    ASSERT_EQ(e.herbLineTexts.Count(), 1u);
    ASSERT_EQ(e.herbEntryPart, 0);
    ASSERT_TRUE(e.herbEntryEdit.GetVisual());
    ASSERT_FALSE(e.herbSearchGrid.GetVisual());
    const Text stored = e.herbLineTexts.Get(0);

    // The box waits empty over the next cell's name.
    pressOnEntry(kVkEnter);
    serve(ControlEventKind::GridKeyDown, e.herbSearchGrid, {0, 0, kVkEnter, 0});
    EXPECT_EQ(e.herbLineTexts.Count(), 1u);
    EXPECT_EQ(duplicates(), duplicatesBefore);
    EXPECT_EQ(e.herbEntryPart, 0);
    EXPECT_TRUE(e.herbEntryEdit.GetVisual());
    EXPECT_EQ(text(e.herbLineGrid, 0, 1, 0), Text("药名"));

    // The stored herb's name clicked: the box holds it, but no list was asked for it.
    serve(ControlEventKind::GridElementClicked, e.herbLineGrid, {AdvancedGridEx::kElementClickCode, 0, 0, 0});
    ASSERT_EQ(e.herbEntryEdit.GetText(), Text("黄芪"));
    pressOnEntry(kVkEnter);
    EXPECT_EQ(e.herbLineTexts.Get(0), stored);
    EXPECT_EQ(duplicates(), duplicatesBefore);
    EXPECT_EQ(e.herbEntryPart, 0);

    // A new name typed in the next cell: until its answer comes, the list's rows are the last name's.
    serve(ControlEventKind::GridElementClicked, e.herbLineGrid, {AdvancedGridEx::kElementClickCode, 0, 1, 0});
    ExuiTestDriver::TypeCommitted(e.herbEntryEdit, Text("当归"));
    ASSERT_TRUE(e.herbSearchGrid.GetVisual());
    pressOnEntry(kVkEnter);
    EXPECT_EQ(e.herbLineTexts.Count(), 1u);
    EXPECT_EQ(duplicates(), duplicatesBefore) << "the last name's row was taken";
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] {
        return text(e.herbSearchGrid, 1, 1, 0) == Text("当归") && GridInspector::CurrentRow(e.herbSearchGrid) == 1;
    }));
    pressOnEntry(kVkEnter);
    ASSERT_EQ(e.herbLineTexts.Count(), 2u);
    JsonObject line;
    ASSERT_TRUE(line.Parse(e.herbLineTexts.Get(1)));
    EXPECT_EQ(line.GetString("tcmname"), Text("当归"));
}

// The search list opens under the herb's box and stays inside the form above 添加方剂: it ends at the form's foot,
// or opens above the box where too few rows fit under it, and its height holds whole rows.
TEST_F(TemplateLibrary, TheHerbSearchListStaysInsideTheForm)
{
    struct Case
    {
        int32_t width;
        int32_t height;
        bool above;
    };
    openLibrary();
    for (const Case& c :
         {Case{1920, 1080, false}, Case{1366, 768, false}, Case{1280, 800, false}, Case{1366, 600, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        screenWidth = c.width;
        screenHeight = c.height;
        openEditor();
        Editor& e = editor();
        typeHerbName("黄");
        ASSERT_TRUE(e.herbSearchGrid.GetVisual());
        const QRect list(e.herbSearchGrid.GetLeft(),
                         e.herbSearchGrid.GetTop(),
                         e.herbSearchGrid.GetWidth(),
                         e.herbSearchGrid.GetHeight());
        const int32_t formTop = e.editorMiddlePanel.GetTop() + e.editorScrollArea.GetTop();
        const QRect form(
            e.editorMiddlePanel.GetLeft(), formTop, e.editorMiddlePanel.GetWidth(), e.editorScrollArea.GetHeight());
        const QRect button(e.addFormulaButton.GetLeft(),
                           e.addFormulaButton.GetTop(),
                           e.addFormulaButton.GetWidth(),
                           e.addFormulaButton.GetHeight());
        const int32_t entryTop = formTop - e.editorScrollArea.ScrollPosition() + e.herbSection.GetTop()
                                 + e.herbLineGrid.GetTop() + e.herbEntryEdit.GetTop();
        EXPECT_TRUE(form.contains(list)) << list.y() << "+" << list.height() << " in " << form.y() << "+"
                                         << form.height();
        EXPECT_FALSE(list.intersects(button));
        EXPECT_EQ(list.height() % 41, 0) << list.height();
        EXPECT_GE(list.height(), 41);
        EXPECT_LE(list.height(), 285);
        if (c.above) {
            EXPECT_EQ(list.bottom() + 1, entryTop);
        } else {
            EXPECT_EQ(list.top(), entryTop + e.herbEntryEdit.GetHeight());
        }
        e.CloseWindow();
    }
}

TEST_F(TemplateLibrary, AResizeKeepsTheHerbBeingTypedAndItsSearchList)
{
    openLibrary();
    openEditor();
    Editor& e = editor();
    typeHerbName("黄");
    pressOnEntry(kVkDown);
    const int listed = GridInspector::RowCount(e.herbSearchGrid);
    const Text second = text(e.herbSearchGrid, 2, 1, 0);

    // The answer came before the window took its size: the list, its current row and the entry stay.
    resizeEditor(1000, 700);
    EXPECT_EQ(GridInspector::RowCount(e.herbSearchGrid), listed);
    EXPECT_EQ(text(e.herbSearchGrid, 2, 1, 0), second);
    EXPECT_EQ(GridInspector::CurrentRow(e.herbSearchGrid), 2);
    EXPECT_TRUE(e.herbSearchGrid.GetVisual());
    EXPECT_TRUE(e.herbEntryEdit.GetVisual());
    EXPECT_EQ(e.herbEntryEdit.GetText(), Text("黄"));
    EXPECT_EQ(e.herbEntryPart, 0);
    pressOnEntry(kVkEnter);
    ASSERT_EQ(e.herbLineTexts.Count(), 1u);

    // The quantity being entered stays open over its part of the cell.
    resizeEditor(1100, 750);
    EXPECT_TRUE(e.herbEntryEdit.GetVisual());
    EXPECT_EQ(e.herbEntryEdit.GetLeft(), e.herbNameWidth + 1);
    typeQuantity("9");
    JsonObject line;
    ASSERT_TRUE(line.Parse(e.herbLineTexts.Get(0)));
    EXPECT_EQ(line.GetString("tcmname"), second);
    EXPECT_EQ(line.GetString("qty"), Text("9"));
}

TEST_F(TemplateLibrary, AQuantityForACellWithoutAHerbStoresNothing)
{
    openLibrary();
    openEditor();
    Editor& e = editor();
    // A name left in the entry cell by a refused take, then its quantity part.
    ControlSetElementData_Text(e.herbLineGrid, kCellElement, 0, 0, 0, 0, 0, 0, Text("黄芪"), 0xFF000000u);
    serve(ControlEventKind::GridElementClicked, e.herbLineGrid, {AdvancedGridEx::kElementClickCode, 0, 0, 1});
    ASSERT_EQ(e.herbEntryPart, 1);
    typeQuantity("9");
    EXPECT_EQ(e.herbLineTexts.Count(), 0u);
    // A remove mark past the last herb removes nothing.
    serve(ControlEventKind::GridElementClicked, e.herbLineGrid, {AdvancedGridEx::kElementClickCode, 0, 3, 3});
    EXPECT_EQ(e.herbLineTexts.Count(), 0u);
}

TEST_F(TemplateLibrary, ASavedFormulaGoesWithItsNestedMembersAndIsKept)
{
    openLibrary();
    openEditor();
    Editor& e = editor();
    typeField(0, "黄芪当归汤");
    typeField(1, "本院经验方");
    EXPECT_EQ(text(e.formulaFieldGrid, 0, 1, 0), Text("黄芪当归汤"));
    typeHerbName("黄芪");
    const Text origin = text(e.herbSearchGrid, 1, 2, 0);
    EXPECT_EQ(origin, Text("甘肃陇西"));
    pressOnEntry(kVkEnter);
    typeQuantity("30");
    typeHerbName("当归");
    pressOnEntry(kVkEnter);
    typeQuantity("6");

    // A resize rebuilds the grids from what was entered.
    e.InitGrids();
    EXPECT_EQ(text(e.formulaFieldGrid, 0, 1, 0), Text("黄芪当归汤"));
    EXPECT_EQ(text(e.herbLineGrid, 0, 1, 0), Text("当归"));
    EXPECT_EQ(text(e.herbLineGrid, 0, 1, 1), Text("6"));

    serve(ControlEventKind::ButtonClicked, e.addFormulaButton, {});
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return e.savedNoticePanel.GetVisual(); }));
    EXPECT_EQ(e.savedNoticeMessage.GetAttribute(LabelEx::kText).ToText(), Text("新增方剂成功：黄芪当归汤"));
    EXPECT_EQ(e.savedNoticePanel.GetLeft(), (screenWidth - 450) / 2);

    // What the clinic read: the fields as a JSON text, the herbs each followed by "&&", the usage nested.
    clinic->Inspect([&](const ClinicState& state) {
        const Json::Value& formulas = state.Data().Root()["formulas"];
        const Json::Value& saved = formulas[formulas.size() - 1];
        EXPECT_EQ(TextMember(saved, "name"), "黄芪当归汤");
        EXPECT_EQ(TextMember(saved, "source"), "本院经验方");
        EXPECT_EQ(TextMember(saved, "ID_1"), "1");
        EXPECT_EQ(TextMember(saved, "ID_2"), "11");
        EXPECT_EQ(CompactJson(saved["usage"]),
                  R"({"0":"煎服","1":"1日1剂","2":"1日3次","3":"每次100ml","4":"饭前服用"})");
        ASSERT_EQ(saved["ingredients"].size(), 2u);
        EXPECT_EQ(
            CompactJson(saved["ingredients"][0]),
            R"({"ID":"H0001","price_per_unit":"甘肃陇西","qty":"30","sale_unit":"克","tcmname":"黄芪","tisane":""})");
        // Each line carries the origin of the search row it was taken from.
        EXPECT_EQ(TextMember(saved["ingredients"][0], "price_per_unit"), origin.ToUtf8());
        EXPECT_EQ(TextMember(saved["ingredients"][1], "price_per_unit"), "甘肃岷县");
    });

    // "继续添加" clears the form and leaves the notice.
    serve(ControlEventKind::ButtonClicked, e.continueAddingButton, {});
    EXPECT_EQ(text(e.formulaFieldGrid, 0, 1, 0), Text());
    EXPECT_EQ(e.herbLineTexts.Count(), 0u);
    EXPECT_EQ(GridInspector::RowCount(e.herbLineGrid), 1);
    EXPECT_EQ(text(e.herbLineGrid, 0, 0, 0), Text("药名"));
    EXPECT_TRUE(e.savedNoticePanel.GetVisual());
    serve(ControlEventKind::ButtonClicked, e.stopAddingButton, {});
    EXPECT_FALSE(e.savedNoticePanel.GetVisual());
}

// The answer to a 添加方剂 whose result the person did not see (told unknown, or sent before the editor was closed)
// comes while the library is open: it is told over the list in the one wording of late answers, and the list is asked
// for again. An answer to no press of this desk tells nothing.
TEST_F(TemplateLibrary, ALateAddFormulaAnswerIsToldInTheOneWording)
{
    openLibrary();
    choosePair(0, 3);
    struct Case
    {
        const char* name;
        const char* reply;
        bool late;
        const char* told;
    };
    const Case cases[] = {
        {"taken",
         R"({"type":"outpatient_template_1003","state":"1","name":"迟答方"})",
         true,
         "先前结果未知的添加方剂，诊所已经办理，方剂模版的方剂列表已刷新。"},
        {"refused",
         R"({"type":"outpatient_template_1003","state":"0"})",
         true,
         "先前结果未知的添加方剂，诊所没有办理，可以重新添加方剂。"},
        {"unasked", R"({"type":"outpatient_template_1003","state":"1","name":"迟答方"})", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Notification::Shown& open : Notification::Open()) {
            Notification::Close(open.handle);
        }
        const size_t lists = clinic->Received("outpatient_9001").size();
        ServerReply reply = ServerReply::FromText(Text::FromUtf8(c.reply));
        if (c.late) {
            RequestOnItsWay request;
            request.type = "outpatient_template_1003";
            request.resultUnknown = true;
            reply.request = request;
        }
        library().OnReply_outpatient_template_1003(reply);
        const std::vector<Notification::Shown> shown = Notification::Open();
        if (c.told == nullptr) {
            EXPECT_TRUE(shown.empty()) << shown.front().text.ToUtf8();
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.ToUtf8(), c.told);
        EXPECT_EQ(shown[0].anchorName, library().formulaListGrid.LayoutName());
        EXPECT_TRUE(ExuiTestDriver::WaitFor([&] { return clinic->Received("outpatient_9001").size() == lists + 1; }));
    }
}

// The desk makes its connection again while the library waits for the list of the pair chosen: the answer asked for on
// the old connection never comes, and the list is asked for again on the new one and shows without a click.
TEST_F(TemplateLibrary, AConnectionMadeAgainAsksAgainForTheListAwaited)
{
    openLibrary();
    choosePair(0, 3);
    clinic->HoldReplies("outpatient_9001");
    library().topCategoryBar.ChooseButton(1);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return clinic->HeldCount() == 1; }));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().leftCategoryBar.GetButtonCount() == 1; }));
    EXPECT_EQ(library().formulaRows.Count(), 0u);
    const size_t lists = clinic->Received("outpatient_9001").size();

    client->App().ConnectServer();
    clinic->ReleaseHeld();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().formulaRows.Count() == 1; }));
    EXPECT_EQ(text(library().formulaListGrid, 1, 0, 0), Text("健脾和胃方"));
    EXPECT_EQ(clinic->Received("outpatient_9001").size(), lists + 1);
    EXPECT_EQ(library().leftCategoryBar.GetButtonCount(), 1);
    EXPECT_EQ(library().topCategoryBar.GetButtonCount(), 2);
}

// The desk makes its connection again because another answer could not be read, while the library waits for the list
// of the pair chosen: the list is asked for once on the new connection (the desk asks again what it awaited), not a
// second time by the library, and shows.
TEST_F(TemplateLibrary, AConnectionMadeAgainForAnotherAnswerAsksTheListAwaitedOnce)
{
    openLibrary();
    choosePair(0, 3);
    clinic->HoldReplies("outpatient_9001");
    library().topCategoryBar.ChooseButton(1);
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return clinic->HeldCount() == 1; }));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().leftCategoryBar.GetButtonCount() == 1; }));
    const size_t lists = clinic->Received("outpatient_9001").size();
    const uint64_t connection = RequestsInFlight::OnTheConnection().Connection();

    clinic->UnreadableInsteadOfReply("outpatient_8001");
    Request_outpatient_8001();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return RequestsInFlight::OnTheConnection().Connection() > connection; }));
    clinic->ReleaseHeld();
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().formulaRows.Count() == 1; }));
    EXPECT_EQ(text(library().formulaListGrid, 1, 0, 0), Text("健脾和胃方"));
    EXPECT_FALSE(ExuiTestDriver::WaitFor([&] { return clinic->Received("outpatient_9001").size() > lists + 1; }, 1000))
        << "the list was asked twice on the new connection";
    EXPECT_EQ(clinic->Received("outpatient_9001").size(), lists + 1);
}

TEST_F(TemplateLibrary, TheCategoryNoteFollowsTheHoverAndStopsWithTheWindow)
{
    openLibrary();
    ToolBarEx& bar = library().topCategoryBar;
    bar.Own(ToolBarEx::kPointerRests).Deliver(&bar, &bar, 28, 0, 0, 0, 0);
    EXPECT_TRUE(library().HoverTimerRunning());
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return library().categoryNoteBox.GetVisual(); }));
    EXPECT_EQ(library().categoryNoteLabel.GetAttribute(LabelEx::kText).ToText(),
              Text("历代医家常用方剂\r\n按功用分类"));
    EXPECT_EQ(library().categoryNoteBox.GetLeft(), 5);
    EXPECT_EQ(library().categoryNoteBox.GetTop(), 86);
    bar.Own(ToolBarEx::kPointerLeaves).Deliver(&bar, &bar, 29, 0, 0, 0, 0);
    EXPECT_FALSE(library().categoryNoteBox.GetVisual());
    EXPECT_FALSE(library().HoverTimerRunning());

    // Closing while the delay runs stops it.
    bar.Own(ToolBarEx::kPointerRests).Deliver(&bar, &bar, 28, 1, 0, 0, 0);
    library().CloseWindow();
    EXPECT_FALSE(library().HoverTimerRunning());
    // A reply for the closed window changes nothing.
    ConnectionWatch watch(client->App());
    library().topCategoryRows.Clear();
    Request_outpatient_9000(Text("-1"));
    ASSERT_TRUE(ExuiTestDriver::WaitFor([&] { return watch.frames > 0; }));
    EXPECT_EQ(library().topCategoryRows.Count(), 0u);
}
