#include "inventory/InventoryPage.h"

#include "core/AppGlobals.h"
#include "shell/api/PageGeometry.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"

using namespace PageTemplates;

InventoryPage::InventoryPage(PageHost& host)
    : Page(host, 6)
{}

InventoryPage::~InventoryPage() = default;

void InventoryPage::RegisterActions(ControlActionTable& actions)
{
    actions.Add(ControlEventKind::RadioBoxChecked, markupPriceRadio, this, &InventoryPage::onMarkupPriceChecked);
    actions.Add(ControlEventKind::RadioBoxChecked, fixedPriceRadio, this, &InventoryPage::onFixedPriceChecked);
}

// With a markup on the purchase price the form computes the selling price; a fixed one is typed in.
int32_t InventoryPage::onMarkupPriceChecked(const ControlEventArgs& args)
{
    if (args.values[0] == 1) {
        pricingValueBox.SetDisabled(true);
    }
    return 0;
}

int32_t InventoryPage::onFixedPriceChecked(const ControlEventArgs& args)
{
    if (args.values[0] == 1) {
        pricingValueBox.SetDisabled(false);
    }
    return 0;
}

void InventoryPage::Build()
{
    FillBar(inventorySubNavBar, fontYaHei16, kGrey, {{"仓库库存", kCell}, {"采购入库", kCell}});
    inventorySubPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    ApplyStyles({
        {&drugCatalogueGrid, kAsLaidOut, 1},
        {&receiptListGrid, kAsLaidOut, 1},
        {&stockInSearchGrid, kAsLaidOut, 1},
        {&stockInGrid, kAsLaidOut, 1},
    });
    newStockItemPanel.SetVisual(false);
    placeLoadingPicture(drugListLoadingPicture, drugCatalogueGrid);
    placeLoadingPicture(receiptListLoadingPicture, receiptListGrid);
}

void InventoryPage::Layout(bool /*current*/)
{
    inventorySubNavBar.SetWidth(host().ScreenWidth());
}

void InventoryPage::placeLoadingPicture(PictureBoxEx& picture, const AdvancedGridEx& list)
{
    // Centred across the screen; its top edge at half the list's height (its own height is not subtracted).
    picture.SetAttribute(PictureBoxEx::kImage, host().LoadingPicture());
    picture.SetLeft(PageGeometry::LoadingPictureLeft(host().ScreenWidth(), picture.GetWidth()));
    picture.SetTop(PageGeometry::LoadingPictureTop(list.GetHeight()));
}
