#pragma once

#include "charge/ChargePage.h"
#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "core/RequestsInFlight.h"
#include "shell/api/PressGuard.h"
#include "support/LoopbackServer.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <chrono>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// The charge desk against the loopback server, which answers only what the test sends: a queue of one visit still
// to be paid and its sheet of one fee of 84.10, and whatever the test then makes of the settlement's reply. The
// bounds a test changes are restored after it.
class LoopbackChargeScreenFixture : public ScreenWindowFixture
{
protected:
    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
        RequestsInFlight::SetLookUpBound(m_lookUpBound);
        ScreenWindowFixture::TearDown();
    }

    ChargePage& charge() const { return PageOf<ChargePage>(*window); }

    static std::string reply(const char* type, const JsonObject& data)
    {
        JsonObject message;
        message.SetString("type", Text(type));
        message.SetString("state", Text("1"));
        message.SetString("data", data.ToText());
        return message.ToUtf8();
    }

    // The types of the requests that came on connections from `connection` on, in order: what a failed wait shows.
    std::string requestsFrom(size_t connection) const
    {
        std::string types;
        for (const LoopbackServer::Frame& frame : server.Frames()) {
            JsonObject request;
            if (frame.connection >= connection && request.Parse(Text::FromUtf8(frame.json))) {
                types += std::to_string(frame.connection) + ":" + request.GetString("type").ToUtf8() + " ";
            }
        }
        return types;
    }

    // Waits for a request of `type` that came on connection `connection` (0: the first, 1: the one the desk made
    // again).
    bool waitForRequestOn(const char* type, size_t connection)
    {
        return QTest::qWaitFor(
            [&] {
                for (const LoopbackServer::Frame& frame : server.Frames()) {
                    JsonObject request;
                    if (frame.connection == connection && request.Parse(Text::FromUtf8(frame.json))
                        && request.GetString("type") == Text(type)) {
                        return true;
                    }
                }
                return false;
            },
            5000);
    }

    // Answers the queue request numbered `from` or later with 吴俊杰's unpaid visit.
    void answerQueue(size_t from)
    {
        ASSERT_TRUE(waitForRequest("outpatient_2000", from).has_value());
        sendQueue();
    }
    void sendQueue()
    {
        JsonObject visit;
        visit.SetString("medical_record_number", Text("MZ20261217007"));
        visit.SetString("name", Text("吴俊杰"));
        visit.SetString("gender", Text("0"));
        visit.SetString("time_appointment", Text("2026-12-17 10:30:00"));
        visit.SetString("reception_status_data", Text("待收"));
        serverSends(reply("outpatient_2000", visit));
    }
    // Answers the sheet request numbered `from` or later with that visit's one fee.
    void answerSheet(size_t from)
    {
        ASSERT_TRUE(waitForRequest("outpatient_2001", from).has_value());
        sendSheet();
    }
    void sendSheet()
    {
        JsonObject sheet;
        sheet.SetString("medical_record_number", Text("MZ20261217007"));
        sheet.SetString("amount", Text("84.10"));
        sheet.SetString("project_1", Text(R"({"1":"针灸","2":"1","3":"次","4":"84.10"})"));
        serverSends(reply("outpatient_2001", sheet));
    }

    // Logs in, opens the charge page and picks 吴俊杰's visit, as a cashier does, until its sheet has come and 收费
    // takes presses.
    void openUnpaidSheet()
    {
        start();
        ASSERT_FALSE(HasFatalFailure());
        logIn();
        ASSERT_FALSE(HasFatalFailure());
        ChargePage& c = charge();
        size_t at = server.FrameCount();
        clickPage(2);
        answerQueue(at);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargeQueueGrid.GetItemCount() == 1; }, lookUpPromisedMs()));
        const std::optional<QPoint> row = GridInspector::CellPoint(c.chargeQueueGrid, 0, 0);
        ASSERT_TRUE(row.has_value());
        at = server.FrameCount();
        clickAt(GridInspector::MouseTarget(c.chargeQueueGrid)->mapToGlobal(*row));
        answerSheet(at);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return c.checkoutButton.GetVisual() && !c.checkoutButton.GetDisabled()
                       && c.chargeDetailGrid.LockCount() == 0;
            },
            lookUpPromisedMs()));
    }

    // Opens the checkout with 收费 where it is drawn (the patient has no package), clicks the payment method drawn
    // in its first row's `column` (`method`) and types `received` into 实收金额.
    void fillCheckout(int32_t column, const char* method, const char* received)
    {
        ChargePage& c = charge();
        const size_t from = server.FrameCount();
        clickAt(onScreen("按钮EX_收费_收费").center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.checkout.checkoutPopup.GetVisual(); }, lookUpPromisedMs()));
        ASSERT_TRUE(waitForRequest("outpatient_2003", from).has_value());
        serverSends(R"({"type":"outpatient_2003","state":"1","packages_id":"","data":""})");
        const std::optional<QPoint> at = GridInspector::ElementPoint(c.checkoutGrid, 0, column, 0);
        ASSERT_TRUE(at.has_value());
        clickAt(GridInspector::MouseTarget(c.checkoutGrid)->mapToGlobal(*at));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown("按钮EX_收费_提示方式") == method; }, lookUpPromisedMs()));
        clickAt(onScreen("编辑框EX_收费_实收金额").center());
        typeKeys(received);
    }

    // 完成收费 pressed with the clinic silent past the bound: the result-unknown box is answered with 确定 and its
    // texts go to `told`. The desk ends the connection the settlement went on and connects again; the queue and the
    // sheet it asks for on the new connection show the visit unpaid.
    void settleUnanswered(std::vector<std::string>& told)
    {
        // The look-ups the desk asks again on the new connection besides the queue and the sheet (the log-in's) are
        // never answered here: they must not end that connection too while a loaded machine takes its time.
        RequestsInFlight::SetLookUpBound(std::chrono::minutes(1));
        ChargePage& c = charge();
        const BoxAnswerer unknown(*this, "确定");
        const size_t at = server.FrameCount();
        clickAt(onScreen("按钮EX_收费_完成收费").center());
        ASSERT_TRUE(waitForRequest("outpatient_2002", at).has_value());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !unknown.Texts().empty() && BoxAnswerer::OpenBox() == nullptr; },
                                    lookUpPromisedMs()))
            << "nothing was told";
        told = unknown.Texts();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return server.ConnectionCount() == 2 && !server.IsOpen(0); }, lookUpPromisedMs()))
            << "the desk did not connect again";
        ASSERT_TRUE(waitForRequestOn("outpatient_2000", 1));
        sendQueue();
        ASSERT_TRUE(waitForRequestOn("outpatient_2001", 1));
        sendSheet();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return c.chargeUnpaidStamp.GetVisual() && c.chargeDetailGrid.LockCount() == 0
                       && !c.checkoutButton.GetDisabled();
            },
            lookUpPromisedMs()))
            << "stamp " << c.chargeUnpaidStamp.GetVisual() << ", grid locks " << c.chargeDetailGrid.LockCount()
            << ", 收费 disabled " << c.checkoutButton.GetDisabled() << "; asked: " << requestsFrom(1);
    }

private:
    const std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
    const std::chrono::milliseconds m_lookUpBound = RequestsInFlight::LookUpBound();
};
