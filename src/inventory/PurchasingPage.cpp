#include "inventory/PurchasingPage.h"

#include "common/exui/MessageBox.h"
#include "shell/api/PageHost.h"

PurchasingPage::PurchasingPage(PageHost& host)
    : Page(host, 7)
{}

PurchasingPage::~PurchasingPage() = default;

void PurchasingPage::RegisterActions(ControlActionTable& actions)
{
    actions.Add(ControlEventKind::ButtonClicked, goodsSearchButton, this, &PurchasingPage::onSearch);
}

void PurchasingPage::Layout(bool current)
{
    if (current) {
        LayoutPurchasingPage();
    }
}

void PurchasingPage::Enter()
{
    LayoutPurchasingPage();
}

void PurchasingPage::LayoutPurchasingPage()
{
    const int32_t screenW = host().ScreenWidth();
    const int32_t half = screenW / 2;
    purchasingTopBar.SetRect(0, 0, screenW, 60);
    goodsSearchEdit.SetRect(half / 2, 10, half, 40);
    goodsSearchButton.SetLeft(goodsSearchEdit.GetWidth() - goodsSearchButton.GetWidth());
    // The category box and the button lie over the box's ends: typing starts right of the one and stops
    // before the other.
    goodsSearchEdit.SetTextMargins(goodsCategoryCombo.GetLeft() + goodsCategoryCombo.GetWidth() + 4,
                                   goodsSearchEdit.GetWidth() - goodsSearchButton.GetLeft() + 4);
}

// The catalogue of goods is not served yet; the search says so and sends nothing.
int32_t PurchasingPage::onSearch(const ControlEventArgs& /*args*/)
{
    MessageBox::Show(Text("采购搜索"), Text("抱歉，没有搜索到商品！"), Text("确认"));
    return 0;
}
