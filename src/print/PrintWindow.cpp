#include "print/PrintWindow.h"

#include "common/IniFile.h"
#include "common/exui/MessageBox.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "print/PrintSheets.h"
#include "print/PrintWindowForm.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <new>

namespace {

double currentDisplayScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1.0, screen->logicalDotsPerInch() / 96.0) : 1.0;
}

} // namespace

PrintWindow::PrintWindow() = default;

PrintWindow::~PrintWindow()
{
    // The form and its job go first: nothing of theirs runs against a report that is gone.
    delete m_form.data();
}

bool PrintWindow::IsOpen() const
{
    return !m_form.isNull();
}

PrintWindowForm* PrintWindow::Form() const
{
    return m_form.data();
}

void PrintWindow::Open()
{
    if (m_form) {
        return;
    }
    auto* form = new PrintWindowForm(*this, currentDisplayScale());
    m_form = form;
    form->viewer->SetSettingsFile(ProgramFolder::Path() + Text("config/print_settings.json"));
    if (m_printDialog) {
        form->viewer->SetPrintDialog(m_printDialog);
    }
    if (m_printTime.isValid()) {
        form->viewer->SetPrintTimeForTesting(m_printTime);
    }
    // The print data is loaded before the window is first shown, so that a box it opens (memory that ran out)
    // comes before the window and leaves it on top when it closes.
    LoadPrintData();
    form->show();
}

int32_t PrintWindow::LoadPrintData()
{
    const Text clinicName =
        IniFile::Read(ProgramFolder::Path() + Text("config/basic.ini"), "account", "机构名称", Text());
    printRecord = PrintRecord::FromPrintData(PrintData, clinicName);
    if (m_form) {
        m_form->viewer->SetShowToolbar(false);
        m_form->viewer->SetShowRuler(false);
        m_form->viewer->SetBorderStyle(1);
    }
    FillMedicalRecordReport();
    return 0;
}

void PrintWindow::loadTemplate(const char* relativePath)
{
    if (m_form) {
        m_form->viewer->Stop();
    }
    freeGrid = nullptr;
    report.LoadFromFile(ProgramFolder::Path() + Text(relativePath));
}

void PrintWindow::startPreview()
{
    if (m_form) {
        m_form->viewer->SetReport(&report);
        m_form->viewer->Start();
    }
}

bool PrintWindow::fillSheet(const char* relativePath, const std::function<ReportFreeGrid*()>& fill)
{
    try {
        loadTemplate(relativePath);
        freeGrid = fill();
        startPreview();
        return true;
    } catch (const std::bad_alloc&) {
        // The memory ran out on the way: the sheet stays empty, the window and the program go on.
        freeGrid = nullptr;
        report.Clear();
        if (m_form) {
            m_form->viewer->Stop();
        }
        MessageBox::Show("打印提示", "内存不足，无法显示这张单据，请关闭其他程序后再试", "确定");
        return false;
    }
}

bool PrintWindow::FillMedicalRecordReport()
{
    return fillSheet(PrintSheets::kRecordTemplate, [this]() -> ReportFreeGrid* {
        PrintSheets::FillMedicalRecord(report, printRecord);
        return nullptr;
    });
}

bool PrintWindow::FillPrescriptionReport()
{
    return fillSheet(PrintSheets::kPrescriptionTemplate,
                     [this] { return PrintSheets::FillPrescription(report, printRecord); });
}

bool PrintWindow::FillChargeSheetReport()
{
    return fillSheet(PrintSheets::kChargeTemplate,
                     [this] { return PrintSheets::FillChargeSheet(report, printRecord); });
}
