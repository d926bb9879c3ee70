#pragma once

#include "support/screen/ScreenClinicFixture.h"

class AdvancedGridEx;
class ChargePage;
class PharmacyPage;

// The charge desk and the pharmacy on the real screen: the QR log-in was chosen last time and the clinic's phone
// scans its code at once, so the desk is logged in as soon as the window shows.
class DeskScreenFixture : public ScreenClinicFixture
{
protected:
    ClinicOptions clinicOptions() const override;
    void SetUp() override;

    ChargePage& charge() const;
    PharmacyPage& pharmacy() const;

    // Clicks the first cell of that row where it is drawn.
    void clickRow(AdvancedGridEx& grid, int row);
};
