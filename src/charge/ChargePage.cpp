#include "charge/ChargePage.h"

#include "core/Requests.h"
#include "shell/api/PageTemplates.h"

using namespace PageTemplates;

namespace {

constexpr int32_t kScrollBoxStyle = 19;

} // namespace

ChargePage::ChargePage(PageHost& host)
    : Page(host, 2)
{}

ChargePage::~ChargePage() = default;

void ChargePage::Build()
{
    ApplyStyles({
        {&chargeQueueGrid, 1, 1},
        {&chargeDetailGrid, 1, kAsLaidOut},
        {&checkoutGrid, kAsLaidOut, 1},
    });
    checkoutScrollBox.SetAttribute(kScrollBoxStyle, 1);
    BuildCardList(chargeQueueGrid, QueueCards());
}

void ChargePage::Enter()
{
    Layout(true);
    Request_outpatient_2000();
}
