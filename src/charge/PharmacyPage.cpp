#include "charge/PharmacyPage.h"

#include "core/Requests.h"
#include "shell/api/PageTemplates.h"

using namespace PageTemplates;

PharmacyPage::PharmacyPage(PageHost& host)
    : Page(host, 3)
{}

PharmacyPage::~PharmacyPage() = default;

void PharmacyPage::Build()
{
    ApplyStyles({
        {&pharmacyQueueGrid, 1, 1},
        {&pharmacyDetailGrid, 1, 17},
    });
    BuildCardList(pharmacyQueueGrid, QueueCards());
}

void PharmacyPage::Enter()
{
    Layout(true);
    Request_outpatient_3000();
}
