#include "patients/PatientsPage.h"

#include "core/AppGlobals.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"

using namespace PageTemplates;

namespace {

constexpr int32_t kScrollBoxStyle = 19;
constexpr int32_t kEditBoxStyle = 10;

} // namespace

PatientsPage::PatientsPage(PageHost& host)
    : Page(host, 4)
{}

PatientsPage::~PatientsPage() = default;

void PatientsPage::Build()
{
    FillBar(patientsSubNavBar, fontYaHei16, kGrey, {{"患者档案", kCell}, {"会员管理", kCell}});
    FillBar(patientDetailNavBar, fontYaHei16, kGrey, {{"基本信息", kCell}, {"病历记录", kCell}, {"会员套餐", kCell}});
    patientsSubPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    patientDetailPages.SetAttribute(TabPanelEx::kCurrentPage, 0);
    ApplyStyles({
        {&recordViewGrid, 7, 17},
        {&recordViewItemGrid, 7, 17},
        {&recordViewHerbGrid, 7, 1},
        {&patientListGrid, kAsLaidOut, 1},
    });
    recordDetailScrollBox.SetAttribute(kScrollBoxStyle, 1);
    visitDateQueryBox.SetAttribute(kEditBoxStyle, 1);
    BuildCardList(patientListGrid,
                  {{{5, 80, &fontYaHei18, kLeftMiddle},
                    {85, 30, &fontYaHei16, kCentre},
                    {115, 50, &fontYaHei16, kCentre},
                    {165, 140, &fontYaHei14, kCentre}}});
}

void PatientsPage::Layout(bool /*current*/)
{
    patientsSubNavBar.SetWidth(host().ScreenWidth());
}
