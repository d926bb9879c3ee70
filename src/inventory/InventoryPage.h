#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/ComboBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/FilterPanelEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PageNavigBarEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/RadioBoxEx.h"
#include "common/exui/TabPanelEx.h"
#include "common/exui/ToolBarEx.h"
#include "inventory/DrugFormPart.h"
#include "inventory/PagedListLoad.h"
#include "inventory/StockInPart.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"
#include "shell/api/PressGuard.h"
#include "shell/api/RecordLookUp.h"

#include <cstdint>

class ServerReply;

// Page 6: the drug catalogue with its drug form, the purchase receipts and the stock-in window.
class InventoryPage : public Page
{
public:
    explicit InventoryPage(PageHost& host);
    ~InventoryPage() override;

    void RegisterActions(ControlActionTable& actions) override;
    void RegisterReplies(ReplyTable& replies) override;
    void Build() override;
    void Layout(bool current) override;
    void Enter() override;

    // Places the page and its pop-up windows from the screen and sizes the two lists' columns to their width.
    void FillInventoryPage();

    void OnReply_outpatient_6001(const ServerReply& reply);
    void OnReply_outpatient_6005(const ServerReply& reply);
    void OnReply_outpatient_6008(const ServerReply& reply);
    void OnReply_outpatient_6009(const ServerReply& reply);

    // The drug catalogue's columns the handlers read.
    static constexpr int32_t kNameColumn = 1;
    static constexpr int32_t kActionsColumn = 12;
    static constexpr int32_t kHerbIdColumn = 13;

    Bound<ToolBarEx> inventorySubNavBar{this, "工具条EX_库存_总导航"};
    Bound<TabPanelEx> inventorySubPages{this, "选择夹EX_库存_总页面"};
    // The drug catalogue.
    Bound<GroupBoxEx> drugOperationBar{this, "分组框EX_库存_药品_操作栏"};
    Bound<EditBoxEx> drugSearchEdit{this, "编辑框EX_库存_药品_查询内容"};
    Bound<LabelEx> drugSearchHint{this, "标签EX_库存_提示药品搜索"};
    Bound<ButtonEx> queryAllButton{this, "按钮EX_库存_药品_定式查询_全部"};
    Bound<ButtonEx> queryPiecesButton{this, "按钮EX_库存_药品_定式查询_中药饮片"};
    Bound<ButtonEx> queryPatentButton{this, "按钮EX_库存_药品_定式查询_中成药"};
    Bound<ButtonEx> queryGranulesButton{this, "按钮EX_库存_药品_定式查询_颗粒"};
    Bound<ButtonEx> queryHomemadeButton{this, "按钮EX_库存_药品_定式查询_自制药"};
    Bound<ButtonEx> newRecordButton{this, "按钮EX_库存_药品_操作_建档"};
    Bound<GroupBoxEx> newStockItemPanel{this, "分组框EX_13"};
    Bound<ButtonEx> newDrugButton{this, "按钮EX_库存_药品_新建药品"};
    Bound<ButtonEx> newMaterialButton{this, "按钮EX_库存_药品_新建物资"};
    Bound<ButtonEx> newGoodsButton{this, "按钮EX_库存_药品_新建商品"};
    Bound<AdvancedGridEx> drugCatalogueGrid{this, "高级表格EX_库存_药品管理表"};
    Bound<PictureBoxEx> drugListLoadingPicture{this, "图片框EX_库存_药品_等待加载"};
    Bound<GroupBoxEx> drugDeleteBox{this, "信息框_库存_药品_删除药品"};
    Bound<LabelEx> drugDeleteLabel{this, "标签EX_库存_药品_提示删除信息"};
    Bound<ButtonEx> drugDeleteConfirm{this, "按钮EX_库存_药品_确认删除"};
    Bound<ButtonEx> drugDeleteCancel{this, "按钮EX_库存_药品_取消删除"};
    Bound<GroupBoxEx> drugPagerBar{this, "分组框EX_14"};
    Bound<PageNavigBarEx> drugPager{this, "分页导航条EX_库存_药品_表页码"};
    // The catalogue's summary under the list.
    Bound<LabelEx> drugCountLabel{this, "标签EX_库存_品种数量"};
    Bound<LabelEx> drugCostLabel{this, "标签EX_库存_总成本"};
    Bound<LabelEx> drugValueLabel{this, "标签EX_库存_总售价"};
    // The purchase receipts.
    Bound<GroupBoxEx> receiptOperationBar{this, "分组框EX_库存_入库_操作栏"};
    Bound<EditBoxEx> receiptSearchEdit{this, "编辑框EX_库存_入库_搜索内容"};
    Bound<LabelEx> receiptSearchHint{this, "标签EX_库存_提示入库搜索"};
    Bound<ButtonEx> stockInOpenButton{this, "按钮EX_库存_入库_操作_采购入库"};
    Bound<AdvancedGridEx> receiptListGrid{this, "高级表格EX_库存_入库记录表"};
    Bound<PictureBoxEx> receiptListLoadingPicture{this, "图片框EX_库存_入库记录_等待加载"};
    Bound<GroupBoxEx> receiptPagerBar{this, "分组框EX_10"};
    Bound<PageNavigBarEx> receiptPager{this, "分页导航条EX_库存_入库_表页码"};
    // The dimming behind the pop-up windows, and the receipt detail window.
    Bound<FilterPanelEx> inventoryCover{this, "滤镜EX_库存"};
    Bound<GroupBoxEx> receiptDetailWindow{this, "分组框EX_库存_入库单详情窗口"};
    Bound<PictureBoxEx> receiptDetailCloseButton{this, "图片框EX_库存_入库单详情_关闭窗口"};
    Bound<ComboBoxEx> detailSupplierCombo{this, "组合框EX_库存_入库详情_供应商"};
    Bound<ComboBoxEx> detailClerkCombo{this, "组合框EX_库存_入库详情_入库人"};
    Bound<ComboBoxEx> detailCheckerCombo{this, "组合框EX_库存_入库详情_验收人"};
    Bound<EditBoxEx> detailRemarkEdit{this, "编辑框Ex_库存_入库详情_备注"};
    Bound<EditBoxEx> detailDeliveryNoteEdit{this, "编辑框Ex_库存_入库详情_随货单号"};
    Bound<AdvancedGridEx> receiptDetailGrid{this, "高级表格EX_库存_入库单数据表"};

    DrugFormPart drugForm{
        host(), inventoryCover, inventorySubNavBar, [this] { reloadDrugList(); }, [this] { refreshCatalogue(); }};
    StockInPart stockIn{
        host(), inventoryCover, inventorySubNavBar, [this] { loadReceiptList(); }, [this] { refreshReceiptList(); }};
    // Names the page's tests and neighbours have long used for controls that now live in its parts.
    RadioBoxEx& fixedPriceRadio = drugForm.fixedPriceRadio;
    RadioBoxEx& markupPriceRadio = drugForm.markupPriceRadio;
    EditBoxEx& pricingValueBox = drugForm.pricingValueBox;
    AdvancedGridEx& stockInGrid = stockIn.stockInGrid;
    AdvancedGridEx& stockInSearchGrid = stockIn.stockInSearchGrid;

    // The 1-based page last asked for of each list; 0 until the list is first shown.
    int32_t drugListPage = 0;
    int32_t receiptListPage = 0;
    // The catalogue's sort order, "ASC" or "DESC"; empty until a header is first clicked.
    Text drugSortOrder;
    // The catalogue row whose delete box is open.
    int32_t actionRow = 0;

private:
    int32_t onSubNavSelected(const ControlEventArgs& args);
    int32_t onDrugSearchKey(const ControlEventArgs& args);
    int32_t onReceiptSearchKey(const ControlEventArgs& args);
    int32_t onDrugPager(const ControlEventArgs& args);
    int32_t onReceiptPager(const ControlEventArgs& args);
    int32_t onDrugElement(const ControlEventArgs& args);
    int32_t onDeleteDrug(const ControlEventArgs& args);
    int32_t onReceiptDoubleClicked(const ControlEventArgs& args);
    int32_t onNewDrug(const ControlEventArgs& args);
    void registerFixedQuery(ControlActionTable& actions, ButtonEx& button, const char* searched);
    void buildDrugGrid();
    void buildReceiptListGrid();
    void sizeDrugGrid();
    void sizeReceiptListGrid();
    void placeLoadingPicture(PictureBoxEx& picture, const AdvancedGridEx& list);
    // The sub-page loads of the navigation: the page last shown, first page on the first showing.
    void loadDrugList();
    void loadReceiptList();
    // A new search from page 1, as Enter in the search box starts it.
    void searchDrugs();
    void searchReceipts();
    void reloadDrugList();
    // Where a storing request left in doubt would show, asked for again as the list stands.
    void refreshCatalogue();
    void refreshReceiptList();
    // Asks for the page `drugListPage` (`receiptListPage`) of what the search box holds, the list held meanwhile.
    void askDrugPage(bool showPicture, const Text& sortName, const Text& order);
    void askReceiptPage(bool showPicture);
    static Text listPick(const Text& search, int32_t page, const Text& sortName, const Text& order);
    void emptyDrugList();
    void fillDrugList(const ServerReply& reply);
    // What the catalogue now shows of a save or a deletion told unknown.
    void catalogueListed(const ServerReply& reply, const DrugList& list);
    void fillReceiptList(const ServerReply& reply);
    void clearReceiptDetail();
    void receiptDetailNotRead();
    // A list filled by its answer gives the keyboard back to its search box.
    void focusSearchBox(EditBoxEx& searchBox);
    Text drugCell(int32_t row, int32_t column) const;
    // A pop-up window of the page is open (the drug form, the stock-in window, a receipt): a list refreshed behind
    // it leaves the keyboard where the person types.
    bool popUpOpen() const { return inventoryCover.GetVisual(); }

    PagedListLoad m_drugList;
    PagedListLoad m_receiptList;
    // A drug deleted is not deleted again by another press before the clinic's reply.
    PressGuard m_deleting{host(), {&drugDeleteConfirm}};
    // The drug the delete box asks about, named when it opened: a list refreshed meanwhile moves the rows.
    Text m_deleteHerbid;
    Text m_deleteName;
    Text m_deletedName;
    // What the catalogue shows of a deletion told unknown, and the searches the lists were last asked for and the
    // catalogue shown for (where the deletion was pressed).
    ListLookout m_deleteLookout;
    Text m_deleteSearch;
    Text m_drugSearchAsked;
    Text m_drugSearchListed;
    Text m_receiptSearchAsked;
    // The receipt the detail window shows: only the reply to its look-up fills it, and one that does not come is
    // told, and the receipt can be opened again.
    RecordLookUp m_receiptDetail;
};
