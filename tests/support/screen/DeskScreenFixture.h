#pragma once

#include "support/screen/ScreenClinicFixture.h"

class AdvancedGridEx;
class ChargePage;
class PharmacyPage;
class TextArray;

// What the tests of either desk name of it: the charge desk's or the pharmacy's page, grids, row cache, request types
// and controls.
struct DeskControls
{
    int page = 0;
    AdvancedGridEx* queue = nullptr;
    AdvancedGridEx* sheet = nullptr;
    // The queue's row cache: the visits its rows open.
    const TextArray* rows = nullptr;
    const char* queueType = "";
    const char* sheetType = "";
    const char* patientBox = "";
    const char* adviceBox = "";
    const char* dosesLabel = "";
    const char* recipientBox = "";
    // The hint over the empty sheet.
    const char* hint = "";
    const char* noticePanel = "";
    const char* noticeLabel = "";
};

// The charge desk and the pharmacy on the real screen: the QR log-in was chosen last time and the clinic's phone
// scans its code at once, so the desk is logged in as soon as the window shows.
class DeskScreenFixture : public ScreenClinicFixture
{
protected:
    ClinicOptions clinicOptions() const override;
    void SetUp() override;

    ChargePage& charge() const;
    PharmacyPage& pharmacy() const;
    // The charge desk's, or else the pharmacy's.
    DeskControls deskControls(bool charging) const;

    // Clicks the first cell of that row where it is drawn.
    void clickRow(AdvancedGridEx& grid, int row);
    // Logged in, the page of that navigation item chosen and the visit of that queue row opened by a click.
    void openVisit(int page, AdvancedGridEx& queue, AdvancedGridEx& sheet, int row);
    // The visit of that queue row clicked, and its sheet shown whole.
    void pickAndWait(AdvancedGridEx& queue, AdvancedGridEx& sheet, int row);
    // 收费 clicked where it is drawn; waits for the checkout and its package lookup's answer.
    void openCheckout();
    // The payment method drawn in that column of the checkout's first row, clicked.
    void clickMethod(int column);
    // The box of that layout name clicked, its text selected whole and typed over with `keys`.
    void typeInto(const char* layoutName, const char* keys);
    // Chooses the checkout's package combo entry `index` by clicks: its arrow, then the entry in the list that drops
    // down.
    void choosePackage(int index);
    // 吴俊杰's visit (84.10) in the checkout, 微信支付 chosen and `received` typed as received.
    void checkoutByWeChat(const char* received);
    // Every request sent so far has reached the clinic: one connection keeps their order, so one sent now arrives
    // after them.
    void allArrived();
};
