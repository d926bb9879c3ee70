#include "shell/api/PressGuard.h"

#include "admin/ManagementPage.h"
#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/JsonObject.h"
#include "common/exui/MessageBox.h"
#include "core/AppGlobals.h"
#include "core/LateReplyText.h"
#include "core/LoginSession.h"
#include "core/Requests.h"
#include "core/RequestsInFlight.h"
#include "core/RowCaches.h"
#include "core/ServerReply.h"
#include "core/StoringRequests.h"
#include "inventory/InventoryPage.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "support/ui/ExuiTestDriver.h"
#include "support/ui/MainWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// One press, one request, for every button that adds or books something, against the loopback server, which answers
// only when the test says: a double click and a press while the request is on its way send it once; the reply frees
// the button (a form the clinic took stays shut to another press until it holds a new entry); a dropped connection
// frees it too.

namespace {

using ExuiTestDriver::WaitFor;

enum class Press
{
    NewPatient,
    NewDrug,
    StockIn,
    FeeItem,
    Department,
    Member,
    Binding,
    Dispensing,
    Settlement,
};

struct Case
{
    const char* name;
    Press press;
    // The request the button sends and the clinic's reply that takes it.
    const char* type;
    const char* taken;
    // The main navigation's page the button lies on.
    int32_t page;
};

class OnePress : public MainWindowFixture, public testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openConnected();
        LoginSession::loggedIn = 1;
    }

    void TearDown() override
    {
        patientPackageRows.Clear();
        patientListRows.Clear();
        MainWindowFixture::TearDown();
    }

    template <class P> P& page() const { return PageOf<P>(*window); }

    // A double click at the middle of the control, as the window system gives it to the window: two clicks within
    // the interval, to whatever is drawn there.
    static void doubleClick(ExuiControl& control)
    {
        QWidget* widget = control.Widget();
        QWindow* handle = widget->window()->windowHandle();
        ASSERT_NE(handle, nullptr);
        QTest::mouseDClick(handle,
                           Qt::LeftButton,
                           Qt::NoModifier,
                           handle->mapFromGlobal(widget->mapToGlobal(widget->rect().center())));
    }

    // A click that reaches the button's handler whether or not the button takes clicks now.
    void press(ExuiControl& control) { window->ServeControlEvent(ControlEventKind::ButtonClicked, &control, {}); }

    // Every request sent so far has reached the server: one connection keeps their order, so a request sent now
    // arrives after them.
    void allArrived()
    {
        const Text marker = Text::FromUtf8("arrived-" + std::to_string(++m_markers));
        // A decoction method: it has no reply and waits for nothing, so it leaves at once, after every request before
        // it.
        Request_outpatient_1005(marker, Text());
        ASSERT_TRUE(WaitFor([&] {
            for (const LoopbackServer::Frame& frame : server.Frames()) {
                if (frame.json.find(marker.ToUtf8()) != std::string::npos) {
                    return true;
                }
            }
            return false;
        }));
    }

    void reply(const std::string& json) { ASSERT_TRUE(server.SendJson(json)); }

    // A queue of two visits of the charge or pharmacy page, answered.
    void answerQueue(const char* type, const char* status, const TextArray& rows)
    {
        JsonObject message;
        message.SetString("type", Text(type));
        message.SetString("state", "1");
        message.SetString("data",
                          Text::FromUtf8(std::string(R"({"medical_record_number":"MZ-A","name":"患者甲",)")
                                         + R"("phone_number":"13800000000","reception_status_data":")" + status
                                         + R"("}|{"medical_record_number":"MZ-B","name":"患者乙",)"
                                         + R"("phone_number":"13800000001","reception_status_data":")" + status
                                         + R"("})"));
        reply(message.ToUtf8());
        ASSERT_TRUE(WaitFor([&] { return rows.Count() == 2; }));
    }

    void pick(AdvancedGridEx& grid, int32_t row)
    {
        ControlEventArgs args;
        args.values = {row, 0, 0, AdvancedGridEx::kItemPickCode};
        window->ServeControlEvent(ControlEventKind::GridItemSelected, &grid, args);
    }

    // The visit of queue row `row` picked in `grid` and its sheet answered: a visit is worked on once it shows whole.
    // One sheet is on its way at a time, so the pick's leaves once every sheet the desk asked for before it (the
    // settled visit's, asked for again after its settlement) has been answered: each is answered for its own visit, as
    // the clinic answers them, in order; the last is the pick's.
    void pickAndAnswer(AdvancedGridEx& grid, int32_t row, const char* type)
    {
        pick(grid, row);
        const Text picked(row == 0 ? "MZ-A" : "MZ-B");
        size_t& answered = m_sheetsAnswered[type];
        for (Text visit; visit != picked;) {
            ASSERT_TRUE(WaitFor([&] { return CountOfType(server, type) > answered; }));
            visit = LastOfType(server, type).GetString("medical_record_number");
            JsonObject sheet;
            sheet.SetString("medical_record_number", visit);
            sheet.SetString("amount", "10");
            sheet.SetString("project_2", Text(R"({"tcmname":"黄芪","qty":"10","price_per_unit":"0.12"}//)"));
            JsonObject message;
            message.SetString("type", Text(type));
            message.SetString("state", "1");
            message.SetString("data", sheet.ToText());
            reply(message.ToUtf8());
            ++answered;
        }
        ASSERT_TRUE(WaitFor([&] { return PrintData.Contains(Text(type)); }));
    }

    ExuiControl& button(Press what)
    {
        switch (what) {
        case Press::NewPatient:
            return page<PatientsPage>().profile.saveButton;
        case Press::NewDrug:
            return page<InventoryPage>().drugForm.drugSaveButton;
        case Press::StockIn:
            return page<InventoryPage>().stockIn.bookButton;
        case Press::FeeItem:
            return page<ManagementPage>().fees.other.saveButton;
        case Press::Department:
            return page<ManagementPage>().staff.departmentSaveButton;
        case Press::Member:
            return page<ManagementPage>().staff.staffSaveButton;
        case Press::Binding:
            return page<PatientsPage>().packages.bindConfirmButton;
        case Press::Dispensing:
            return page<PharmacyPage>().confirmButton;
        case Press::Settlement:
            return page<ChargePage>().checkout.settleButton;
        }
        return page<PatientsPage>().profile.saveButton;
    }

    // Opens the form as a person does for a new entry and fills it; `entry` makes each entry differ.
    void enterNew(Press what, int entry)
    {
        const auto set = [](ExuiControl& box, const std::string& text) {
            box.SetAttribute(EditBoxEx::kText, Text::FromUtf8(text));
        };
        const std::string n = std::to_string(entry);
        switch (what) {
        case Press::NewPatient: {
            PatientsPage& p = page<PatientsPage>();
            press(p.newFileButton);
            set(p.profile.nameBox, "张三" + n);
            p.profile.genderCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
            set(p.profile.ageBox, "40");
            set(p.profile.phoneBox, "1380000000" + n);
            break;
        }
        case Press::NewDrug: {
            InventoryPage& p = page<InventoryPage>();
            DrugFormPart& form = p.drugForm;
            if (!form.drugFormWindow.GetVisual()) {
                press(p.newDrugButton);
            } else if (form.continueAddingButton.GetVisual()) {
                press(form.continueAddingButton);
            }
            set(form.drugNameEdit, "新药" + n);
            set(form.acronymEdit, "XY" + n);
            set(form.drugCostEdit, "12");
            set(form.pricingValueBox, "30");
            break;
        }
        case Press::StockIn: {
            InventoryPage& p = page<InventoryPage>();
            StockInPart& s = p.stockIn;
            if (s.stockInResultBox.GetVisual()) {
                press(s.stockInResultButton);
            }
            press(p.stockInOpenButton);
            s.AddReceiptHerbRow(
                Text(R"({"herbid":"H0003","name":"甘草","sale_price":"0.08","sale_unit":"g",)"
                     R"("stock_quantity":"2211","purchase_price":"0.04","pricing_method":"固定售价"})"));
            for (const std::string& typed : {std::to_string(100 * entry), std::string("40")}) {
                set(s.receiptCellEdit, typed);
                ControlEventArgs enter;
                enter.values = {0, 0, 13, 0, 0, 0, 0, 0};
                window->ServeControlEvent(ControlEventKind::EditBoxKeyDown, &s.receiptCellEdit, enter);
            }
            break;
        }
        case Press::FeeItem: {
            FeeListsPart& fees = page<ManagementPage>().fees;
            press(fees.other.addButton);
            set(fees.otherNameEdit, "代煎费" + n);
            fees.otherUnitCombo.SetAttribute(ComboBoxEx::kText, Text("次"));
            set(fees.other.costEdit, "0");
            set(fees.other.saleEdit, "5");
            break;
        }
        case Press::Department: {
            StaffPart& staff = page<ManagementPage>().staff;
            press(staff.departmentAddButton);
            set(staff.departmentNameEdit, "针灸" + n + "科");
            break;
        }
        case Press::Member: {
            StaffPart& staff = page<ManagementPage>().staff;
            press(staff.staffAddButton);
            set(staff.staffNameEdit, "王医生" + n);
            set(staff.staffPhoneEdit, "1390000000" + n);
            break;
        }
        case Press::Binding: {
            PatientsPage& p = page<PatientsPage>();
            if (entry == 1) {
                // The patient picked in the list and her file sent as the clinic sends it: the page shows only the
                // file of the patient picked.
                reply(R"({"type":"outpatient_4000","state":"1","data":"{\"patient_id\":\"P1\",\"name\":\"赵丽华\"}"})");
                ASSERT_TRUE(WaitFor([&] { return patientListRows.Count() == 1; }));
                pick(p.patientListGrid, 0);
                ASSERT_TRUE(WaitFor([&] { return CountOfType(server, "outpatient_4004") == 1; }));
                reply(R"({"type":"outpatient_4002","state":"1","data":"{\"patient_id\":\"P1\",\"name\":\"赵丽华\",)"
                      R"(\"phone_number\":\"13957183360\"}"})");
                reply(R"({"type":"outpatient_4004","state":"1","data":""})");
                EXPECT_TRUE(WaitFor([&] { return p.profile.ProfileLoaded(); }));
            }
            press(p.profile.bindPackageButton);
            set(p.packages.bindAccountEdit, "1395718336" + n);
            set(p.packages.bindCodeEdit, "12345" + n);
            break;
        }
        case Press::Dispensing: {
            PharmacyPage& p = page<PharmacyPage>();
            if (entry == 1) {
                answerQueue("outpatient_3000", "已收", dispensingQueueRows);
            }
            pickAndAnswer(p.pharmacyQueueGrid, entry - 1, "outpatient_3001");
            press(p.dispenseButton);
            break;
        }
        case Press::Settlement: {
            ChargePage& p = page<ChargePage>();
            if (entry == 1) {
                answerQueue("outpatient_2000", "待收", chargeQueueRows);
            }
            pickAndAnswer(p.chargeQueueGrid, entry - 1, "outpatient_2001");
            press(p.checkoutButton);
            set(p.checkout.receivedEdit, "10");
            break;
        }
        }
    }

    // The clinic's answer has been taken in: what the reply shows has come.
    bool answered(Press what)
    {
        switch (what) {
        case Press::NewPatient:
            return page<PatientsPage>().profile.Mode().IsEmpty();
        case Press::NewDrug:
            return page<InventoryPage>().drugForm.drugSuccessPicture.GetVisual();
        case Press::StockIn:
            return page<InventoryPage>().stockIn.stockInResultBox.GetVisual();
        case Press::FeeItem:
            return !page<ManagementPage>().fees.other.window.GetVisual();
        case Press::Department:
            return !page<ManagementPage>().staff.departmentWindow.GetVisual();
        case Press::Member:
            return !page<ManagementPage>().staff.staffWindow.GetVisual();
        case Press::Binding:
            return !page<PatientsPage>().packages.bindWindow.GetVisual();
        case Press::Dispensing:
            return !page<PharmacyPage>().confirmBox.GetVisual();
        case Press::Settlement:
            return !page<ChargePage>().checkout.checkoutPopup.GetVisual();
        }
        return false;
    }

private:
    int m_markers = 0;
    std::map<std::string, size_t> m_sheetsAnswered;
};

} // namespace

TEST_P(OnePress, ADoubleClickSendsOnceTheReplyFreesTheButtonAndSoDoesADroppedConnection)
{
    const Case& c = GetParam();
    window->mainNavBar.ChooseButton(c.page);
    enterNew(c.press, 1);
    ExuiControl& b = button(c.press);
    ASSERT_TRUE(b.Widget()->isVisible());
    ASSERT_FALSE(b.GetDisabled());

    // A double click as the window system gives it, then a press while the request is on its way.
    doubleClick(b);
    EXPECT_TRUE(b.GetDisabled()) << "the button takes presses while its request is on its way";
    press(b);
    allArrived();
    EXPECT_EQ(CountOfType(server, c.type), 1u);

    reply(c.taken);
    ASSERT_TRUE(WaitFor([&] { return answered(c.press); }));
    // The form the clinic took, pressed again at once where the button is still shown, does not go again: the
    // button stays shut until the form holds a new entry.
    EXPECT_TRUE(b.GetDisabled());
    if (b.Widget()->isVisible()) {
        press(b);
    }
    allArrived();
    EXPECT_EQ(CountOfType(server, c.type), 1u);

    // A new entry goes with one press.
    enterNew(c.press, 2);
    EXPECT_FALSE(b.GetDisabled());
    press(b);
    allArrived();
    EXPECT_EQ(CountOfType(server, c.type), 2u);
    EXPECT_TRUE(b.GetDisabled());

    // Its reply never comes: the connection drops, the person is told that nobody knows whether the clinic stored it,
    // and the button is free again. Connected again, a press sends the entry once more.
    std::string told;
    MessageBox::SetTestAnswerer([&](const Text&, const Text& text, const TextArray&) {
        told = text.ToUtf8();
        return 0;
    });
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !b.GetDisabled(); })) << "a dropped connection left the button shut";
    EXPECT_NE(told.find("结果未知"), std::string::npos) << told;
    EXPECT_EQ(told.find("重试"), std::string::npos) << told;
    app->ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }));
    press(b);
    allArrived();
    EXPECT_EQ(CountOfType(server, c.type), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryAddOrBooking,
    OnePress,
    testing::Values(
        Case{"NewPatient", Press::NewPatient, "outpatient_4001", R"({"type":"outpatient_4001","state":"1"})", 4},
        Case{"NewDrug", Press::NewDrug, "outpatient_6000", R"({"type":"outpatient_6000","state":"1"})", 6},
        Case{"StockIn", Press::StockIn, "outpatient_6004", R"({"type":"outpatient_6004","state":"1"})", 6},
        Case{"FeeItem",
             Press::FeeItem,
             "outpatient_8008",
             R"({"type":"outpatient_8008","state":"1","ServiceType":"其他费用"})",
             8},
        Case{"Department", Press::Department, "outpatient_8000", R"({"type":"outpatient_8000","state":"1"})", 8},
        Case{"Member", Press::Member, "outpatient_8004", R"({"type":"outpatient_8004","state":"1"})", 8},
        Case{"Binding", Press::Binding, "outpatient_4008", R"({"type":"outpatient_4008","state":"1","data":""})", 4},
        Case{"Dispensing", Press::Dispensing, "outpatient_3002", R"({"type":"outpatient_3002","state":"1"})", 3},
        Case{"Settlement",
             Press::Settlement,
             "outpatient_2002",
             R"({"type":"outpatient_2002","state":"1","payment_status":"已收"})",
             2}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

namespace {

// The guard alone, over a button of the window, for what it does when the clinic never answers.
class PressGuardWithoutReply : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        openConnected();
        PressGuard::SetReplyBound(std::chrono::milliseconds(400));
        MessageBox::SetTestAnswerer([this](const Text&, const Text& text, const TextArray&) {
            told.push_back(text.ToUtf8());
            listsShownWhenTold = listsShown;
            return 0;
        });
    }

    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
        PressGuard::SetRecheckTimes(m_rechecks);
        MainWindowFixture::TearDown();
    }

    ExuiControl& button() const { return PageOf<ChargePage>(*window).checkout.settleButton; }

    // A settlement of `record` leaves on the real connection, as the guard's page sends it.
    static void send(const char* record)
    {
        Request_outpatient_2002(Text(record), Text(), Text(), Text(), Text(), Text(), Text(), Text(), Text());
    }
    // A reply of `type` as the window reads it: paired with the oldest request of its type on its way.
    static ServerReply replyFor(const char* type)
    {
        const std::string json = std::string(R"({"type":")") + type + R"(","state":"1"})";
        ByteBuffer body;
        body.AppendUtf16(Text::FromUtf8(json));
        return *ReceivedReply(body);
    }

    std::vector<std::string> told;
    int listsShown = 0;
    int listsShownWhenTold = -1;

private:
    const std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
    const std::vector<std::chrono::milliseconds> m_rechecks = PressGuard::RecheckTimes();
};

} // namespace

// A reply that did not come leaves the order of the connection's replies in doubt: the desk ends the connection and
// connects again, and asks for the list on the new one.
TEST_F(PressGuardWithoutReply, AReplyThatNeverComesIsToldAsUnknownAndTheConnectionIsMadeAgain)
{
    PressGuard guard(*window, {&button()});
    guard.OnResultUnknown([this] { ++listsShown; });
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    EXPECT_TRUE(guard.Busy());
    EXPECT_TRUE(button().GetDisabled());

    ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); })) << "a reply that never came kept the request on its way";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("诊所 1 秒内没有答复，收费的结果未知"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("收费列表"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("重试"), std::string::npos) << told[0];
    EXPECT_EQ(listsShownWhenTold, 1) << "the list is in view when the person reads the box";
    EXPECT_FALSE(button().GetDisabled());

    ASSERT_TRUE(WaitFor([&] { return server.ConnectionCount() == 2; }))
        << "the connection whose order is lost was kept";
    ASSERT_TRUE(WaitFor([&] { return listsShown == 2; })) << "the list was not asked for on the new connection";
    // A reply of the old connection that still reached the window pairs with nothing: it is no answer of this desk's.
    const ServerReply late = replyFor("outpatient_2002");
    EXPECT_FALSE(late.request.has_value());
    EXPECT_FALSE(guard.End(late, true));
    EXPECT_FALSE(guard.Busy());
    EXPECT_EQ(told.size(), 1u);
}

// The window's look at the order finds the reply overdue before the guard's own look does: the desk has ended the
// connection and made it again by then, and the person is told that the clinic did not answer in time.
TEST_F(PressGuardWithoutReply, AnOverdueReplyIsToldAsNoReplyWhoeverEndedTheConnection)
{
    PressGuard guard(*window, {&button()});
    guard.OnResultUnknown([this] { ++listsShown; });
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    // The bound passes before the guard looks; the order is lost and the connection made again before it looks.
    PressGuard::SetReplyBound(std::chrono::milliseconds(1));
    ASSERT_TRUE(RequestsInFlight::OnTheConnection().LoseOrder());
    app->ConnectServer();

    ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("秒内没有答复，收费的结果未知"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("已重新连接"), std::string::npos) << told[0];
}

TEST_F(PressGuardWithoutReply, AReplyInTimeTellsNothing)
{
    PressGuard guard(*window, {&button()});
    guard.OnResultUnknown([this] { ++listsShown; });
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    const ServerReply reply = replyFor("outpatient_2002");
    EXPECT_FALSE(PressGuard::IsLate(reply));
    EXPECT_TRUE(guard.End(reply, false));
    EXPECT_FALSE(button().GetDisabled());
    // Past the bound, nothing is said of a request whose reply came: the event loop turns for twice the bound.
    QTest::qWait(static_cast<int>(PressGuard::ReplyBound().count() * 2));
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(listsShown, 0);
}

// Request 1 is told unknown; request 2 of the same type goes on the connection made again since, and the first reply
// that comes is request 2's own: it ends the guard, and nothing of request 1 is paired with it.
TEST_F(PressGuardWithoutReply, TheNextRequestAfterAnUnknownOneGetsItsOwnReply)
{
    PressGuard guard(*window, {&button()});
    guard.OnResultUnknown([this] { ++listsShown; });
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
    ASSERT_EQ(told.size(), 1u);
    ASSERT_TRUE(WaitFor([&] { return server.ConnectionCount() == 2 && window->ServerConnected(); }));

    PressGuard::SetReplyBound(std::chrono::minutes(10));
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-2")));
    send("MZ-2");
    const ServerReply second = replyFor("outpatient_2002");
    ASSERT_TRUE(second.request.has_value());
    EXPECT_EQ(second.request->record, Text("MZ-2"));
    EXPECT_FALSE(PressGuard::IsLate(second));
    EXPECT_TRUE(guard.End(second, false));
    EXPECT_FALSE(guard.Busy());
    EXPECT_FALSE(button().GetDisabled());
    EXPECT_EQ(told.size(), 1u) << "the second settlement was told unknown";
}

TEST_F(PressGuardWithoutReply, APressWhileTheConnectionIsDownSendsNothingAndSaysSo)
{
    PressGuard guard(*window, {&button()});
    guard.OnResultUnknown([this] { ++listsShown; });
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !window->ServerConnected(); }));

    EXPECT_FALSE(guard.Begin("outpatient_2002"));
    EXPECT_FALSE(guard.Busy());
    EXPECT_FALSE(button().GetDisabled());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("网络连接已断开，收费没有发出"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("结果未知"), std::string::npos) << told[0];
    EXPECT_EQ(listsShown, 0);
}

TEST_F(PressGuardWithoutReply, ADroppedConnectionShowsTheListAgainOnceItIsBack)
{
    PressGuard guard(*window, {&button()});
    guard.OnResultUnknown([this] { ++listsShown; });
    PressGuard::SetReplyBound(std::chrono::minutes(10));
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("网络连接已断开"), std::string::npos) << told[0];
    EXPECT_EQ(listsShown, 1);
    EXPECT_EQ(RequestsInFlight::OnTheConnection().Count(), 0u) << "a dropped connection ends every pairing on it";

    app->ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(WaitFor([&] { return listsShown == 2; })) << "the list was not asked for again after the reconnect";
    EXPECT_EQ(told.size(), 1u);
}

// Where showing the list again would cover what the person opened since the box (the log-in form, say), the guard
// runs its own refresh once the connection is back instead.
TEST_F(PressGuardWithoutReply, AGuardWithItsOwnRefreshRunsItInsteadOfShowingTheListAgain)
{
    PressGuard guard(*window, {&button()});
    guard.OnResultUnknown([this] { ++listsShown; });
    int refreshed = 0;
    guard.OnReconnected([&] { ++refreshed; });
    PressGuard::SetReplyBound(std::chrono::minutes(10));
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
    EXPECT_EQ(listsShown, 1);

    app->ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(WaitFor([&] { return refreshed == 1; })) << "the refresh did not run after the reconnect";
    EXPECT_EQ(listsShown, 1);
}

namespace {

std::string labelText(const LabelEx& label)
{
    return label.GetAttribute(LabelEx::kText).ToText().ToUtf8();
}

// The kit's message box open now, if any.
QMessageBox* openBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QLatin1String(MessageBox::kObjectName)) {
            return qobject_cast<QMessageBox*>(widget);
        }
    }
    return nullptr;
}

} // namespace

// The person has gone to 药房 and closed the box before the list showed what became of the settlement: the page they
// are on says it, once, and the 收费 page's panel says nothing.
TEST_F(PressGuardWithoutReply, AResultFoundOutOnceItsBoxIsClosedIsToldOnThePageThePersonIsOn)
{
    PressGuard guard(*window, {&button()});
    guard.OnResultUnknown([this] { ++listsShown; });
    PressGuard::SetReplyBound(std::chrono::minutes(10));
    window->ShowPage(3);
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(guard.InDoubt());

    guard.Found(true);
    EXPECT_EQ(labelText(window->noticeLabelPharmacy), "先前结果未知的收费，诊所已经办理，收费列表已刷新。");
    EXPECT_TRUE(window->noticePanelPharmacy.GetVisual());
    EXPECT_FALSE(window->noticePanelCharge.GetVisual());
    EXPECT_FALSE(guard.InDoubt());

    // Told once: the list answered again says nothing more.
    window->noticeLabelPharmacy.SetAttribute(LabelEx::kText, Text());
    guard.Found(false);
    EXPECT_EQ(labelText(window->noticeLabelPharmacy), "");
}

// A second settlement told unknown while the first was never found out: the lists found afterwards are told in the
// second one's box, still open, and not in a notice behind it.
TEST_F(PressGuardWithoutReply, AResultFoundOutWhileItsBoxIsOpenIsToldInThatBoxTheNewestResultsOwn)
{
    PressGuard guard(*window, {&button()});
    PressGuard::SetReplyBound(std::chrono::minutes(10));
    window->ShowPage(2);
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
    ASSERT_EQ(told.size(), 1u);
    app->ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }));

    // The second box is the real one, and stays open until the list has been found.
    MessageBox::SetTestAnswerer(nullptr);
    std::string before;
    std::string doubt;
    std::string after;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QMessageBox* box = openBox();
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        look.stop();
        before = box->text().toStdString();
        guard.Found(false);
        doubt = box->text().toStdString();
        guard.Found(true);
        after = box->text().toStdString();
        box->buttons().front()->click();
    });
    look.start();
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-2")));
    send("MZ-2");
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !guard.Busy() && !after.empty(); }, 10000));
    EXPECT_NE(before.find("收费的结果未知"), std::string::npos) << before;
    // The list that does not show it says only that; the one that shows it done says so, in the same box.
    EXPECT_EQ(
        doubt,
        "先前结果未知的收费，收费列表中这一就诊还没有收费；诊所可能仍会办理，请先核对收费列表再决定是否重新收费。");
    EXPECT_EQ(after, "先前结果未知的收费，诊所已经办理，收费列表已刷新。");
    EXPECT_FALSE(window->noticePanelCharge.GetVisual()) << "the result was told behind its own box as well";
}

// Each late reply tells its own request's result, once; a result a list told already tells nothing more.
TEST_F(PressGuardWithoutReply, ALateReplyTellsItsOwnRequestsResultOnce)
{
    window->ShowPage(2);
    // Past every request taken so far, so that no result of an earlier test is nearer.
    const uint64_t base = RequestsInFlight::OnTheConnection().LastId() + 1000;
    PressGuard::NoteResultUnknown("outpatient_2002", base + 10);
    PressGuard::NoteResultUnknown("outpatient_2002", base + 20);
    const auto late = [base](uint64_t id) {
        ServerReply reply;
        RequestOnItsWay request;
        request.id = base + id;
        request.type = "outpatient_2002";
        request.resultUnknown = true;
        reply.request = request;
        return reply;
    };
    EXPECT_TRUE(PressGuard::TellLate(late(21), true));
    EXPECT_EQ(labelText(window->noticeLabelCharge), "先前结果未知的收费，诊所已经办理，收费列表已刷新。");
    EXPECT_TRUE(PressGuard::TellLate(late(11), false));
    // Told once the one before has had its time on the screen.
    EXPECT_TRUE(ExuiTestDriver::WaitFor(
        [&] { return labelText(window->noticeLabelCharge) == "先前结果未知的收费，诊所没有办理，可以重新收费。"; },
        kLateReplyNoticeMs + 5000));
    EXPECT_FALSE(PressGuard::TellLate(late(11), true)) << "a result was told twice";

    PressGuard::NoteResultUnknown("outpatient_2002", base + 30);
    PressGuard::FoundOf("outpatient_2002", true);
    window->noticeLabelCharge.SetAttribute(LabelEx::kText, Text());
    EXPECT_FALSE(PressGuard::TellLate(late(31), false)) << "the list told it already";
    EXPECT_EQ(labelText(window->noticeLabelCharge), "");

    ServerReply onTime = late(40);
    onTime.request->resultUnknown = false;
    EXPECT_FALSE(PressGuard::TellLate(onTime, true));
    EXPECT_EQ(labelText(window->noticeLabelCharge), "");
    ServerReply unasked = late(40);
    unasked.request.reset();
    EXPECT_FALSE(PressGuard::TellLate(unasked, true));
    EXPECT_EQ(labelText(window->noticeLabelCharge), "");
}

// Over every storing request: a list asked again that does not show it says only that it is not done yet, and leaves
// it in doubt, so that a press that would send it again asks first (取消 sends nothing); a reply that refuses it says
// that the clinic did not do it, and the press sends again without asking.
TEST_F(PressGuardWithoutReply, OnlyARefusingReplySaysNotDoneAListThatLacksItLeavesItInDoubt)
{
    window->ShowPage(2);
    int answer = 0;
    MessageBox::SetTestAnswerer([&](const Text& title, const Text& text, const TextArray&) {
        told.push_back(title.ToUtf8() + ": " + text.ToUtf8());
        return answer;
    });
    PressGuard::SetReplyBound(std::chrono::minutes(10));
    // What the page the person is on is told, read as it is told: a notice that must be read holds the panel for its
    // time, so the panel would show each row's words only seconds later.
    std::vector<std::string> placed;
    const PressGuard::Place place([&](const Text& text) { placed.push_back(text.ToUtf8()); });
    const auto noticed = [&] { return placed.empty() ? std::string() : placed.back(); };
    size_t connections = 1;
    for (const StoringRequest& request : StoringRequests()) {
        const std::string type(request.type);
        const std::string action(request.action);
        const std::string list(request.list);
        SCOPED_TRACE(type);
        PressGuard guard(*window, {&button()});
        told.clear();
        answer = 0;
        ASSERT_TRUE(guard.Begin(type, Text("same")));
        const uint64_t sentAfter = RequestsInFlight::OnTheConnection().LastId();
        server.Drop();
        ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find(action + "的结果未知"), std::string::npos) << told[0];
        app->ConnectServer();
        ASSERT_TRUE(server.WaitForConnections(++connections));
        ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }));

        // The list asked again lacks it.
        guard.Found(false);
        EXPECT_EQ(noticed(),
                  "先前结果未知的" + action + "，" + std::string(request.notYet) + "；诊所可能仍会办理，请先核对" + list
                      + "再决定是否重新" + action + "。");
        EXPECT_EQ(noticed().find("没有办理"), std::string::npos);
        EXPECT_TRUE(guard.InDoubt());

        // The same press again asks first; 取消 sends nothing. Another entry's press does not ask.
        answer = 1;
        EXPECT_FALSE(guard.Begin(type, Text("same")));
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[1].rfind("可能重复办理: ", 0), 0u) << told[1];
        EXPECT_NE(told[1].find("可能办理两次"), std::string::npos) << told[1];
        EXPECT_FALSE(guard.Busy());
        EXPECT_TRUE(PressGuard::Repeats(type, Text()));
        EXPECT_FALSE(PressGuard::Repeats(type, Text("another")));

        // Its own late reply refuses it.
        ServerReply refusal;
        RequestOnItsWay refused;
        refused.id = sentAfter + 1;
        refused.type = type;
        refused.resultUnknown = true;
        refusal.request = refused;
        EXPECT_TRUE(PressGuard::TellLate(refusal, false));
        EXPECT_EQ(noticed(), "先前结果未知的" + action + "，诊所没有办理，可以重新" + action + "。");
        EXPECT_FALSE(guard.InDoubt());
        EXPECT_FALSE(PressGuard::Repeats(type, Text("same")));
        EXPECT_EQ(told.size(), 2u);
    }
}

// The person asked whether to send again a request in doubt is asked once: 确定 sends it, and a later press of the
// same entry sends without asking. What becomes of the first while the box is open counts: found done meanwhile,
// 确定 sends nothing, since it would be done twice.
TEST_F(PressGuardWithoutReply, ASendAgainIsAskedOnceAndNothingGoesWhenTheFirstIsFoundDoneWhileAsking)
{
    window->ShowPage(2);
    std::function<void()> whileAsked;
    MessageBox::SetTestAnswerer([&](const Text& title, const Text& text, const TextArray&) {
        told.push_back(title.ToUtf8() + ": " + text.ToUtf8());
        if (whileAsked) {
            whileAsked();
        }
        return 0;
    });
    PressGuard::SetReplyBound(std::chrono::minutes(10));
    const PressGuard::Place place([](const Text&) {});
    PressGuard guard(*window, {&button()});
    const auto leaveInDoubt = [&](const char* type, const char* same, size_t connections) {
        ASSERT_TRUE(guard.Begin(type, Text(same)));
        server.Drop();
        ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
        app->ConnectServer();
        ASSERT_TRUE(server.WaitForConnections(connections));
        ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }));
        guard.Found(false);
        told.clear();
    };

    leaveInDoubt("outpatient_2002", "MZ-1", 2);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("可能重复办理: ", 0), 0u) << told[0];
    guard.EndUnpaired();
    EXPECT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    EXPECT_EQ(told.size(), 1u) << "asked again about what the person chose to send again";
    guard.EndUnpaired();

    leaveInDoubt("outpatient_3002", "MZ-2", 3);
    ASSERT_FALSE(HasFatalFailure());
    whileAsked = [] { PressGuard::FoundOf("outpatient_3002", true); };
    EXPECT_FALSE(guard.Begin("outpatient_3002", Text("MZ-2")));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("可能重复办理: ", 0), 0u) << told[0];
    EXPECT_FALSE(guard.Busy());
}

// While a result is in doubt its list is asked again at the recheck times, and no more once it shows it done.
TEST_F(PressGuardWithoutReply, AResultInDoubtHasItsListAskedAgainUntilItShowsItDone)
{
    window->ShowPage(2);
    PressGuard::SetRecheckTimes({std::chrono::milliseconds(1500), std::chrono::milliseconds(3000)});
    PressGuard guard(*window, {&button()});
    std::vector<std::string> placed;
    const PressGuard::Place place([&](const Text& text) { placed.push_back(text.ToUtf8()); });
    int rechecks = 0;
    guard.OnRecheck([&] { ++rechecks; });
    PressGuard::SetReplyBound(std::chrono::minutes(10));
    ASSERT_TRUE(guard.Begin("outpatient_2002", Text("MZ-1")));
    send("MZ-1");
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return !guard.Busy(); }));
    app->ConnectServer();
    ASSERT_TRUE(server.WaitForConnections(2));
    ASSERT_TRUE(WaitFor([&] { return window->ServerConnected(); }));
    guard.Found(false);
    ASSERT_TRUE(WaitFor([&] { return rechecks == 1; }, 5000)) << "the list was not asked again";
    guard.Found(true);
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed.back(), "先前结果未知的收费，诊所已经办理，收费列表已刷新。");
    // The second time passes: nothing is asked for a result found out.
    QTest::qWait(2000);
    EXPECT_EQ(rechecks, 1);
}
