// The one place that names every page: the window knows them only as pages.
#include "app/pages.h"

#include "admin/ManagementPage.h"
#include "charge/ChargePage.h"
#include "charge/PharmacyPage.h"
#include "common/exui/ChineseLocale.h"
#include "home/HomePage.h"
#include "inventory/InventoryPage.h"
#include "inventory/PurchasingPage.h"
#include "outpatient/OutpatientPage.h"
#include "patients/PatientsPage.h"
#include "shell/MainWindow.h"
#include "shell/TaskbarThickness.h"
#include "templates/HerbTemplateLibraryWindow.h"

#include <memory>

void InstallPages(MainWindow& window)
{
    // In page order: the window's stream writes the pages' values in this order.
    window.AddPage(std::make_unique<HomePage>(window));
    window.AddPage(std::make_unique<OutpatientPage>(window));
    window.AddPage(std::make_unique<ChargePage>(window));
    window.AddPage(std::make_unique<PharmacyPage>(window));
    window.AddPage(std::make_unique<PatientsPage>(window));
    window.AddPage(std::make_unique<InventoryPage>(window));
    window.AddPage(std::make_unique<PurchasingPage>(window));
    window.AddPage(std::make_unique<ManagementPage>(window));
    window.SetTemplateLibrary(std::make_unique<HerbTemplateLibraryWindow>(&GetLayoutTaskbarThickness));
}

void UsePagesInEveryWindow()
{
    MainWindow::SetPageInstaller(&InstallPages);
}

void PrepareApplication(QCoreApplication& application)
{
    UseChineseLocale(application);
    UsePagesInEveryWindow();
}
