#pragma once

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
#include "core/ListOutcome.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"
#include "shell/api/PressGuard.h"
#include "shell/api/SearchAnswer.h"
#include "shell/api/SendingForm.h"

#include <functional>
#include <utility>
#include <vector>

class PageHost;
class ReplyTable;
class ServerReply;

// The stock-in window of the inventory page: the drug search, the receipt lines entered cell by cell with their
// totals, the booking of the receipt and its outcome.
class StockInPart : public ControlSet
{
public:
    // `booked` runs when the clinic has booked a receipt, so that the lists show it; `showReceipts` asks the clinic
    // again for the receipt list as it stands, where a receipt whose booking is in doubt would show. A
    // notice of what the clinic did with a booking told unknown stands over `noticeAnchor`.
    StockInPart(PageHost& host,
                FilterPanelEx& cover,
                ExuiControl& noticeAnchor,
                std::function<void()> booked,
                std::function<void()> showReceipts);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);
    // Columns and header rows of the receipt lines and of the search results; once, so that lines being entered
    // survive every later layout of the page.
    void BuildGrids();

    // Fits the window into the page under the navigation bar: on a screen lower than its layout needs, the receipt
    // lines' box (which scrolls) and the search results over it give up the difference and the rows under them
    // rise with the window's foot. The page then centres it.
    void FitToScreen(int32_t screenHeight);
    // Shows the window over the dimmed page, with the lines entered so far. Lines kept from a booking whose result
    // is unknown are named first, and the person keeps or drops them.
    void Open();
    // Appends the drug of a search row as a receipt line and puts the entry on its quantity.
    void AddReceiptHerbRow(const Text& rowText);
    bool BookingPending() const { return m_booking.Pending(); }
    // The window holds the lines of a booking whose result is unknown, not yet kept or dropped by the person.
    bool LinesInDoubt() const { return m_linesInDoubt; }
    // The search results show the answer to the text now in the search box.
    bool SearchAnswered() const { return m_search.Current(); }
    // The receipt list now shows `rows`, the answer `reply` for `search` (`whole`: every receipt the search finds):
    // what they show of a booking whose result was told unknown is told, and the lines kept from it follow.
    void ReceiptsShown(const ServerReply& reply, const std::vector<ListedRow>& rows, const Text& search, bool whole);

    void OnReply_outpatient_6003(const ServerReply& reply);
    void OnReply_outpatient_6004(const ServerReply& reply);

    // The receipt-line columns the entry reads and writes.
    enum Column
    {
        kHerbId = 0,
        kName = 1,
        kSalePrice = 2,
        kUnit = 3,
        kQuantity = 4,
        kPurchasePrice = 5,
        kAmount = 6,
        kStock = 7,
        kDelete = 11,
        kOldCost = 12,
        kPricingMethod = 13,
        kMarkup = 14,
        kColumnCount = 15,
    };
    static constexpr int32_t kRowHeight = 40;
    // The entry box stands on the quantity or the purchase-price cell of a line.
    static constexpr int32_t kQuantityLeft = 421;
    static constexpr int32_t kPriceLeft = 501;

    Bound<GroupBoxEx> stockInWindow{this, "分组框EX_库存_入库_入库窗口"};
    Bound<PictureBoxEx> stockInCloseButton{this, "图片框EX_库存_入库_关闭入库窗口"};
    Bound<EditBoxEx> stockInSearchEdit{this, "编辑框EX_库存_入库_入库搜索药品"};
    Bound<LabelEx> stockInSearchHint{this, "标签EX_库存_入库_提示搜索入库药品"};
    Bound<ScrollLayoutBoxEx> receiptScrollBox{this, "滚动布局框EX_库存_入库"};
    Bound<AdvancedGridEx> stockInGrid{this, "高级表格EX_库存_入库_入库表单"};
    Bound<EditBoxEx> receiptCellEdit{this, "编辑框EX_库存_入库_编辑入库资料"};
    Bound<GroupBoxEx> receiptDeleteBox{this, "信息框_库存_入库_删除药品"};
    Bound<LabelEx> receiptDeleteLabel{this, "标签EX_库存_入库_提示删除信息"};
    Bound<ButtonEx> receiptDeleteConfirm{this, "按钮EX_库存_入库_确认删除"};
    Bound<ButtonEx> receiptDeleteCancel{this, "按钮EX_库存_入库_取消删除"};
    Bound<AdvancedGridEx> stockInSearchGrid{this, "高级表格EX_库存_入库_搜索入库药品表"};
    Bound<LabelEx> entryHintLabel{this, "标签EX_101"};
    Bound<LabelEx> receiptKindsLabel{this, "标签EX_库存_入库_入库品种"};
    Bound<LabelEx> receiptQuantityLabel{this, "标签EX_库存_入库_入库数量"};
    Bound<LabelEx> receiptTotalLabel{this, "标签EX_库存_入库_入库单金额"};
    Bound<LabelEx> supplierCaption{this, "标签EX_库存_入库_说明_供应商"};
    Bound<ComboBoxEx> supplierCombo{this, "组合框EX_库存_入库_供应商"};
    Bound<LabelEx> receivingClerkCaption{this, "标签EX_库存_入库_说明_入库人"};
    Bound<ComboBoxEx> receivingClerkCombo{this, "组合框EX_库存_入库_入库人"};
    Bound<LabelEx> checkingClerkCaption{this, "标签EX_库存_入库_说明_验收人"};
    Bound<ComboBoxEx> checkingClerkCombo{this, "组合框EX_库存_入库_验收人"};
    Bound<LabelEx> deliveryNoteCaption{this, "标签EX_库存_入库_说明_随货单号"};
    Bound<EditBoxEx> deliveryNoteEdit{this, "编辑框Ex_库存_入库_随货单号"};
    Bound<LabelEx> orderRemarkCaption{this, "标签EX_库存_入库_说明_备注"};
    Bound<EditBoxEx> orderRemarkEdit{this, "编辑框Ex_库存_入库_备注"};
    Bound<ButtonEx> bookButton{this, "按钮EX_库存_入库_确认入库"};
    Bound<ButtonEx> stockInCloseTextButton{this, "按钮EX_库存_入库_关闭窗口"};
    Bound<GroupBoxEx> stockInResultBox{this, "信息框_库存_入库_入库结果"};
    Bound<PictureBoxEx> stockInSuccessPicture{this, "图片框EX_库存_提示_入库药品成功"};
    Bound<PictureBoxEx> stockInFailurePicture{this, "图片框EX_库存_提示_入库药品失败"};
    Bound<LabelEx> stockInResultLabel{this, "标签EX_68"};
    Bound<ButtonEx> stockInResultButton{this, "按钮EX_库存_入库_入库成功"};

    // The search's row cache (grid row r shows entry r - 1), the line under the entry box and the line whose
    // delete box is open.
    TextArray stockInSearchRows;
    int32_t actionRow = 0;
    int32_t deleteRow = 0;

private:
    enum class EditedCell
    {
        None,
        Quantity,
        PurchasePrice,
    };
    int32_t onSearchChanged(const ControlEventArgs& args);
    int32_t onSearchKey(const ControlEventArgs& args);
    int32_t onCellEditChanged(const ControlEventArgs& args);
    int32_t onCellEditKey(const ControlEventArgs& args);
    int32_t onLineElement(const ControlEventArgs& args);
    int32_t onDeleteLine(const ControlEventArgs& args);
    int32_t onBook(const ControlEventArgs& args);
    int32_t onResultConfirmed(const ControlEventArgs& args);
    void pickSearchRow(int32_t row);
    void searchUnanswered();
    void placeCellEdit(int32_t row, EditedCell cell, const Text& text);
    // Works the edited line out again from the entry box's text.
    void repriceEditedLine();
    bool salePriceFilledByDesk(int32_t row) const;
    void refreshTotals();
    void closeWindow();
    // No line left, the totals read "-", as after a receipt booked.
    void emptyLines();
    // Names the lines of the booking in doubt and lets the person keep or drop them; false when the person put the
    // question off, and the window is closed again.
    bool askAboutLinesInDoubt();
    // The reply of a booking told unknown: the receipt list shows what the clinic did, a notice says it, and the
    // window, open or not, shows nothing of it.
    void lateBooking(const ServerReply& reply, bool booked);
    // What became of the booking in doubt is known: lines known booked leave a closed window, and the next opening
    // asks nothing about them.
    void linesFound(bool booked);
    // Nobody knows whether the clinic booked the receipt sent: the window steps aside with its lines kept for a
    // reopening, and the receipt list shows what the clinic holds, so that the person looks before booking again.
    void showReceiptsForUnknownResult();
    // From the press of 确认入库 until its answer or its result told unknown, the window takes no line and no typing,
    // so that what it shows is what was sent; the button says the receipt is on its way.
    void holdForBooking();
    void letGoAfterBooking();
    Text cell(int32_t row, int32_t column) const;
    void setCell(int32_t row, int32_t column, const Text& text, uint32_t colour);

    FilterPanelEx& m_cover;
    ExuiControl& m_noticeAnchor;
    std::function<void()> m_booked;
    std::function<void()> m_showReceipts;
    // The layout's heights of the window and the lines' box, and the tops of the rows under the box.
    int32_t m_layoutHeight = 0;
    int32_t m_layoutBoxHeight = 0;
    std::vector<std::pair<ExuiControl*, int32_t>> m_footTops;
    EditedCell m_editedCell = EditedCell::None;
    // A booked receipt's lines are not booked again: the button stays shut until its result empties the window.
    PressGuard m_booking;
    bool m_lastBookingBooked = false;
    // The window has stepped aside for the receipt list since the last booking left: a second showing of the list
    // (the connection back) leaves a window reopened meanwhile as it is.
    bool m_steppedAside = false;
    // The lines kept in the window are those of the booking whose result is unknown: the next opening names them.
    bool m_linesInDoubt = false;
    // Per line (entry r - 1 for grid row r): the drug came without a sale price, so that "售价" is the desk's and
    // follows the line's figures until the receipt is booked.
    std::vector<bool> m_salePriceFilledByDesk;
    // The lines the last booking sent, as the box of a booking in doubt names them ("甘草 500g").
    std::vector<Text> m_sentLines;
    // What the receipt list shows of the booking sent last, and the list as the window last saw it.
    ListLookout m_lookout;
    std::vector<Text> m_receiptIds;
    Text m_receiptSearch;
    bool m_receiptsRead = false;
    Text m_sentSearch;
    SendingForm m_hold{bookButton,
                       {&stockInSearchEdit,
                        &stockInSearchHint,
                        &stockInSearchGrid,
                        &stockInGrid,
                        &receiptCellEdit,
                        &receiptDeleteConfirm,
                        &supplierCombo,
                        &receivingClerkCombo,
                        &checkingClerkCombo,
                        &deliveryNoteEdit,
                        &orderRemarkEdit}};
    // The drug search answers the text now in its box: an answer to an earlier text is never offered.
    SearchAnswer m_search{"outpatient_6003"};
};
