#include "inventory/InventoryPage.h"

#include "common/exui/ElementHost.h"
#include "common/exui/ExuiMeasure.h"
#include "common/exui/Notification.h"
#include "core/AppGlobals.h"
#include "core/Requests.h"
#include "core/ServerReply.h"
#include "core/replies/InventoryReplies.h"
#include "inventory/InventoryGrids.h"
#include "shell/api/PageGeometry.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"
#include "shell/api/PressGuard.h"
#include "shell/api/ReplyTable.h"
#include "shell/api/SearchHints.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace PageTemplates;
using InventoryGrids::kRowHeight;
using InventoryGrids::WriteCell;

namespace {

constexpr int32_t kVirtualEnter = 13;
constexpr uint32_t kBlue = 0xFF0088FFu;
constexpr uint32_t kRed = 0xFFFF0000u;
// Column shares of the two lists on a design width of 1200.
constexpr int32_t kDesignWidth = 1200;
constexpr int32_t kDrugShares[] = {50, 170, 70, 80, 80, 140, 80, 80, 80, 80, 80, 80, 130, 0};
constexpr int32_t kOriginColumn = 2;
constexpr int32_t kSpecificationColumn = 4;
// Four characters of 16 pixels and their margin, beside the 20 pixels of the sort mark.
constexpr int32_t kShortTextMinWidth = 90;
constexpr const char* kDrugHeaders[] = {"序",
                                        "药品名",
                                        "产地",
                                        "类型",
                                        "规格",
                                        "厂家",
                                        "最近进价",
                                        "最近售价",
                                        "当前库存",
                                        "可售库存",
                                        "药品成本",
                                        "日均消耗量",
                                        "操作列表",
                                        "药品ID"};
constexpr int32_t kReceiptShares[] = {50, 200, 90, 100, 150, 80, 80, 100, 100, 100, 150};
constexpr const char* kReceiptHeaders[] = {
    "序", "货单号", "状态", "类型", "供应商", "品种数", "总数量", "含税金额", "不含税金额", "制单人", "完成日期"};
// Columns 9 to 11 of the catalogue carry no data and cannot be sorted.
constexpr int32_t kFirstUnsortedColumn = 9;
constexpr int32_t kLastUnsortedColumn = 11;
// A notice that is a sentence to read: what the clinic did with a deletion told unknown, a receipt not read.
constexpr int32_t kLateNoticeMs = 4000;
// The delete prompt's left margin in its box.
constexpr int32_t kDeleteLabelLeft = 6;

int32_t share(int32_t width, int32_t parts)
{
    return width * parts / kDesignWidth;
}

Text textOf(const ExuiControl& control, int32_t attribute)
{
    return control.GetAttribute(attribute).ToText();
}

void centre(ExuiControl& window, int32_t screenWidth, int32_t screenHeight)
{
    window.SetLeft((screenWidth - window.GetWidth()) / 2);
    window.SetTop((screenHeight - window.GetHeight() - 50) / 2);
}

} // namespace

InventoryPage::InventoryPage(PageHost& host)
    : Page(host, 6)
    , m_drugList(host,
                 "outpatient_6001",
                 "药品目录",
                 drugCatalogueGrid,
                 drugListLoadingPicture,
                 inventorySubNavBar,
                 [this] { emptyDrugList(); })
    , m_receiptList(host,
                    "outpatient_6008",
                    "入库单列表",
                    receiptListGrid,
                    receiptListLoadingPicture,
                    inventorySubNavBar,
                    [this] { InventoryGrids::ClearDataRows(receiptListGrid); })
    , m_receiptDetail(host, "outpatient_6009", RecordLookUp::Input::Kept)
{
    AddPart(drugForm);
    AddPart(stockIn);
    // The box asked about the deletion in doubt, not about a drug chosen since.
    m_deleting.OnResultUnknown([this] {
        if (m_deleteName == m_deletedName) {
            drugDeleteBox.SetVisual(false);
        }
        m_deleteLookout.ResultUnknown();
        refreshCatalogue();
    });
    m_deleting.OnRecheck([this] { refreshCatalogue(); });
    m_receiptDetail.OnNoAnswer([this] { receiptDetailNotRead(); });
}

InventoryPage::~InventoryPage() = default;

void InventoryPage::RegisterActions(ControlActionTable& actions)
{
    using K = ControlEventKind;
    drugForm.RegisterActions(actions);
    stockIn.RegisterActions(actions);
    actions.Add(K::ToolBarButtonSelected, inventorySubNavBar, this, &InventoryPage::onSubNavSelected);
    AddSearchHint(actions, drugSearchEdit, drugSearchHint);
    AddSearchHint(actions, receiptSearchEdit, receiptSearchHint);
    actions.Add(K::EditBoxKeyDown, drugSearchEdit, this, &InventoryPage::onDrugSearchKey);
    actions.Add(K::EditBoxKeyDown, receiptSearchEdit, this, &InventoryPage::onReceiptSearchKey);
    actions.Add(K::PageNavigBarClicked, drugPager, this, &InventoryPage::onDrugPager);
    actions.Add(K::PageNavigBarClicked, receiptPager, this, &InventoryPage::onReceiptPager);
    actions.Add(K::GridElementClicked, drugCatalogueGrid, this, &InventoryPage::onDrugElement);
    actions.Add(K::ButtonClicked, drugDeleteConfirm, this, &InventoryPage::onDeleteDrug);
    actions.Add(K::ButtonClicked, drugDeleteCancel, [this](const ControlEventArgs&) {
        drugDeleteBox.SetVisual(false);
        return 0;
    });
    actions.Add(K::GridItemDoubleClicked, receiptListGrid, this, &InventoryPage::onReceiptDoubleClicked);
    actions.Add(K::PictureBoxClicked, receiptDetailCloseButton, [this](const ControlEventArgs&) {
        m_receiptDetail.Done();
        inventoryCover.SetVisual(false);
        receiptDetailWindow.SetVisual(false);
        return 0;
    });
    actions.Add(K::ButtonClicked, stockInOpenButton, [this](const ControlEventArgs&) {
        stockIn.Open();
        return 0;
    });
    registerFixedQuery(actions, queryGranulesButton, "颗粒");
    registerFixedQuery(actions, queryPatentButton, "中成药");
    registerFixedQuery(actions, queryHomemadeButton, "自制药");
    registerFixedQuery(actions, queryPiecesButton, "中药饮片");
    registerFixedQuery(actions, queryAllButton, "");
    for (ButtonEx* button : {&newDrugButton, &newGoodsButton, &newMaterialButton}) {
        actions.Add(K::ButtonClicked, *button, this, &InventoryPage::onNewDrug);
    }
    actions.Add(K::ButtonClicked, newRecordButton, [this](const ControlEventArgs&) {
        newStockItemPanel.SetVisual(!newStockItemPanel.GetVisual());
        return 0;
    });
}

void InventoryPage::RegisterReplies(ReplyTable& replies)
{
    drugForm.RegisterReplies(replies);
    stockIn.RegisterReplies(replies);
    replies.Add("outpatient_6001", this, &InventoryPage::OnReply_outpatient_6001);
    replies.Add("outpatient_6005", this, &InventoryPage::OnReply_outpatient_6005);
    replies.Add("outpatient_6008", this, &InventoryPage::OnReply_outpatient_6008);
    replies.Add("outpatient_6009", this, &InventoryPage::OnReply_outpatient_6009);
}

// The drug kind travels only as the search text.
void InventoryPage::registerFixedQuery(ControlActionTable& actions, ButtonEx& button, const char* searched)
{
    actions.Add(ControlEventKind::ButtonClicked, button, [this, searched](const ControlEventArgs&) {
        const Text text(searched);
        drugSearchEdit.SetAttribute(EditBoxEx::kText, text);
        drugSearchEdit.SetFocus();
        SetInsertCursor_EditBoxEx(drugSearchEdit, 0);
        searchDrugs();
        if (text.IsEmpty()) {
            drugSearchHint.SetVisual(true);
        }
        return 0;
    });
}

void InventoryPage::Build()
{
    FillBar(inventorySubNavBar, fontYaHei16, kGrey, {{"仓库库存", kCell}, {"采购入库", kCell}});
    inventorySubPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    ApplyStyles({
        {&drugCatalogueGrid, kAsLaidOut, 1},
        {&receiptListGrid, kAsLaidOut, 1},
        {&stockIn.stockInSearchGrid, kAsLaidOut, 1},
        {&stockIn.stockInGrid, kAsLaidOut, 1},
    });
    for (ExuiControl* control : std::initializer_list<ExuiControl*>{&newStockItemPanel,
                                                                    &drugDeleteBox,
                                                                    &inventoryCover,
                                                                    &receiptDetailWindow,
                                                                    &drugForm.drugFormWindow,
                                                                    &stockIn.stockInWindow,
                                                                    &stockIn.stockInResultBox}) {
        control->SetVisual(false);
    }
    // The layout's sample figures are no clinic's: no reply gives the catalogue's cost and sale value, so those
    // two stay empty, and the count shows what the catalogue reply says.
    for (LabelEx* label : {&drugCountLabel, &drugCostLabel, &drugValueLabel}) {
        label->SetAttribute(LabelEx::kText, Text());
    }
    buildDrugGrid();
    buildReceiptListGrid();
    stockIn.BuildGrids();
    std::vector<PickColumn> detailColumns = InventoryGrids::ReceiptLineColumns();
    // As wide as the stock-in window's trace-code and delete columns together.
    detailColumns.push_back({"追溯码", 159, kCentre});
    InventoryGrids::BuildTextGrid(receiptDetailGrid, detailColumns);
    InventoryGrids::AddRowNote(receiptDetailGrid);
    for (PageNavigBarEx* pager : {&drugPager, &receiptPager}) {
        pager->SetAttribute(PageNavigBarEx::kPageCount, 1);
        pager->SetAttribute(PageNavigBarEx::kCurrentPage, 1);
    }
    placeLoadingPicture(drugListLoadingPicture, drugCatalogueGrid);
    placeLoadingPicture(receiptListLoadingPicture, receiptListGrid);
}

void InventoryPage::Layout(bool current)
{
    inventorySubNavBar.SetWidth(host().ScreenWidth());
    if (current) {
        FillInventoryPage();
    }
}

void InventoryPage::Enter()
{
    FillInventoryPage();
    const auto sub = static_cast<int32_t>(inventorySubPages.GetAttribute(TabPanelEx::kCurrentPage).ToInt());
    if (sub == 0 || sub == 1) {
        SelectBarItem(inventorySubNavBar, sub, BarMarking::Selection);
    }
    if (sub == 0) {
        loadDrugList();
    }
    if (sub == 1) {
        loadReceiptList();
    }
}

void InventoryPage::FillInventoryPage()
{
    const int32_t screenW = host().ScreenWidth();
    const int32_t screenH = host().ScreenHeight();
    inventorySubNavBar.SetWidth(screenW);
    // The pages under the sub-navigation bar end at the foot of the window's inside, each with its pager bar.
    inventorySubPages.SetHeight(host().PageHeight() - inventorySubPages.GetTop());
    inventorySubPages.SetWidth(screenW);
    drugOperationBar.SetWidth(screenW);
    receiptOperationBar.SetWidth(screenW);
    newRecordButton.SetLeft(drugOperationBar.GetWidth() - newRecordButton.GetWidth() - 15);
    stockInOpenButton.SetLeft(receiptOperationBar.GetWidth() - stockInOpenButton.GetWidth() - 15);
    for (AdvancedGridEx* list : {&drugCatalogueGrid, &receiptListGrid}) {
        list->SetWidth(inventorySubPages.GetWidth());
        list->SetHeight(inventorySubPages.GetHeight() - 100);
    }
    drugPagerBar.SetTop(drugCatalogueGrid.GetHeight() + 50);
    drugPagerBar.SetWidth(screenW);
    drugPager.SetLeft(screenW - drugPager.GetWidth() - 5);
    receiptPagerBar.SetTop(receiptListGrid.GetHeight() + 50);
    receiptPagerBar.SetWidth(screenW);
    receiptPager.SetLeft(screenW - receiptPager.GetWidth() - 5);
    newStockItemPanel.SetLeft(newRecordButton.GetLeft());
    stockIn.FitToScreen(screenH);
    for (ExuiControl* window :
         std::initializer_list<ExuiControl*>{&drugForm.drugFormWindow, &stockIn.stockInWindow, &receiptDetailWindow}) {
        centre(*window, screenW, screenH);
    }
    inventoryCover.SetRect(0, 0, screenW, screenH);
    // The lists keep their rows: only their columns follow the new width.
    sizeDrugGrid();
    sizeReceiptListGrid();
    placeLoadingPicture(drugListLoadingPicture, drugCatalogueGrid);
    placeLoadingPicture(receiptListLoadingPicture, receiptListGrid);
}

void InventoryPage::buildDrugGrid()
{
    AdvancedGridEx& grid = drugCatalogueGrid;
    grid.LockUpdate();
    grid.DeleteItem(-1, 0);
    grid.DeleteColumn(-1, 0);
    for (int32_t c = 0; c < 14; ++c) {
        grid.InsertColumn(-1, 1, kFirstColumnWidth);
        const int32_t elements = c == 0 || c == kHerbIdColumn ? 1 : c == kActionsColumn ? 3 : 2;
        ControlInsertElement(grid, c, -1, elements);
    }
    grid.InsertItem(-1, 1, 0, kRowHeight);
    const ByteBuffer sortMark = host().ListPicture(501);
    for (int32_t c = 0; c < 14; ++c) {
        WriteCell(grid, 0, c, Text(kDrugHeaders[c]), kHeaderColour);
        if (c >= 1 && c <= 8) {
            ControlSetElementData_Imsge(grid, kCellElement, 0, c, 1, ElementProperty::kAll, sortMark);
        }
    }
    sizeDrugGrid();
    grid.UnlockUpdate();
}

void InventoryPage::sizeDrugGrid()
{
    AdvancedGridEx& grid = drugCatalogueGrid;
    const int32_t width = grid.GetWidth();
    // The light skin: the blue and red captions of "编辑" and "删除" stay readable on it.
    const ByteBuffer& skin = host().ElementSkin(508);
    int32_t widths[14];
    for (int32_t c = 0; c < 14; ++c) {
        widths[c] = share(width, kDrugShares[c]);
    }
    // Below 1920 the shares cut the origin, kind and pack size ("甘肃陇西", "1000g/袋"): each keeps room for
    // its text beside its sort mark, and the drug name, whose share leaves it the most to spare, gives what they take.
    for (int32_t c = kOriginColumn; c <= kSpecificationColumn; ++c) {
        if (widths[c] < kShortTextMinWidth) {
            widths[kNameColumn] -= kShortTextMinWidth - widths[c];
            widths[c] = kShortTextMinWidth;
        }
    }
    for (int32_t c = 0; c < 14; ++c) {
        const int32_t w = widths[c];
        if (c >= 1 && c <= 5) {
            ControlSetElementAttribute_Text(grid, c, 0, 0, 0, w - 20, kRowHeight, fontYaHei16, kLeftMiddle);
            ControlSetElementAttribute_Imsge(grid, c, 1, w - 20, 12, 20, 16);
        } else if (c >= 6 && c <= 11) {
            ControlSetElementAttribute_Text(grid, c, 0, 0, 0, w, kRowHeight, fontYaHei16, kRightMiddle);
            ControlSetElementAttribute_Imsge(grid, c, 1, 0, 12, 20, 16);
        } else {
            ControlSetElementAttribute_Text(grid, c, 0, 0, 0, w, kRowHeight, fontYaHei16, kCentre);
        }
        if (c == kActionsColumn) {
            const int32_t b = (w - 50) / 2;
            ControlSetElementAttribute_Button(grid, c, 1, 20, 5, b, 30, skin, fontYaHei14);
            ControlSetElementAttribute_Button(grid, c, 2, b + 30, 5, b, 30, skin, fontYaHei14);
        }
        grid.SetColumnAttribute(c, w);
    }
}

void InventoryPage::buildReceiptListGrid()
{
    AdvancedGridEx& grid = receiptListGrid;
    grid.LockUpdate();
    grid.DeleteItem(-1, 0);
    grid.DeleteColumn(-1, 0);
    for (int32_t c = 0; c < 11; ++c) {
        grid.InsertColumn(-1, 1, kFirstColumnWidth);
        ControlInsertElement(grid, c, -1, c == 2 ? 2 : 1);
    }
    grid.InsertItem(-1, 1, 0, kRowHeight);
    for (int32_t c = 0; c < 11; ++c) {
        WriteCell(grid, 0, c, Text(kReceiptHeaders[c]), kHeaderColour);
    }
    // The header's status cell shows its caption alone: its button element stays unwritten, so no empty button
    // is drawn over "状态".
    sizeReceiptListGrid();
    grid.UnlockUpdate();
}

void InventoryPage::sizeReceiptListGrid()
{
    AdvancedGridEx& grid = receiptListGrid;
    const int32_t width = grid.GetWidth();
    for (int32_t c = 0; c < 11; ++c) {
        const int32_t w = share(width, kReceiptShares[c]);
        if (c == 0) {
            ControlSetElementAttribute_Text(grid, c, 0, 0, 0, w, kRowHeight, fontYaHei16, kCentre);
        } else if (c <= 4) {
            ControlSetElementAttribute_Text(grid, c, 0, 5, 0, w - 5, kRowHeight, fontYaHei16, kLeftMiddle);
        } else {
            ControlSetElementAttribute_Text(grid, c, 0, 0, 0, w - 5, kRowHeight, fontYaHei16, kRightMiddle);
        }
        if (c == 2) {
            ControlSetElementAttribute_Button(
                grid, c, 1, w / 6, 5, 2 * w / 3, 30, host().ElementSkin(508), fontYaHei14);
        }
        grid.SetColumnAttribute(c, w);
    }
}

void InventoryPage::placeLoadingPicture(PictureBoxEx& picture, const AdvancedGridEx& list)
{
    // Centred across the screen; its top edge at half the list's height (its own height is not subtracted).
    picture.SetAttribute(PictureBoxEx::kImage, host().LoadingPicture());
    picture.SetLeft(PageGeometry::LoadingPictureLeft(host().ScreenWidth(), picture.GetWidth()));
    picture.SetTop(PageGeometry::LoadingPictureTop(list.GetHeight()));
}

int32_t InventoryPage::onSubNavSelected(const ControlEventArgs& args)
{
    const int32_t item = args.values[0];
    SelectBarItem(inventorySubNavBar, item, BarMarking::Selection);
    if (item == 0) {
        inventorySubPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
        loadDrugList();
    } else if (item == 1) {
        inventorySubPages.SetAttribute(TabPanelEx::kCurrentPage, 1);
        loadReceiptList();
    }
    return 0;
}

void InventoryPage::loadDrugList()
{
    if (drugListPage == 0) {
        drugListPage = 1;
    }
    // The list on its way is the one asked for.
    if (m_drugList.Held()) {
        return;
    }
    askDrugPage(false, Text(), Text("ASC"));
}

void InventoryPage::loadReceiptList()
{
    if (receiptListPage == 0) {
        receiptListPage = 1;
    }
    if (m_receiptList.Held()) {
        return;
    }
    askReceiptPage(false);
}

void InventoryPage::searchDrugs()
{
    drugListPage = 1;
    askDrugPage(true, Text(), Text("ASC"));
}

void InventoryPage::searchReceipts()
{
    receiptListPage = 1;
    askReceiptPage(true);
}

void InventoryPage::reloadDrugList()
{
    if (!popUpOpen()) {
        drugSearchEdit.SetFocus();
        SetInsertCursor_EditBoxEx(drugSearchEdit, 0);
    }
    searchDrugs();
}

// Where a storing request left in doubt would show, refreshed where the list stands: the page, the sub-page, the
// search the person typed and the page of the list stay as they are, and the person stays where they went.
void InventoryPage::refreshCatalogue()
{
    askDrugPage(false, Text(), Text("ASC"));
}

void InventoryPage::refreshReceiptList()
{
    if (receiptListPage == 0) {
        receiptListPage = 1;
    }
    askReceiptPage(false);
}

// What the box holds and the page are taken now: a list asked again after a loss asks for the same.
void InventoryPage::askDrugPage(bool showPicture, const Text& sortName, const Text& order)
{
    const Text search = textOf(drugSearchEdit, EditBoxEx::kText);
    const int32_t page = drugListPage;
    m_drugSearchAsked = search;
    m_drugList.Ask(showPicture, listPick(search, page, sortName, order), [search, page, sortName, order] {
        Request_outpatient_6001(search, page, sortName, order);
    });
}

void InventoryPage::askReceiptPage(bool showPicture)
{
    const Text search = textOf(receiptSearchEdit, EditBoxEx::kText);
    const int32_t page = receiptListPage;
    m_receiptSearchAsked = search;
    m_receiptList.Ask(showPicture, listPick(search, page, Text(), Text("ASC")), [search, page] {
        Request_outpatient_6008(search, page, Text(), Text("ASC"));
    });
}

// A search, its page and its order are one pick of a list: the rows of any other are not shown under it.
Text InventoryPage::listPick(const Text& search, int32_t page, const Text& sortName, const Text& order)
{
    return search + Text("\n") + Text::FromInt(page) + Text("\n") + sortName + Text("\n") + order;
}

// The rows of another search or page go, with the count of drugs that spoke of them.
void InventoryPage::emptyDrugList()
{
    InventoryGrids::ClearDataRows(drugCatalogueGrid);
    drugCountLabel.SetAttribute(LabelEx::kText, Text());
}

void InventoryPage::focusSearchBox(EditBoxEx& searchBox)
{
    if (host().CurrentPage() == Index() && !popUpOpen()) {
        searchBox.SetFocus();
        SetInsertCursor_EditBoxEx(searchBox, 0);
    }
}

int32_t InventoryPage::onDrugSearchKey(const ControlEventArgs& args)
{
    if (args.values[2] == kVirtualEnter) {
        searchDrugs();
    }
    return 0;
}

int32_t InventoryPage::onReceiptSearchKey(const ControlEventArgs& args)
{
    if (args.values[2] == kVirtualEnter) {
        searchReceipts();
    }
    return 0;
}

int32_t InventoryPage::onDrugPager(const ControlEventArgs& /*args*/)
{
    // A page chosen while the list is on its way is not taken: the pager goes back to the page on its way.
    if (m_drugList.Held()) {
        drugPager.SetAttribute(PageNavigBarEx::kCurrentPage, drugListPage);
        return 0;
    }
    drugListPage = static_cast<int32_t>(drugPager.GetAttribute(PageNavigBarEx::kCurrentPage).ToInt());
    askDrugPage(true, Text(), Text("ASC"));
    return 0;
}

int32_t InventoryPage::onReceiptPager(const ControlEventArgs& /*args*/)
{
    if (m_receiptList.Held()) {
        receiptPager.SetAttribute(PageNavigBarEx::kCurrentPage, receiptListPage);
        return 0;
    }
    receiptListPage = static_cast<int32_t>(receiptPager.GetAttribute(PageNavigBarEx::kCurrentPage).ToInt());
    askReceiptPage(true);
    return 0;
}

Text InventoryPage::drugCell(int32_t row, int32_t column) const
{
    return InventoryGrids::CellText(drugCatalogueGrid, row, column);
}

int32_t InventoryPage::onDrugElement(const ControlEventArgs& args)
{
    if (args.values[0] != AdvancedGridEx::kElementClickCode) {
        return 0;
    }
    const int32_t row = args.values[1];
    const int32_t column = args.values[2];
    const int32_t element = args.values[3];
    if (row == 0) {
        if (column >= kFirstUnsortedColumn && column <= kLastUnsortedColumn) {
            Notification::PopUp(drugCatalogueGrid,
                                Text("库存排序提示"),
                                Text("当前列暂时无法排序！（该字段无数据）"),
                                Text("确定&&取消"),
                                1,
                                2000);
            return 0;
        }
        // A click while the list is on its way is not taken, nor does it turn the order.
        if (m_drugList.Held()) {
            return 0;
        }
        drugSortOrder = drugSortOrder == Text("ASC") ? Text("DESC") : Text("ASC");
        if (drugListPage == 0) {
            drugListPage = 1;
        }
        askDrugPage(true, drugCell(0, column), drugSortOrder);
        return 0;
    }
    if (row < 1 || row >= drugCatalogueGrid.GetItemCount() || column != kActionsColumn) {
        return 0;
    }
    if (element == 1) {
        drugForm.OpenForChange(drugCell(row, kHerbIdColumn), drugCell(row, kNameColumn));
    } else if (element == 2) {
        actionRow = row;
        m_deleteHerbid = drugCell(row, kHerbIdColumn);
        m_deleteName = drugCell(row, kNameColumn);
        m_deleting.Release();
        const Text prompt = Text("是否删除药品：") + m_deleteName;
        drugDeleteLabel.SetAttribute(LabelEx::kText, prompt);
        const int32_t width = drugCatalogueGrid.GetWidth();
        const int32_t a = share(width, 80);
        const int32_t b = share(width, 130);
        // The box grows to the left until the whole prompt stands before its two buttons.
        const ExuiRectF used = RexMeasureStringEx(prompt, fontYaHei14, 0, 0, 4000, 0, 0);
        const int32_t buttons = drugDeleteConfirm.GetWidth() + drugDeleteCancel.GetWidth();
        const int32_t promptW = static_cast<int32_t>(std::ceil(used.right - used.left)) + 8;
        const int32_t boxW = std::min(width, std::max(b + 2 * a, kDeleteLabelLeft + promptW + buttons + 17));
        drugDeleteLabel.SetWidth(boxW - kDeleteLabelLeft - buttons - 17);
        drugDeleteConfirm.SetLeft(boxW - 7 - drugDeleteCancel.GetWidth() - 6 - drugDeleteConfirm.GetWidth());
        drugDeleteCancel.SetLeft(boxW - 7 - drugDeleteCancel.GetWidth());
        drugDeleteBox.SetRect(width - boxW, row * kRowHeight + 1, boxW, kRowHeight);
        drugDeleteBox.SetVisual(true);
    }
    return 0;
}

int32_t InventoryPage::onDeleteDrug(const ControlEventArgs& /*args*/)
{
    if (m_deleting.Busy()) {
        return 0;
    }
    if (m_deleteHerbid.IsEmpty()) {
        drugDeleteBox.SetVisual(false);
        return 0;
    }
    if (!m_deleting.Begin("outpatient_6005", m_deleteHerbid)) {
        return 0;
    }
    m_deletedName = m_deleteName;
    m_deleteLookout.Deletion(m_deleteHerbid);
    m_deleteSearch = m_drugSearchListed;
    Request_outpatient_6005(m_deleteHerbid);
    return 0;
}

int32_t InventoryPage::onNewDrug(const ControlEventArgs& /*args*/)
{
    if (drugForm.drugFormWindow.GetVisual()) {
        drugForm.Close();
        return 0;
    }
    newStockItemPanel.SetVisual(false);
    if (drugForm.ReopenKeptAddition()) {
        return 0;
    }
    drugForm.InitNewDrugDialog();
    drugForm.externalSaleCombo.SetAttribute(ComboBoxEx::kChosenIndex, 1);
    // The cover first: a control shown is raised over its siblings.
    inventoryCover.SetVisual(true);
    drugForm.drugFormWindow.SetVisual(true);
    return 0;
}

int32_t InventoryPage::onReceiptDoubleClicked(const ControlEventArgs& args)
{
    const int32_t row = args.values[0];
    // The header row names no receipt.
    if (args.values[3] != AdvancedGridEx::kItemPickCode || row < 1 || row >= receiptListGrid.GetItemCount()) {
        return 0;
    }
    const Text id = InventoryGrids::CellText(receiptListGrid, row, 1);
    // Until this receipt comes the window shows none of the receipt shown before, and says it is on its way (it may
    // wait for the answer to a receipt opened before).
    clearReceiptDetail();
    InventoryGrids::ShowRowNote(receiptDetailGrid, Text("正在读取入库单详情..."));
    inventoryCover.SetVisual(true);
    receiptDetailWindow.SetVisual(true);
    if (!m_receiptDetail.Ask(id, [&] { Request_outpatient_6009(id); })) {
        receiptDetailNotRead();
    }
    return 0;
}

// The receipt asked for did not come (no answer within the bound, or the connection ended): the empty window steps
// aside and the list takes a double click again.
void InventoryPage::receiptDetailNotRead()
{
    inventoryCover.SetVisual(false);
    receiptDetailWindow.SetVisual(false);
    Notification::PopUp(receiptListGrid,
                        Text("入库单详情"),
                        Text("没有读到入库单 ") + m_receiptDetail.Record() + Text(" 的详情，请再双击一次。"),
                        Text(),
                        1,
                        kLateNoticeMs);
}

void InventoryPage::OnReply_outpatient_6001(const ServerReply& reply)
{
    if (!m_drugList.Answers(reply)) {
        return;
    }
    if (m_drugList.Fills(reply)) {
        fillDrugList(reply);
        focusSearchBox(drugSearchEdit);
    }
    m_drugList.Done(reply);
}

void InventoryPage::fillDrugList(const ServerReply& reply)
{
    const DrugList list = ParseDrugList(reply);
    drugCountLabel.SetAttribute(LabelEx::kText,
                                list.matching.IsEmpty() ? Text() : Text("共 ") + list.matching + Text(" 个品种"));
    drugPager.SetAttribute(PageNavigBarEx::kPageCount, list.pageCount);
    drugPager.SetAttribute(PageNavigBarEx::kCurrentPage, drugListPage);
    AdvancedGridEx& grid = drugCatalogueGrid;
    InventoryGrids::ReplaceDataRows(grid, list.drugs.size());
    for (size_t i = 0; i < list.drugs.size(); ++i) {
        const DrugItem& drug = list.drugs[i];
        const auto row = static_cast<int32_t>(i + 1);
        const Text cells[] = {Text::FromInt(row),
                              drug.name,
                              drug.origin,
                              drug.drugType,
                              drug.specifications,
                              drug.supplierId,
                              InventoryGrids::ShownPrice(drug.purchasePrice),
                              InventoryGrids::ShownPrice(drug.salePrice),
                              drug.stockQuantity};
        InventoryGrids::WriteRow(grid, row, cells);
        ControlSetElementData_Button(
            grid, kCellElement, row, kActionsColumn, 1, ElementProperty::kAll, 0, 0, Text("编辑"), kBlue);
        ControlSetElementData_Button(
            grid, kCellElement, row, kActionsColumn, 2, ElementProperty::kAll, 0, 0, Text("删除"), kRed);
        WriteCell(grid, row, kHerbIdColumn, drug.herbid);
    }
    if (list.ok) {
        catalogueListed(reply, list);
    }
}

// The page filled is the answer to the catalogue asked last: the search it was asked for.
void InventoryPage::catalogueListed(const ServerReply& reply, const DrugList& list)
{
    m_drugSearchListed = m_drugSearchAsked;
    std::vector<ListedRow> rows;
    rows.reserve(list.drugs.size());
    for (const DrugItem& drug : list.drugs) {
        rows.push_back(InventoryGrids::ListedDrug(drug));
    }
    const bool whole = !list.matching.IsEmpty() && list.matching.ToInt64() == static_cast<int64_t>(rows.size());
    drugForm.CatalogueShown(reply, rows, m_drugSearchListed, whole);
    if (!m_deleting.InDoubt()) {
        return;
    }
    const ListOutcome deleted = m_deleteLookout.Read(reply, rows, whole && m_drugSearchListed == m_deleteSearch);
    if (deleted == ListOutcome::Done) {
        m_deleteLookout.Forget();
    }
    if (deleted != ListOutcome::Unknown) {
        m_deleting.Found(deleted == ListOutcome::Done);
    }
}

void InventoryPage::OnReply_outpatient_6005(const ServerReply& reply)
{
    const bool deleted = ReplyState(reply) == Text("1");
    if (!m_deleting.End(reply, deleted)) {
        // A deletion told unknown: the box open now asks about what the person chose since, and stays.
        PressGuard::TellLate(reply, deleted);
        reloadDrugList();
        return;
    }
    if (!deleted) {
        return;
    }
    // The box is closed only while it still asks about the drug deleted.
    if (reply.Answers(m_deleteHerbid)) {
        drugDeleteBox.SetVisual(false);
        m_deleteHerbid = Text();
    }
    reloadDrugList();
}

void InventoryPage::OnReply_outpatient_6008(const ServerReply& reply)
{
    if (!m_receiptList.Answers(reply)) {
        return;
    }
    if (m_receiptList.Fills(reply)) {
        fillReceiptList(reply);
        focusSearchBox(receiptSearchEdit);
    }
    m_receiptList.Done(reply);
}

void InventoryPage::fillReceiptList(const ServerReply& reply)
{
    const ReceiptList list = ParseReceiptList(reply);
    receiptPager.SetAttribute(PageNavigBarEx::kPageCount, list.pageCount);
    receiptPager.SetAttribute(PageNavigBarEx::kCurrentPage, receiptListPage);
    AdvancedGridEx& grid = receiptListGrid;
    InventoryGrids::ReplaceDataRows(grid, list.rows.size());
    for (size_t i = 0; i < list.rows.size(); ++i) {
        const ReceiptListRow& receipt = list.rows[i];
        const auto row = static_cast<int32_t>(i + 1);
        const Text cells[] = {Text::FromInt(row),
                              receipt.purchaseReceiptId,
                              receipt.status,
                              receipt.type,
                              receipt.supplier,
                              receipt.itemCode,
                              receipt.inboundQuantity,
                              receipt.totalAmount,
                              receipt.totalAmount,
                              receipt.operatorId,
                              receipt.receiptDate};
        InventoryGrids::WriteRow(grid, row, cells);
    }
    if (list.ok) {
        std::vector<ListedRow> rows;
        rows.reserve(list.rows.size());
        for (const ReceiptListRow& receipt : list.rows) {
            rows.push_back(InventoryGrids::ListedReceipt(receipt));
        }
        const bool whole = !list.matching.IsEmpty() && list.matching.ToInt64() == static_cast<int64_t>(rows.size());
        stockIn.ReceiptsShown(reply, rows, m_receiptSearchAsked, whole);
    }
}

void InventoryPage::clearReceiptDetail()
{
    InventoryGrids::ClearDataRows(receiptDetailGrid);
    for (ComboBoxEx* box : {&detailSupplierCombo, &detailClerkCombo, &detailCheckerCombo}) {
        box->SetAttribute(ComboBoxEx::kText, Text());
    }
    detailRemarkEdit.SetAttribute(EditBoxEx::kText, Text());
    detailDeliveryNoteEdit.SetAttribute(EditBoxEx::kText, Text());
}

void InventoryPage::OnReply_outpatient_6009(const ServerReply& reply)
{
    // Only the reply for the receipt the window shows fills it: one overtaken by a later double click fills nothing.
    if (!m_receiptDetail.Answers(reply) || !receiptDetailWindow.GetVisual()) {
        return;
    }
    m_receiptDetail.Done();
    const ReceiptDetail detail = ParseReceiptDetail(reply);
    // A detail whose header or lines name another receipt is not this one's, whatever request it came for: the
    // window shows none of it. The request it answered is over, so nothing else will bring this receipt: the person
    // is told, as for a receipt not read, and opens it again.
    if (!ReceiptDetailIsOf(detail, m_receiptDetail.Record())) {
        receiptDetailNotRead();
        return;
    }
    AdvancedGridEx& grid = receiptDetailGrid;
    InventoryGrids::ClearDataRows(grid);
    if (!detail.ok || !detail.hasHeader) {
        return;
    }
    detailSupplierCombo.SetAttribute(ComboBoxEx::kText, detail.supplier);
    detailClerkCombo.SetAttribute(ComboBoxEx::kText, detail.operatorId);
    detailCheckerCombo.SetAttribute(ComboBoxEx::kText, detail.operatorId);
    detailRemarkEdit.SetAttribute(EditBoxEx::kText, detail.orderRemark);
    detailDeliveryNoteEdit.SetAttribute(EditBoxEx::kText, detail.deliveryNoteNumber);
    for (const ReceiptDetailLine& line : detail.lines) {
        const int32_t row = grid.InsertItem(-1, 1, 0, kRowHeight);
        const Text cells[] = {line.herbid,
                              line.name,
                              line.salePrice,
                              Text("克"),
                              line.inboundQty,
                              line.inboundUnitPrice,
                              line.inboundAmount,
                              line.stockQuantity,
                              Text(),
                              Text(),
                              Text()};
        InventoryGrids::WriteRow(grid, row, cells);
    }
}
