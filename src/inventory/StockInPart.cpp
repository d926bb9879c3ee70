#include "inventory/StockInPart.h"

#include "common/JsonObject.h"
#include "common/exui/ElementHost.h"
#include "common/exui/MessageBox.h"
#include "common/exui/Notification.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "core/StockInReceipt.h"
#include "core/TypedAmount.h"
#include "core/replies/InventoryReplies.h"
#include "inventory/InventoryGrids.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PickListEnter.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"
#include "shell/api/SearchAnswer.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

using namespace PageTemplates;

namespace {

// The receipt a booking sends, as the receipt list would show it: its header, the first line of the text.
ListedRow sentReceipt(const Text& receiptText)
{
    JsonObject header;
    header.Parse(receiptText.Split(Text("\r\n")).Get(0));
    ReceiptListRow row;
    row.supplier = header.GetString("Supplier");
    row.itemCode = header.GetString("item_type");
    row.inboundQuantity = header.GetString("inbound_quantity");
    row.totalAmount = header.GetString("inbound_total_amount");
    row.operatorId = header.GetString("operator_id");
    return InventoryGrids::ListedReceipt(row);
}

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr int32_t kVirtualEnter = 13;
constexpr int32_t kVirtualUp = 38;
constexpr int32_t kVirtualDown = 40;
constexpr int32_t kCellEditWidth = 79;
constexpr int32_t kCellEditHeight = 39;
constexpr int32_t kDeleteBoxWidth = 470;
constexpr int32_t kDeleteBoxHeight = 41;
// The scroll box's message that scrolls the lines into view.
constexpr intptr_t kScrollToEnd = 1000;

} // namespace

StockInPart::StockInPart(PageHost& host,
                         FilterPanelEx& cover,
                         ExuiControl& noticeAnchor,
                         std::function<void()> booked,
                         std::function<void()> showReceipts)
    : m_cover(cover)
    , m_noticeAnchor(noticeAnchor)
    , m_booked(std::move(booked))
    , m_showReceipts(std::move(showReceipts))
    , m_booking(host, {&bookButton})
{
    m_booking.OnResultUnknown([this] { showReceiptsForUnknownResult(); });
    // While the booking is in doubt the receipts are asked again where the list stands.
    m_booking.OnRecheck([this] {
        if (m_showReceipts) {
            m_showReceipts();
        }
    });
    m_search.OnNoAnswer(host, [this] { searchUnanswered(); });
}

void StockInPart::RegisterActions(ControlActionTable& actions)
{
    using K = ControlEventKind;
    actions.Add(K::EditBoxTextChanged, stockInSearchEdit, this, &StockInPart::onSearchChanged);
    actions.Add(K::EditBoxKeyDown, stockInSearchEdit, this, &StockInPart::onSearchKey);
    actions.Add(K::EditBoxFocusChanged, stockInSearchEdit, [this](const ControlEventArgs& args) {
        if (args.values[0] == 2) {
            stockInSearchHint.SetVisual(false);
            receiptCellEdit.SetVisual(false);
        } else if (stockInSearchEdit.GetAttribute(EditBoxEx::kText).ToText().IsEmpty()) {
            stockInSearchHint.SetVisual(true);
        }
        return 0;
    });
    actions.Add(K::LabelClicked, stockInSearchHint, [this](const ControlEventArgs&) {
        stockInSearchHint.SetVisual(false);
        stockInSearchEdit.SetFocus();
        SetInsertCursor_EditBoxEx(stockInSearchEdit, 0);
        return 0;
    });
    // Up, Down and Enter on the results themselves act as they do in the search box.
    actions.Add(K::GridKeyDown, stockInSearchGrid, this, &StockInPart::onSearchKey);
    actions.Add(K::GridItemDoubleClicked, stockInSearchGrid, [this](const ControlEventArgs& args) {
        if (args.values[3] == AdvancedGridEx::kItemPickCode && m_search.Current()) {
            pickSearchRow(args.values[0]);
        }
        return 0;
    });
    actions.Add(K::EditBoxTextChanged, receiptCellEdit, this, &StockInPart::onCellEditChanged);
    actions.Add(K::EditBoxKeyDown, receiptCellEdit, this, &StockInPart::onCellEditKey);
    actions.Add(K::GridElementClicked, stockInGrid, this, &StockInPart::onLineElement);
    actions.Add(K::ButtonClicked, receiptDeleteConfirm, this, &StockInPart::onDeleteLine);
    actions.Add(K::ButtonClicked, receiptDeleteCancel, [this](const ControlEventArgs&) {
        receiptDeleteBox.SetVisual(false);
        return 0;
    });
    actions.Add(K::ButtonClicked, bookButton, this, &StockInPart::onBook);
    actions.Add(K::ButtonClicked, stockInResultButton, this, &StockInPart::onResultConfirmed);
    actions.Add(K::ButtonClicked, stockInCloseTextButton, [this](const ControlEventArgs&) {
        closeWindow();
        return 0;
    });
    actions.Add(K::PictureBoxClicked, stockInCloseButton, [this](const ControlEventArgs&) {
        closeWindow();
        return 0;
    });
}

void StockInPart::RegisterReplies(ReplyTable& replies)
{
    replies.Add("outpatient_6003", this, &StockInPart::OnReply_outpatient_6003);
    replies.Add("outpatient_6004", this, &StockInPart::OnReply_outpatient_6004);
}

void StockInPart::BuildGrids()
{
    std::vector<PickColumn> lineColumns = InventoryGrids::ReceiptLineColumns();
    lineColumns.insert(lineColumns.end(),
                       {{"追溯码", 90, kCentre},
                        {"操作", 69, kCentre},
                        {"旧成本", 0, kCentre},
                        {"定价方式", 0, kCentre},
                        {"加成百分比", 0, kCentre}});
    InventoryGrids::BuildTextGrid(stockInGrid, lineColumns);
    stockInGrid.SetHeight(stockInGrid.GetItemCount() * kRowHeight);
    InventoryGrids::BuildTextGrid(stockInSearchGrid,
                                  {{"药品编号", 100, kLeftMiddle},
                                   {"药品名称", 149, kLeftMiddle},
                                   {"产地", 80, kCentre},
                                   {"类型", 80, kCentre},
                                   {"规格", 80, kCentre},
                                   {"库存", 80, kRightMiddle},
                                   {"厂家", 170, kLeftMiddle}});
    InventoryGrids::AddRowNote(stockInSearchGrid);
    receiptCellEdit.SetVisual(false);
    receiptDeleteBox.SetVisual(false);
}

Text StockInPart::cell(int32_t row, int32_t column) const
{
    return InventoryGrids::CellText(stockInGrid, row, column);
}

void StockInPart::setCell(int32_t row, int32_t column, const Text& text, uint32_t colour)
{
    InventoryGrids::WriteCell(stockInGrid, row, column, text, colour);
}

void StockInPart::FitToScreen(int32_t screenHeight)
{
    // The page below the navigation bar is the screen less 80; centred as the page places it, a window this much
    // lower than the screen keeps a margin above and below.
    constexpr int32_t kRoomLeft = 130;
    // The box keeps its header and a few lines in sight however low the screen.
    constexpr int32_t kLeastBoxHeight = 160;
    if (m_layoutHeight == 0) {
        m_layoutHeight = stockInWindow.GetHeight();
        m_layoutBoxHeight = receiptScrollBox.GetHeight();
        const int32_t boxFoot = receiptScrollBox.GetTop() + m_layoutBoxHeight;
        for (ExuiControl* row : std::initializer_list<ExuiControl*>{&entryHintLabel,
                                                                    &receiptKindsLabel,
                                                                    &receiptQuantityLabel,
                                                                    &receiptTotalLabel,
                                                                    &supplierCaption,
                                                                    &supplierCombo,
                                                                    &receivingClerkCaption,
                                                                    &receivingClerkCombo,
                                                                    &checkingClerkCaption,
                                                                    &checkingClerkCombo,
                                                                    &deliveryNoteCaption,
                                                                    &deliveryNoteEdit,
                                                                    &orderRemarkCaption,
                                                                    &orderRemarkEdit,
                                                                    &bookButton,
                                                                    &stockInCloseTextButton}) {
            if (row->GetTop() >= boxFoot) {
                m_footTops.emplace_back(row, row->GetTop());
            }
        }
    }
    const int32_t lack =
        std::clamp(m_layoutHeight - (screenHeight - kRoomLeft), 0, m_layoutBoxHeight - kLeastBoxHeight);
    stockInWindow.SetHeight(m_layoutHeight - lack);
    receiptScrollBox.SetHeight(m_layoutBoxHeight - lack);
    stockInSearchGrid.SetHeight(m_layoutBoxHeight - lack);
    for (const auto& [row, top] : m_footTops) {
        row->SetTop(top - lack);
    }
}

void StockInPart::Open()
{
    // Shown after the cover, which would otherwise be raised over it.
    m_cover.SetVisual(true);
    stockInWindow.SetVisual(true);
    if (m_linesInDoubt && !askAboutLinesInDoubt()) {
        return;
    }
    if (supplierCombo.GetAttribute(ComboBoxEx::kText).ToText().IsEmpty()) {
        supplierCombo.SetAttribute(ComboBoxEx::kText, Text("供应商厂家"));
    }
}

// The lines stand in the window behind the box, which names them: booked again silently, they would be stocked
// twice.
bool StockInPart::askAboutLinesInDoubt()
{
    constexpr size_t kNamed = 5;
    // The lines the booking sent: the window took no other while it was on its way, nor since.
    const size_t lines = m_sentLines.size();
    Text named;
    for (size_t i = 0; i < std::min(lines, kNamed); ++i) {
        if (i > 0) {
            named += Text("、");
        }
        named += m_sentLines[i];
    }
    if (lines > kNamed) {
        named += Text("等");
    }
    const Text question =
        Text("上次确认入库时没有收到诊所的答复，那张入库单可能已经入库。\n窗口中是那次入库的药品：") + named
        + Text("（共 ") + Text::FromInt(static_cast<int32_t>(lines))
        + Text(" 种）。\n请先在入库单列表中查看：已有这张入库单，请清空入库单；没有，可保留这些药品再确认入库。");
    switch (MessageBox::Show(Text("入库结果未知"), question, Text("保留这些药品&&清空入库单&&取消"))) {
    case 0:
        m_linesInDoubt = false;
        return true;
    case 1:
        m_linesInDoubt = false;
        emptyLines();
        return true;
    default:
        // Nothing decided: the lines wait, and the next opening asks again.
        closeWindow();
        return false;
    }
}

void StockInPart::closeWindow()
{
    stockInWindow.SetVisual(false);
    m_cover.SetVisual(false);
    // The window waits for no search any more: none typed in it is sent, and its answer fills nothing. The list that
    // waited for it gives way to the lines, and typing in the box asks again; a list answered stays as it is.
    if (m_search.Waiting()) {
        m_search.Forget();
        stockInSearchGrid.SetVisual(false);
        stockInGrid.SetVisual(true);
    }
}

int32_t StockInPart::onSearchChanged(const ControlEventArgs& /*args*/)
{
    const Text searched = stockInSearchEdit.GetAttribute(EditBoxEx::kText).ToText();
    if (searched.IsEmpty()) {
        m_search.Forget();
        InventoryGrids::Release(stockInSearchGrid);
        stockInSearchGrid.SetVisual(false);
        stockInGrid.SetVisual(true);
        return 0;
    }
    stockInSearchGrid.SetVisual(true);
    stockInGrid.SetVisual(false);
    // Until the results of this text come, the list offers none of the last text's and says that they are on their
    // way: nothing is picked from it (Enter, a double click) before the answer to this text has filled it. The list
    // is drawn meanwhile, however long the answer takes (it may wait for the answer to an earlier text): one whose
    // drawing were suspended would go on showing whatever stood there before, the last results or the lines.
    stockInSearchRows.clear();
    InventoryGrids::ShowRowNote(stockInSearchGrid, Text("正在搜索..."));
    m_search.Ask([searched] { Request_outpatient_6003(searched); });
    if (m_search.Unanswered()) {
        searchUnanswered();
    }
    return 0;
}

// No answer will come for the text in the box: the list says so, rather than reading as "nothing matches", and
// offers nothing to pick until the person types again.
void StockInPart::searchUnanswered()
{
    InventoryGrids::ShowRowNote(stockInSearchGrid, SearchAnswer::NoAnswerText());
    InventoryGrids::Release(stockInSearchGrid);
}

int32_t StockInPart::onSearchKey(const ControlEventArgs& args)
{
    AdvancedGridEx& grid = stockInSearchGrid;
    const auto row = static_cast<int32_t>(grid.GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt());
    const int32_t last = grid.GetItemCount() - 1;
    switch (args.values[2]) {
    case kVirtualUp:
        grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, row > 1 ? row - 1 : 1);
        break;
    case kVirtualDown:
        grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, row >= last ? last : row + 1);
        break;
    case kVirtualEnter:
        // An Enter while the results of the text typed are on their way is taken when they have come, and the
        // keys after it wait for it.
        if (m_search.KeepEnter() || !m_search.Current()) {
            return 0;
        }
        if (const std::optional<int32_t> picked = PickListEnter::Row(grid, stockInSearchEdit); picked && *picked >= 0) {
            pickSearchRow(*picked);
        }
        return 0;
    default:
        break;
    }
    grid.GuaranteeVisible(static_cast<int32_t>(grid.GetAttribute(AdvancedGridEx::kAttributeCurrentRow).ToInt()), 0, 1);
    return 0;
}

void StockInPart::pickSearchRow(int32_t row)
{
    stockInSearchGrid.SetVisual(false);
    stockInGrid.SetVisual(true);
    // The header row and rows the cache does not hold add nothing.
    if (row < 1 || static_cast<size_t>(row) > stockInSearchRows.size()) {
        return;
    }
    stockInGrid.LockUpdate();
    AddReceiptHerbRow(stockInSearchRows[static_cast<size_t>(row - 1)]);
}

void StockInPart::OnReply_outpatient_6003(const ServerReply& reply)
{
    // The answer to a text typed before the one in the box now offers nothing.
    if (!m_search.Answers(reply)) {
        return;
    }
    m_search.Shown();
    const StockInSearch search = ParseStockInSearch(reply);
    AdvancedGridEx& grid = stockInSearchGrid;
    // Filled while its drawing is suspended: the list is drawn once, whole.
    grid.LockUpdate();
    InventoryGrids::ReplaceDataRows(grid, search.drugs.size());
    if (search.ok) {
        stockInSearchRows = search.rowTexts;
        for (size_t i = 0; i < search.drugs.size(); ++i) {
            const DrugItem& drug = search.drugs[i];
            const auto row = static_cast<int32_t>(i + 1);
            const Text cells[] = {drug.herbid,
                                  drug.name,
                                  drug.origin,
                                  drug.drugType,
                                  drug.specifications,
                                  drug.stockQuantity,
                                  drug.supplierId};
            InventoryGrids::WriteRow(grid, row, cells);
        }
    }
    // The results come while the person types on: the box keeps the focus and the caret stays where the typing
    // left it, so that the next character follows the last one.
    stockInSearchEdit.SetFocus();
    InventoryGrids::Release(grid);
    if (grid.GetItemCount() > 1) {
        grid.SetAttribute(AdvancedGridEx::kAttributeCurrentRow, 1);
    }
}

void StockInPart::AddReceiptHerbRow(const Text& rowText)
{
    const DrugItem drug = DrugItemFromJson(rowText);
    const int32_t row = stockInGrid.InsertItem(-1, 1, 0, kRowHeight);
    m_salePriceFilledByDesk.resize(static_cast<size_t>(std::max(row, 1) - 1));
    m_salePriceFilledByDesk.push_back(drug.salePrice.IsEmpty());
    const Text cells[kColumnCount] = {drug.herbid,
                                      drug.name,
                                      drug.salePrice,
                                      drug.saleUnit,
                                      Text(),
                                      Text(),
                                      Text(),
                                      drug.stockQuantity,
                                      Text(),
                                      Text(),
                                      Text(),
                                      Text("删除"),
                                      drug.purchasePrice,
                                      drug.pricingMethod,
                                      drug.markupPercentage};
    // The delete button and the hidden pricing columns after it are written in red.
    InventoryGrids::WriteRow(stockInGrid, row, std::span(cells).first(kDelete));
    InventoryGrids::WriteRow(stockInGrid, row, std::span(cells).subspan(kDelete), kDelete, kRed);
    placeCellEdit(row, EditedCell::Quantity, Text());
    InventoryGrids::Release(stockInGrid);
    stockInGrid.SetHeight(stockInGrid.GetItemCount() * kRowHeight);
    receiptCellEdit.SetFocus();
    SetInsertCursor_EditBoxEx(receiptCellEdit, 0);
    stockInSearchEdit.SetAttribute(EditBoxEx::kText, Text());
    receiptScrollBox.SendMessage(ScrollLayoutBoxEx::kMessageScroll, kScrollToEnd, 0, 0, 0);
}

void StockInPart::placeCellEdit(int32_t row, EditedCell cellKind, const Text& text)
{
    // The text is put in before the box names its line, so that putting it in reprices nothing.
    m_editedCell = EditedCell::None;
    receiptCellEdit.SetAttribute(EditBoxEx::kText, text);
    actionRow = row;
    m_editedCell = cellKind;
    const int32_t left = cellKind == EditedCell::Quantity ? kQuantityLeft : kPriceLeft;
    receiptCellEdit.SetRect(left, row * kRowHeight, kCellEditWidth, kCellEditHeight);
    receiptCellEdit.SetVisual(true);
}

void StockInPart::repriceEditedLine()
{
    const int32_t row = actionRow;
    if (m_editedCell == EditedCell::None || row < 1 || row >= stockInGrid.GetItemCount()) {
        return;
    }
    ReceiptLineCells line{cell(row, kSalePrice),
                          cell(row, kQuantity),
                          cell(row, kPurchasePrice),
                          cell(row, kAmount),
                          cell(row, kStock),
                          cell(row, kOldCost),
                          cell(row, kPricingMethod),
                          cell(row, kMarkup),
                          salePriceFilledByDesk(row)};
    RepriceReceiptLine(line,
                       m_editedCell == EditedCell::Quantity ? ReceiptCell::Quantity : ReceiptCell::PurchasePrice,
                       receiptCellEdit.GetAttribute(EditBoxEx::kText).ToText());
    setCell(row, kQuantity, line.quantity, kGrey);
    setCell(row, kPurchasePrice, line.purchasePrice, kGrey);
    setCell(row, kStock, line.stock, kGrey);
    setCell(row, kAmount, line.amount, kGrey);
    setCell(row, kSalePrice, line.salePrice, kGrey);
    refreshTotals();
}

int32_t StockInPart::onCellEditChanged(const ControlEventArgs& /*args*/)
{
    if (receiptCellEdit.GetVisual()) {
        repriceEditedLine();
    }
    return 0;
}

int32_t StockInPart::onCellEditKey(const ControlEventArgs& args)
{
    if (args.values[2] != kVirtualEnter || m_editedCell == EditedCell::None) {
        return 0;
    }
    repriceEditedLine();
    if (m_editedCell == EditedCell::Quantity) {
        placeCellEdit(actionRow, EditedCell::PurchasePrice, cell(actionRow, kPurchasePrice));
        return 0;
    }
    m_editedCell = EditedCell::None;
    receiptCellEdit.SetVisual(false);
    stockInSearchEdit.SetFocus();
    SetInsertCursor_EditBoxEx(stockInSearchEdit, 0);
    return 0;
}

int32_t StockInPart::onLineElement(const ControlEventArgs& args)
{
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    const int32_t row = args.values[1];
    const int32_t column = args.values[2];
    if (row < 1 || row >= stockInGrid.GetItemCount()) {
        receiptCellEdit.SetVisual(false);
        return 0;
    }
    switch (column) {
    case kQuantity:
    case kPurchasePrice:
        placeCellEdit(row, column == kQuantity ? EditedCell::Quantity : EditedCell::PurchasePrice, cell(row, column));
        receiptCellEdit.SetFocus();
        SetInsertCursor_EditBoxEx(receiptCellEdit, 0);
        break;
    case kDelete:
        // The line is remembered now; the confirmation deletes this one whatever is clicked meanwhile.
        deleteRow = row;
        receiptDeleteLabel.SetAttribute(LabelEx::kText, Text("是否删除当前药品：") + cell(row, kName));
        receiptDeleteBox.SetRect(
            receiptScrollBox.GetWidth() - kDeleteBoxWidth, row * kRowHeight - 1, kDeleteBoxWidth, kDeleteBoxHeight);
        receiptDeleteBox.SetVisual(true);
        break;
    default:
        m_editedCell = EditedCell::None;
        receiptCellEdit.SetVisual(false);
        break;
    }
    return 0;
}

int32_t StockInPart::onDeleteLine(const ControlEventArgs& /*args*/)
{
    receiptDeleteBox.SetVisual(false);
    const int32_t row = deleteRow;
    deleteRow = 0;
    if (row < 1 || row >= stockInGrid.GetItemCount()) {
        return 0;
    }
    // The entry box would stand on another line once the rows below move up.
    m_editedCell = EditedCell::None;
    receiptCellEdit.SetVisual(false);
    stockInGrid.DeleteItem(row, 1);
    if (static_cast<size_t>(row) <= m_salePriceFilledByDesk.size()) {
        m_salePriceFilledByDesk.erase(m_salePriceFilledByDesk.begin() + (row - 1));
    }
    stockInGrid.SetHeight(stockInGrid.GetItemCount() * kRowHeight);
    refreshTotals();
    return 0;
}

bool StockInPart::salePriceFilledByDesk(int32_t row) const
{
    return row >= 1 && static_cast<size_t>(row) <= m_salePriceFilledByDesk.size()
           && m_salePriceFilledByDesk[static_cast<size_t>(row - 1)];
}

void StockInPart::refreshTotals()
{
    std::vector<ReceiptLineAmounts> lines;
    for (int32_t row = 1; row < stockInGrid.GetItemCount(); ++row) {
        lines.push_back({cell(row, kQuantity), cell(row, kAmount), cell(row, kPurchasePrice)});
    }
    const ReceiptTotals totals = ComputeReceiptTotals(lines);
    receiptKindsLabel.SetAttribute(LabelEx::kText, totals.kinds);
    receiptQuantityLabel.SetAttribute(LabelEx::kText, totals.quantity);
    receiptTotalLabel.SetAttribute(LabelEx::kText, totals.amount);
}

int32_t StockInPart::onBook(const ControlEventArgs& /*args*/)
{
    if (m_booking.Busy()) {
        return 0;
    }
    if (stockInGrid.GetItemCount() < 2) {
        Notification::PopUp(stockInGrid, Text(), Text("未查询到任何要入库的药品"), Text(), 1, 2000);
        return 0;
    }
    const ReceiptHeaderFields header{receiptKindsLabel.GetAttribute(LabelEx::kText).ToText(),
                                     receiptQuantityLabel.GetAttribute(LabelEx::kText).ToText(),
                                     receiptTotalLabel.GetAttribute(LabelEx::kText).ToText(),
                                     supplierCombo.GetAttribute(ComboBoxEx::kText).ToText(),
                                     deliveryNoteEdit.GetAttribute(EditBoxEx::kText).ToText(),
                                     orderRemarkEdit.GetAttribute(EditBoxEx::kText).ToText(),
                                     receivingClerkCombo.GetAttribute(ComboBoxEx::kText).ToText()};
    std::vector<ReceiptLineFields> lines;
    for (int32_t row = 1; row < stockInGrid.GetItemCount(); ++row) {
        // Each line's quantity and purchase price, named by the line's place and drug. The notice stands over the
        // hint on quantities and prices, so that the line it names and the buttons stay in sight and can be
        // clicked.
        const Text line = Text("第") + Text::FromInt(row) + Text("行（") + cell(row, kName) + Text("）的");
        // The price per kilogram is money; the quantity in grams a stock quantity.
        const struct
        {
            int32_t column;
            const char* what;
            std::optional<Text> (*refusal)(const Text&, const Text&, TypedAmount::EmptyIs);
        } figures[] = {{kQuantity, "数量", TypedAmount::QuantityRefusal},
                       {kPurchasePrice, "进价", TypedAmount::MoneyRefusal}};
        for (const auto& [column, what, check] : figures) {
            if (const std::optional<Text> refusal =
                    check(line + Text(what), cell(row, column), TypedAmount::EmptyIs::Refused)) {
                Notification::PopUp(entryHintLabel, Text(), *refusal, Text(), 1, 2000);
                return 0;
            }
        }
        lines.push_back({cell(row, kHerbId),
                         cell(row, kName),
                         cell(row, kSalePrice),
                         TypedAmount::Value(cell(row, kQuantity)),
                         cell(row, kPurchasePrice),
                         cell(row, kAmount),
                         cell(row, kStock)});
    }
    // A receipt of the same lines as one whose booking is in doubt may book the same delivery twice.
    std::vector<Text> named;
    Text same;
    for (const ReceiptLineFields& line : lines) {
        named.push_back(line.name + Text(" ") + line.quantity + Text("g"));
        same += line.herbid + Text(" ") + line.quantity + Text("|");
    }
    if (!m_booking.Begin("outpatient_6004", same)) {
        return 0;
    }
    m_steppedAside = false;
    m_sentLines = std::move(named);
    holdForBooking();
    const Text receipt = BuildReceiptText(header, lines);
    // The list tells a new receipt by a row it did not hold, which it can say only once it has been read.
    m_sentSearch = m_receiptSearch;
    if (m_receiptsRead) {
        m_lookout.Addition(sentReceipt(receipt).shown, m_receiptIds);
    } else {
        m_lookout.Forget();
    }
    Request_outpatient_6004(receipt);
    return 0;
}

void StockInPart::holdForBooking()
{
    // A line being entered or asked about stays as it stands: neither takes a key or a click until the answer. The
    // keys go to the window itself, which takes none: a box disabled with the focus would hand it on to whatever
    // control comes next, outside the window.
    receiptDeleteBox.SetVisual(false);
    stockInWindow.SetFocus();
    m_hold.Hold(Text("正在入库…"));
}

void StockInPart::letGoAfterBooking()
{
    m_hold.LetGo();
}

void StockInPart::OnReply_outpatient_6004(const ServerReply& reply)
{
    const bool booked = ReplyState(reply) == Text("1");
    if (!m_booking.End(reply, booked)) {
        lateBooking(reply, booked);
        return;
    }
    letGoAfterBooking();
    m_lastBookingBooked = booked;
    stockInResultBox.SetVisual(true);
    stockInSuccessPicture.SetVisual(m_lastBookingBooked);
    stockInFailurePicture.SetVisual(!m_lastBookingBooked);
    stockInResultLabel.SetAttribute(
        LabelEx::kText, Text(m_lastBookingBooked ? "恭喜您，药品入库成功！" : "抱歉，药品入库失败，请检查后重试！"));
    if (m_lastBookingBooked && m_booked) {
        m_booked();
    }
}

// Lines known booked leave a closed window, so that the next receipt starts empty; a window open again shows
// what the person chose since, and nothing of this reply.
void StockInPart::lateBooking(const ServerReply& reply, bool booked)
{
    linesFound(booked);
    PressGuard::TellLate(reply, booked);
    if (booked && m_booked) {
        m_booked();
    }
}

void StockInPart::linesFound(bool booked)
{
    if (m_linesInDoubt && !stockInWindow.GetVisual()) {
        m_linesInDoubt = false;
        if (booked) {
            emptyLines();
        }
    }
}

void StockInPart::ReceiptsShown(const ServerReply& reply,
                                const std::vector<ListedRow>& rows,
                                const Text& search,
                                bool whole)
{
    m_receiptIds = IdsOf(rows);
    m_receiptSearch = search;
    m_receiptsRead = true;
    if (!m_booking.InDoubt()) {
        return;
    }
    // A receipt the list lacks was not booked only where the list holds every receipt, unsearched.
    const ListOutcome outcome = m_lookout.Read(reply, rows, whole && search.IsEmpty() && m_sentSearch.IsEmpty());
    if (outcome == ListOutcome::Unknown) {
        return;
    }
    // Not listed yet, the receipt may still be booked: the lines stay in doubt, and the lists asked later are read
    // too.
    if (outcome == ListOutcome::Done) {
        m_lookout.Forget();
        linesFound(true);
    }
    m_booking.Found(outcome == ListOutcome::Done);
}

// The lines stay as typed: "采购入库" shows them again, named as the lines of the booking in doubt, to be kept or
// dropped. A reply that still comes later shows nothing in the window.
void StockInPart::showReceiptsForUnknownResult()
{
    letGoAfterBooking();
    if (!m_steppedAside) {
        m_steppedAside = true;
        m_lastBookingBooked = false;
        m_linesInDoubt = true;
        stockInResultBox.SetVisual(false);
        closeWindow();
    }
    m_lookout.ResultUnknown();
    if (m_showReceipts) {
        m_showReceipts();
    }
}

// A booked receipt empties the window; a refused one keeps its lines for another try.
int32_t StockInPart::onResultConfirmed(const ControlEventArgs& /*args*/)
{
    stockInResultBox.SetVisual(false);
    if (!m_lastBookingBooked) {
        return 0;
    }
    emptyLines();
    m_lastBookingBooked = false;
    closeWindow();
    return 0;
}

void StockInPart::emptyLines()
{
    InventoryGrids::ClearDataRows(stockInGrid);
    m_salePriceFilledByDesk.clear();
    stockInGrid.SetHeight(stockInGrid.GetItemCount() * kRowHeight);
    m_editedCell = EditedCell::None;
    receiptCellEdit.SetVisual(false);
    receiptDeleteBox.SetVisual(false);
    receiptKindsLabel.SetAttribute(LabelEx::kText, Text("品种：-"));
    receiptQuantityLabel.SetAttribute(LabelEx::kText, Text("数量：-"));
    receiptTotalLabel.SetAttribute(LabelEx::kText, Text("入库单金额：-"));
    // A new receipt: the lines booked before are gone from the window.
    m_booking.Release();
}
