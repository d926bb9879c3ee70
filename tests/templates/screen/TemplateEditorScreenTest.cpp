/*
 * Three tests drive the herb template editor through one fixture. Every test calls openEditor(),
 * which logs in, opens the library, narrows it to one category and leaves the editor visible. Each
 * then checks HasFatalFailure(), because an ASSERT inside a helper ends only that helper. The
 * fixture's own helpers hand events straight to a window's handler, while the tests that judge
 * focus, shading or refusal press keys and click drawn points, for which the editor must first be
 * active. Replies arrive through the event loop, so results are polled with qWaitFor rather than
 * read at once.
 */
#include "common/EventTarget.h"
#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/ElementPainter.h"
#include "common/exui/GridInspector.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/ClientApplication.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "shell/MainWindow.h"
#include "support/clinic/ClinicServer.h"
#include "support/clinic/ClinicState.h"
#include "support/screen/ScreenClinicFixture.h"
#include "support/screen/ScreenKeys.h"
#include "support/screen/ScreenShots.h"
#include "support/ui/ExuiTestDriver.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// The formula editor on the real screen against the scripted clinic: a doctor has chosen "经典名方" / "补益剂",
// typed the formula's name and source and entered three herbs with their quantities. The picture is kept as
// <size>-TemplateEditorScreen-...-three-herbs.png.

namespace {

using Library = HerbTemplateLibraryWindow;
using Editor = HerbTemplateEditorWindow;

// The same number asks for the code, reads it back from the clinic and fills LoginSession, so all
// three must keep naming one account.
constexpr const char* kOwner = "13800138000";

// Keeps the log-in reply the clinic sends while it is subscribed.
struct LogonWatch
{
    // Has to exist before Request_logon is sent, or the reply could arrive with nobody subscribed.
    explicit LogonWatch(ClientApplication& app)
        : target(EventTarget::Create(this))
    {
        ConnectionEvents events;
        // The handler is bound on the object the call returns, not on the local `events`, which is
        // gone when the constructor ends.
        ConnectionEvents* copy = app.SubscribeClientEvents(events, registration);
        copy->DataReceived.Bind(
            [](void* self, void*, int32_t, uint64_t, const ByteBuffer& body, int32_t) {
                // The match is a plain substring, so only JSON written without a space after the
                // colon is recognised. Other replies are passed over, and a second log-in reply
                // would replace the first.
                const Text text = Text::FromUtf16Bytes(body);
                if (text.Contains(Text(R"("type":"logon")"))) {
                    // The lambda captures nothing; it reaches this object only through `self`, the
                    // pointer given to EventTarget::Create.
                    static_cast<LogonWatch*>(self)->logon = text;
                }
                return 0;
            },
            target);
    }
    // The target holds a pointer to this object, so it is closed before the object goes.
    // Unsubscribing uses the global appInstance, so a watch must be built on that same
    // application, as openEditor() does.
    ~LogonWatch()
    {
        target->CloseForOwnerDestruction();
        appInstance->UnsubscribeClientEvents(registration);
    }
    EventTarget* target;
    // Names the subscription for the destructor's unsubscribe call.
    int32_t registration = 0;
    // Empty until the reply comes; openEditor() waits on exactly that.
    Text logon;
};

class TemplateEditorScreen : public ScreenClinicFixture
{
protected:
    // Dereferences and downcasts without a check, so it may be called only after
    // OpenTemplateLibrary().
    Library& library() { return *static_cast<Library*>(window->TemplateLibrary()); }
    Editor& editor() { return library().templateEditor; }

    // Calls the window's handler directly, without mouse, focus or event queue. Values not given
    // are zero: a list of four leaves the last four at 0, and {} leaves all eight.
    void serve(TemplateWindow& owner, ControlEventKind kind, ExuiControl& control, std::array<int32_t, 8> values)
    {
        ControlEventArgs args;
        args.values = values;
        owner.ServeControlEvent(kind, &control, args);
    }

    // Goes through a whole entry: click the free tile, type the name, Enter, set the quantity,
    // Enter. The name must be what the search puts in its first row, or the wait below fails and
    // no Enter is sent.
    void addHerb(const char* name, const char* quantity)
    {
        Editor& e = editor();
        // The tiles run five to a row, so the count of herbs gives the first free one: 3 herbs
        // lead to row 0, column 3, and 7 herbs to row 1, column 2.
        const auto count = static_cast<int32_t>(e.herbLineTexts.Count());
        serve(e,
              ControlEventKind::GridElementClicked,
              e.herbLineGrid,
              {AdvancedGridEx::kElementClickCode, count / 5, count % 5, 0});
        ExuiTestDriver::TypeCommitted(e.herbEntryEdit, Text(name));
        // Row 0 is the heading, so row 1 is the first match. Waiting for it means the Enter below
        // acts on a list that already shows this herb.
        ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::ElementText(e.herbSearchGrid, 1, 1, 0) == Text(name); },
                                    lookUpPromisedMs()));
        // 0x0D is the Enter key. This first one takes the herb; the second, after the quantity,
        // finishes the line.
        serve(e, ControlEventKind::EditBoxKeyDown, e.herbEntryEdit, {0, 0, 0x0D, 0});
        // The same box serves name and quantity. Setting its text replaces the whole content, so
        // nothing of the name can stay in front of the number.
        e.herbEntryEdit.SetAttribute(EditBoxEx::kText, Text(quantity));
        serve(e, ControlEventKind::EditBoxKeyDown, e.herbEntryEdit, {0, 0, 0x0D, 0});
    }

    // Logged in, the library open on "经典名方" / "补益剂" and the editor opened from it.
    void openEditor()
    {
        showWindow();
        {
            // Logged in by SMS code with the clinic's credential, as the home page keeps it.
            LogonWatch watch(*appInstance);
            Request_logon_code(Text(kOwner));
            // The code must be there before the next line, which dereferences it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return clinic->LogOnCode(kOwner).has_value(); }, lookUpPromisedMs()));
            Request_logon("2", Text(kOwner), Text::FromUtf8(*clinic->LogOnCode(kOwner)));
            ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.logon.IsEmpty(); }, lookUpPromisedMs()));
            JsonObject reply;
            ASSERT_TRUE(reply.Parse(watch.logon));
            LoginSession::account = Text(kOwner);
            LoginSession::password = reply.GetString("password");
            LoginSession::loggedIn = 1;
        }

        window->OpenTemplateLibrary();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return library().topCategoryBar.GetButtonCount() == 2; }, lookUpPromisedMs()));
        // Each choice needs the buttons of the level before it, hence a wait after every step. The
        // counts 2, 3 and 3 are those of the scripted clinic's data and have to change with it.
        library().topCategoryBar.ChooseButton(0);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return library().leftCategoryBar.GetButtonCount() == 3; }, lookUpPromisedMs()));
        library().leftCategoryBar.ChooseButton(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return library().formulaRows.Count() == 3; }, lookUpPromisedMs()));
        shot("library");
        serve(library(), ControlEventKind::ButtonClicked, library().newFormulaButton, {});
        // The window must count as open as soon as the handler returns; only its appearance on the
        // screen is waited for.
        ASSERT_TRUE(editor().IsWindowOpen());
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor().TopWidget()->isVisible(); }, lookUpPromisedMs()));
    }

    // The open search list lies inside the form's scroll area, so that every point of 添加方剂 under the area is
    // where a click finds the button, and the list's view holds whole rows.
    void expectSearchListInItsRoom()
    {
        Editor& e = editor();
        const QWidget* list = e.herbSearchGrid.Widget();
        const QWidget* form = e.editorScrollArea.Widget();
        const QWidget* button = e.addFormulaButton.Widget();
        // All rectangles are taken in screen coordinates, since positions relative to different
        // parents could not be compared.
        const QRect listRect(list->mapToGlobal(QPoint(0, 0)), list->size());
        const QRect formRect(form->mapToGlobal(QPoint(0, 0)), form->size());
        EXPECT_TRUE(formRect.contains(listRect))
            << sizeName() << ": the list at " << listRect.y() << "+" << listRect.height() << " leaves the form at "
            << formRect.y() << "+" << formRect.height();
        const QRect buttonRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        int covered = 0;
        // Samples the button every 8 pixels, 2 pixels in from each edge. With left 100 and right
        // 179, x runs 102, 110 ... 174, ten columns.
        for (int x = buttonRect.left() + 2; x < buttonRect.right() - 1; x += 8) {
            for (int y = buttonRect.top() + 2; y < buttonRect.bottom() - 1; y += 8) {
                const QWidget* hit = QApplication::widgetAt(QPoint(x, y));
                // A hit on the button or on a child of it is fine; any other widget, or none at
                // all, counts as covered.
                covered += hit == button || button->isAncestorOf(hit) ? 0 : 1;
            }
        }
        EXPECT_EQ(covered, 0) << sizeName() << ": 添加方剂 at " << buttonRect.x() << "," << buttonRect.y()
                              << " is covered at " << covered << " points (the list ends at " << listRect.bottom()
                              << ")";
        const QWidget* view = GridInspector::MouseTarget(e.herbSearchGrid);
        ASSERT_NE(view, nullptr);
        const int rowHeight = GridInspector::RowHeight(e.herbSearchGrid, 1);
        // Also keeps the remainder below from dividing by zero.
        ASSERT_GT(rowHeight, 0);
        // With rows 30 high, a view of 150 leaves 0 and passes, while 160 leaves 10, a cut row at
        // the bottom.
        EXPECT_EQ(view->height() % rowHeight, 0)
            << sizeName() << ": the list's view is " << view->height() << " high, rows " << rowHeight;
    }

    // One edit box serves all the rows, so the click has to come first to put it on column 1 of
    // `row`.
    void typeField(int row, const char* value)
    {
        Editor& e = editor();
        serve(e,
              ControlEventKind::GridElementClicked,
              e.formulaFieldGrid,
              {AdvancedGridEx::kElementClickCode, row, 1, 0});
        ExuiTestDriver::TypeCommitted(e.formulaFieldEdit, Text(value));
    }
};

} // namespace

TEST_F(TemplateEditorScreen, TheEditorWithThreeHerbs)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());

    typeField(0, "黄芪当归汤");
    typeField(1, "《内外伤辨惑论》");
    typeField(2, "血虚发热证");
    addHerb("黄芪", "30");
    addHerb("当归", "6");
    addHerb("甘草", "3");
    editor().formulaFieldEdit.SetVisual(false);
    ASSERT_EQ(editor().herbLineTexts.Count(), 3u);
    // The third herb sits in column 2, and column 3 is the next free tile, still showing its
    // prompt.
    EXPECT_EQ(GridInspector::ElementText(editor().herbLineGrid, 0, 2, 0), Text("甘草"));
    EXPECT_EQ(GridInspector::ElementText(editor().herbLineGrid, 0, 3, 0), Text("药名"));

    QImage picture;
    // More than 500 dark pixels stand for a painted window. The result is judged only after the
    // picture is saved, so a failing run leaves its picture too.
    const bool shown = ScreenShots::WaitUntilShown(
        [&](const QImage& screen) { return ScreenShots::CountPixels(screen, screen.rect(), ScreenShots::Dark) > 500; },
        10000,
        &picture);
    ScreenShots::Save(picture, sizeName() + "-TemplateEditorScreen-three-herbs");
    EXPECT_TRUE(shown);

    // The box waits empty on the fourth cell: a stray Enter there takes the last herb neither again nor as a
    // duplicate, and the keys stay in the box for the next name.
    ASSERT_TRUE(ScreenKeys::Activate(editor().TopWidget()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor().herbEntryEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
    // These are real key presses and go wherever the focus is, which is why it was waited for.
    ScreenKeys::Press(Qt::Key_Return);
    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_EQ(editor().herbLineTexts.Count(), 3u);
    // The count alone would not reveal a duplicate that was tried and refused; the notice would.
    for (const Notification::Shown& notice : Notification::Open()) {
        EXPECT_FALSE(notice.text.Contains(Text("药材重复"))) << notice.text.ToUtf8();
    }
    ScreenKeys::Type(QStringLiteral("党参"));
    EXPECT_EQ(editor().herbEntryEdit.GetText(), Text("党参"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return editor().herbSearchGrid.GetVisual()
                   && GridInspector::ElementText(editor().herbSearchGrid, 1, 1, 0) == Text("党参");
        },
        lookUpPromisedMs()));
    // Needs the search list open, so it runs while the matches for the typed name are showing.
    expectSearchListInItsRoom();
    shot("stray-enter");
    editor().CloseWindow();
    library().CloseWindow();
}

// A herb typed into the editor's tiles with its quantity, then the keys go on to 方剂名称 as a person clicks there:
// neither while the quantity is typed nor after is the row of tiles shaded, no herb looks picked.
TEST_F(TemplateEditorScreen, TheHerbTilesLookUnpickedOnceTheKeysHaveMovedOn)
{
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(e.herbLineGrid) > 0; }, lookUpPromisedMs()));
    // The window manager has framed and placed the editor, and it has the keys.
    ASSERT_TRUE(ScreenKeys::Activate(e.TopWidget()));
    // The screen points and the `row` rectangle below are worked out from the window's position,
    // which must not shift afterwards.
    QTest::qWait(300);
    // An ASSERT cannot be used in a lambda that returns a value, so a missing element fails the
    // test through EXPECT and yields a default point.
    const auto onScreenAt = [](AdvancedGridEx& grid, int row, int column, int element) {
        const std::optional<QPoint> at = GridInspector::ElementPoint(grid, row, column, element);
        EXPECT_TRUE(at.has_value()) << row << "," << column << "," << element;
        return at ? GridInspector::MouseTarget(grid)->mapToGlobal(*at) : QPoint();
    };
    clickAt(onScreenAt(e.herbLineGrid, 0, 0, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.herbEntryEdit.GetVisual() && e.herbEntryEdit.Widget()->hasFocus(); },
                                lookUpPromisedMs()));
    typeText("黄芪");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return e.herbSearchGrid.GetVisual()
                   && GridInspector::ElementText(e.herbSearchGrid, 1, 1, 0) == Text("黄芪");
        },
        lookUpPromisedMs()));
    // A double click takes the herb (Enter there is not this test's concern); the keys go on to its quantity.
    const std::optional<QPoint> listed = GridInspector::CellPoint(e.herbSearchGrid, 1, 1);
    ASSERT_TRUE(listed.has_value());
    doubleClickAt(GridInspector::MouseTarget(e.herbSearchGrid)->mapToGlobal(*listed));
    // The focus must be back in the box before typing, or "30" would not reach the herb's
    // quantity.
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.herbLineTexts.Count() == 1 && e.herbEntryEdit.Widget()->hasFocus(); },
                                lookUpPromisedMs()))
        << e.herbLineTexts.Count();
    typeKeys("30");
    const QWidget* tiles = GridInspector::MouseTarget(e.herbLineGrid);
    // The full width of the first row of tiles in screen coordinates, matching the pictures of the
    // screen that are counted.
    const QRect row(tiles->mapToGlobal(QPoint(0, 0)),
                    QSize(tiles->width(), GridInspector::RowHeight(e.herbLineGrid, 0)));
    // Asked of the painter itself, so the test follows a change of the colour.
    const QRgb shading = ElementPainter::PickedRowShading();
    const auto shaded = [shading](QRgb px) { return ScreenShots::Near(px, shading, 12); };
    QImage picture;
    // While the quantity is typed the herb does not look picked.
    EXPECT_TRUE(ScreenShots::WaitUntilShown(
        [&](const QImage& shown) { return ScreenShots::CountPixels(shown, row, shaded) == 0; }, 3000, &picture))
        << ScreenShots::CountPixels(picture, row, shaded) << " pixels of the tiles' row are shaded while typing";

    // On to the formula's name.
    clickAt(onScreenAt(e.formulaFieldGrid, 0, 1, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.formulaFieldEdit.Widget()->hasFocus(); }, lookUpPromisedMs()));
    // Kept in a variable so that the shot is taken whether or not the shading went away.
    const bool unpicked = ScreenShots::WaitUntilShown(
        [&](const QImage& shown) { return ScreenShots::CountPixels(shown, row, shaded) == 0; }, 3000, &picture);
    shot("editor-tiles-after-the-keys-left");
    EXPECT_TRUE(unpicked) << ScreenShots::CountPixels(picture, row, shaded) << " pixels of the tiles' row ("
                          << row.width() * row.height() << ") are in the picked row's shading";
    e.CloseWindow();
    library().CloseWindow();
}

// The clinic's catalogue holds a herb without its ID: its row in the search list is taken into the formula neither by
// Enter nor by a double click, and the doctor is told.
TEST_F(TemplateEditorScreen, AHerbRowWithoutAnIdIsNotTaken)
{
    // Added before the editor opens, so that its search can find the herb. Only the ID is empty;
    // the other fields are filled.
    clinic->Change([](ClinicState& state) {
        Json::Value herb(Json::objectValue);
        herb["herbid"] = "";
        herb["name"] = "荆芥";
        herb["acronym"] = "JJ";
        herb["origin"] = "江苏";
        state.Data().Root()["herbs"].append(herb);
    });
    openEditor();
    ASSERT_FALSE(HasFatalFailure());
    Editor& e = editor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return GridInspector::RowCount(e.herbLineGrid) > 0; }, lookUpPromisedMs()));
    ASSERT_TRUE(ScreenKeys::Activate(e.TopWidget()));
    const std::optional<QPoint> tile = GridInspector::ElementPoint(e.herbLineGrid, 0, 0, 0);
    ASSERT_TRUE(tile.has_value());
    clickAt(GridInspector::MouseTarget(e.herbLineGrid)->mapToGlobal(*tile));
    ASSERT_TRUE(QTest::qWaitFor([&] { return e.herbEntryEdit.GetVisual() && e.herbEntryEdit.Widget()->hasFocus(); },
                                lookUpPromisedMs()));
    typeText("荆芥");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Two rows are the heading and a single match, so Enter and the double click can only
            // mean this herb.
            return e.herbSearchGrid.GetVisual() && GridInspector::RowCount(e.herbSearchGrid) == 2
                   && GridInspector::ElementText(e.herbSearchGrid, 1, 1, 0) == Text("荆芥");
        },
        lookUpPromisedMs()));
    // Confirms that the row reached the list without its ID; otherwise the refusals below would
    // prove nothing.
    ASSERT_TRUE(GridInspector::ElementText(e.herbSearchGrid, 1, 0, 0).IsEmpty());

    const Text refusal("（荆芥）缺少药品ID，无法添加，请到库存核对该药品！");
    ScreenKeys::Press(Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ExuiTestDriver::NoticesContaining(refusal) > 0; }, lookUpPromisedMs()))
        << "Enter: no notice";
    EXPECT_EQ(e.herbLineTexts.Count(), 0u);
    // 0 means the box still waits for a name; taking a herb would move it to 1, the quantity.
    EXPECT_EQ(e.herbEntryPart, 0);
    shot("editor-herb-without-id");

    // Both attempts give the same text, so Enter's notice is closed first; left open, it would
    // satisfy the check after the double click.
    for (const Notification::Shown& open : Notification::Open()) {
        Notification::Close(open.handle);
    }
    // The refusal has to leave the list open, since the double click needs its row.
    ASSERT_TRUE(e.herbSearchGrid.GetVisual());
    const std::optional<QPoint> listed = GridInspector::CellPoint(e.herbSearchGrid, 1, 1);
    ASSERT_TRUE(listed.has_value());
    doubleClickAt(GridInspector::MouseTarget(e.herbSearchGrid)->mapToGlobal(*listed));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ExuiTestDriver::NoticesContaining(refusal) > 0; }, lookUpPromisedMs()))
        << "double click: no notice";
    EXPECT_EQ(e.herbLineTexts.Count(), 0u);
    EXPECT_EQ(e.herbEntryPart, 0);
    e.CloseWindow();
    library().CloseWindow();
}
