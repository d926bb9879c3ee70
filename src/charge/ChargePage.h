#pragma once

#include "charge/CheckoutPanel.h"
#include "charge/QueuePressOutcome.h"
#include "charge/SheetLookUp.h"
#include "common/Text.h"
#include "common/TextArray.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/FormHold.h"
#include "shell/api/ListRequest.h"
#include "shell/api/Page.h"
#include "shell/api/PageHost.h"
#include "shell/api/PressGuard.h"
#include "shell/api/RecordLookUp.h"
#include "shell/api/SendingForm.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ServerReply;

// Page 2: the charge queue, the chosen visit's fees and the checkout panel's payment methods.
class ChargePage : public Page
{
public:
    explicit ChargePage(PageHost& host);
    ~ChargePage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void RegisterReplies(ReplyTable& replies) override;
    void Build() override;
    void Layout(bool current) override;
    void Enter() override;

    // Places the page's three columns from the screen size and builds the fee grid's header once.
    void FillChargePage();
    // Prepares the checkout pop-up for the open visit before it is shown.
    void ShowCheckoutPanel();

    void OnReply_outpatient_2000(const ServerReply& reply);
    void OnReply_outpatient_2001(const ServerReply& reply);
    void OnReply_outpatient_2002(const ServerReply& reply);
    void OnReply_outpatient_2003(const ServerReply& reply);

    // The visit open on the charge page (empty: none) and what the checkout sends for it.
    Text chargeRecordNumber;
    Text chargePatientId;
    Text chargePhoneNumber;
    // The open visit's fee items as its sheet gave them; a settlement by an outside method replaces them by the
    // packages it sold.
    Text chargeFeeItems;
    TextArray checkoutPackageRows;
    // A settlement has left and its reply has not come back.
    bool SettlementPending() const { return m_settlement.Pending(); }
    // The entry of `checkoutPackageRows` chosen to pay from; none until this checkout's lookup has answered and
    // a package has been chosen.
    std::optional<size_t> ChosenPackageRow() const { return m_chosenPackage; }

    // The left column.
    Bound<GroupBoxEx> leftColumn{this, "分组框EX_收费_左侧布局"};
    Bound<GroupBoxEx> searchBar{this, "分组框EX_1"};
    Bound<EditBoxEx> searchBox{this, "编辑框EX_收费_左布局_搜索内容"};
    Bound<LabelEx> searchHint{this, "标签EX_收费_搜索患者"};
    Bound<ButtonEx> searchButton{this, "按钮EX_收费_左布局_搜索"};
    Bound<AdvancedGridEx> chargeQueueGrid{this, "高级表格Ex_收费_待收费表"};
    // The middle column: its cover, the operation bar and the sheet.
    Bound<LabelEx> chargeHintLabel{this, "标签EX_收费_提示中间布局"};
    Bound<GroupBoxEx> chargeWorkArea{this, "分组框EX_收费_中间_操作区域"};
    Bound<LabelEx> chargeTitleLabel{this, "标签EX_收费_病历编号"};
    Bound<LabelEx> arrearsLabel{this, "标签EX_收费_欠费金额"};
    Bound<EditBoxEx> chargeAmountEdit{this, "编辑框EX_收费_收费金额"};
    Bound<PictureBoxEx> detailsPicture{this, "图片框EX_收费_操作查看详情"};
    Bound<ButtonEx> checkoutButton{this, "按钮EX_收费_收费"};
    Bound<ButtonEx> refundButton{this, "按钮EX_收费_退费"};
    Bound<ButtonEx> printButton{this, "按钮EX_收费_打印表"};
    Bound<ButtonEx> closeSheetButton{this, "按钮EX_收费_关闭收费单"};
    Bound<PictureBoxEx> chargePaidStamp{this, "图片框EX_收费_已收费"};
    Bound<PictureBoxEx> chargeArrearsStamp{this, "图片框EX_收费_欠费"};
    Bound<PictureBoxEx> chargeUnpaidStamp{this, "图片框EX_收费_待收费"};
    Bound<ScrollLayoutBoxEx> chargeScrollBox{this, "滚动布局框EX_收费_中间布局"};
    Bound<GroupBoxEx> patientGroup{this, "分组框EX_收费页面_中间_患者信息"};
    Bound<EditBoxEx> chargeNameEdit{this, "编辑框EX_收费_患者姓名"};
    Bound<ComboBoxEx> chargeGenderCombo{this, "组合框EX_收费_患者性别"};
    Bound<EditBoxEx> chargeAgeEdit{this, "编辑框EX_收费_患者年龄"};
    Bound<EditBoxEx> chargePhoneEdit{this, "编辑框EX_收费_患者手机号"};
    Bound<GroupBoxEx> deliveryGroup{this, "分组框EX_收费页面_中间_快递信息"};
    Bound<EditBoxEx> recipientEdit{this, "编辑框EX_收费_收件人"};
    Bound<EditBoxEx> recipientPhoneEdit{this, "编辑框EX_收费_收件联系方式"};
    Bound<EditBoxEx> deliveryAddressEdit{this, "编辑框EX_收费_收货地址"};
    Bound<GroupBoxEx> sheetBox{this, "分组框EX_25"};
    Bound<AdvancedGridEx> chargeDetailGrid{this, "高级表格EX_收费_收费明细"};
    Bound<EditBoxEx> usageEdit{this, "编辑框EX_收费_服药说明"};
    Bound<EditBoxEx> adviceEdit{this, "编辑框EX_收费_医嘱事项"};
    Bound<LabelEx> dosesLabel{this, "标签EX_收费_剂数"};
    Bound<GroupBoxEx> rightColumn{this, "分组框EX_收费_右侧布局"};
    // The checkout pop-up's payment methods (three buttons a row) and the frame that scrolls them.
    Bound<ScrollLayoutBoxEx> checkoutScrollBox{this, "滚动布局框EX_收费_收费方式框架"};
    Bound<AdvancedGridEx> checkoutGrid{this, "高级表格EX_收费_收费方式"};

    CheckoutPanel checkout;

private:
    int32_t onQueuePicked(const ControlEventArgs& args);
    int32_t onSheetLineClicked(const ControlEventArgs& args);
    int32_t onPaymentMethodClicked(const ControlEventArgs& args);
    // The payment methods by keys: the arrows move between them, Space and Enter choose as a click does.
    int32_t onPaymentMethodKey(const ControlEventArgs& args);
    // Makes the method in that cell the grid's current one, its caption drawn blue and the others in their own.
    void markPaymentMethod(int32_t row, int32_t column);
    int32_t onCheckoutClicked(const ControlEventArgs& args);
    int32_t onSettleClicked(const ControlEventArgs& args);
    int32_t onCloseSheetClicked(const ControlEventArgs& args);
    int32_t onCloseCheckoutClicked(const ControlEventArgs& args);
    int32_t onDiscountChanged(const ControlEventArgs& args);
    int32_t onReceivedChanged(const ControlEventArgs& args);
    // The status stamp and the charge or refund button of a payment status; false for an unknown status, which shows
    // no stamp and neither button.
    bool stampPaymentStatus(const Text& status);
    // The sheet holds nothing of a visit: no line, amount, arrears, recipient, usage, advice or doses.
    void emptySheet();
    // The lines' grid as high as its rows, the usage and advice lines below it.
    void fitSheet();
    // Asks the clinic for the open visit's sheet; until it comes no press acts on the sheet.
    void askForSheet();
    // 收费, 退费 and 打印 take presses, and the recipient's boxes typing, only while the sheet shown is the open
    // visit's, whole.
    void takePresses();
    FormHold m_recipientHold{&recipientEdit, &recipientPhoneEdit, &deliveryAddressEdit};
    SheetLookUp m_sheet{host(), chargeDetailGrid, "outpatient_2001"};
    // No visit is open: no bill is left on the page to charge, and no queue row is picked.
    void withdrawSheet();
    // The open visit's sheet did not come: the page is left with no bill on it, and the cashier is told, who can pick
    // the visit again.
    void sheetNotRead();
    // A notice given while the cashier was on another page, told when the page is shown again.
    Text m_untoldNotice;
    // The charge queue asked of the clinic; one whose answer never comes is asked again, or the page says so.
    ListRequest m_queue{host(), "outpatient_2000"};
    void askForQueue();
    // The queue asked for again, the open sheet's stamp following what it shows of the open visit.
    void askForQueueRestampingTheOpenVisit();
    // What the receivable is worked out from: what the visit still owes when it is in arrears, else its amount.
    double receivableBase() const;
    // The discount last taken from the combo: the base less its tenths, into the discount label, receivable and
    // change.
    void applyDiscount();
    // The change from the boxes as they read: received less receivable (nothing received reads as 0), or in a
    // package the counts left.
    void workOutChange();
    // The combo's text taken as the discount, or a notice why it is refused: the discount taken stays, and the
    // combo reads it again.
    bool takeDiscount();

    // The discount the amounts were worked out with, as the combo read it (empty or 10 = none).
    Text m_discountText;
    // A settlement's result is unknown: the checkout steps aside, keeping what was typed for the same sheet unchanged,
    // and the queue (which stamps the open visit anew) and the sheet are asked for again.
    void showChargeList();
    Text checkoutKey() const;
    Text m_keptCheckout;
    bool m_restampOpenVisit = false;
    // The visit of the settlement sent last: only its checkout and sheet step aside when its result is unknown.
    Text m_settledVisit;
    // What the settlement sent last leaves in the queue: once its result is told unknown, the queue asked after it
    // is read for what became of it.
    std::optional<QueuePressOutcome> m_settlementSent;
    void settlementSent(const Text& status);

    // Paying from a package.
    int32_t onPackageChosen(const ControlEventArgs& args);
    // Forgets the packages of the checkout before and asks the clinic for the patient's.
    void askForPackages();
    // The package lookup was given up: the checkout says so, and opened again it asks anew.
    void packagesNotRead();
    int32_t settleFromPackage(const Text& received, const Text& status, const Text& unpaid);
    // Why the count typed to deduct from the chosen package is refused, or nothing: its box is `box`.
    std::optional<Text> deductionRefusal(const Text& box, const Text& typed) const;
    // The settlement's reply has come: the deducted balances enter the cache only when the server took them.
    void confirmPackageDeduction(bool confirmed);
    struct PackageDeduction
    {
        size_t row = 0;
        Text packageText;
        uint64_t lookup = 0;
    };
    // The package lookup of the checkout opened last. Its reply names no record: it is paired by its order.
    RecordLookUp m_packages{host(), "outpatient_2003"};
    // Every request sent before the open visit was picked has an id up to this one: a lookup among them was asked
    // for another visit's patient.
    uint64_t m_picksAfter = 0;
    // The lookup (its request's id) whose packages `checkoutPackageRows` holds; 0 when none has answered this
    // checkout.
    uint64_t m_rowsLookup = 0;
    std::vector<size_t> m_offeredRows;
    std::optional<size_t> m_chosenPackage;
    std::optional<PackageDeduction> m_pendingDeduction;
    // A settlement on its way, or taken: no press sends it again until the checkout is opened anew.
    PressGuard m_settlement{host(), {&checkout.settleButton}};
    // From the press of 完成收费 until its answer, or until its result is told unknown, the checkout takes no typing,
    // no other method or package and no close: what was sent is what it shows.
    SendingForm m_settling;
};
