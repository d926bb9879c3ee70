#pragma once

#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/exui/AdvancedGridEx.h"
#include "shell/MainWindow.h"
#include "support/ui/ClinicWindowFixture.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <memory>
#include <string>
#include <vector>

// The program against the scripted clinic on a 1920 by 1080 screen, logged in by the WeChat scan the clinic's phone
// makes at once, with the charge desk or the pharmacy shown. The clinic's day is 2026-12-17: its charge and
// dispensing queues list the visits MZ20261217001 to MZ20261217008 in that order.
class DeskAgainstClinic : public ClinicWindowFixture
{
protected:
    DeskAgainstClinic();

    void SetUp() override;

    // Logged in, page `page` chosen and its queue filled.
    void startAt(int32_t page);

    ChargePage& charge() const;
    PharmacyPage& pharmacy() const;

    // The queue row of a visit, as a person picks it; then waits until its sheet has come.
    void openCharge(int32_t row);
    void openDispensing(int32_t row);
    // A control event as the kit raises it.
    void serve(ControlEventKind kind, ExuiControl& control, ControlEventArgs args = {});
    // Types `received` into the open checkout's amount received and presses 完成收费: the texts of the notices
    // open afterwards (those open before are closed first).
    std::vector<std::string> noticesOfSettling(const std::string& received);
    void type(EditBoxEx& box, const std::string& text);
    // The clinic's visit of the record number, copied.
    Json::Value visit(const std::string& number) const;
    static std::string text(const ExuiControl& control, int32_t attribute);
    static std::string cell(const AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element = 0);
    static uint32_t colour(const AdvancedGridEx& grid, int32_t row, int32_t column, int32_t element = 0);
};
