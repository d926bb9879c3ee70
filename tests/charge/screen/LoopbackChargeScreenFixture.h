#pragma once

#include "charge/ChargePage.h"
#include "common/JsonObject.h"
#include "common/exui/GridInspector.h"
#include "shell/api/PressGuard.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"

#include <QTest>

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>

// The charge desk against the loopback server, which answers only what the test sends: a queue of one visit still
// to be paid and its sheet of one fee of 84.10, and whatever the test then makes of the settlement's reply. The
// reply bound a test shortens is restored after it.
class LoopbackChargeScreenFixture : public ScreenWindowFixture
{
protected:
    void TearDown() override
    {
        PressGuard::SetReplyBound(m_bound);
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

    // Answers the queue request numbered `from` or later with 吴俊杰's unpaid visit.
    void answerQueue(size_t from)
    {
        ASSERT_TRUE(waitForRequest("outpatient_2000", from).has_value());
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.chargeQueueGrid.GetItemCount() == 1; }, 5000));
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
            5000));
    }

private:
    const std::chrono::milliseconds m_bound = PressGuard::ReplyBound();
};
