#include "charge/PharmacyPage.h"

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
