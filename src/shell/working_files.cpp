#include "common/exui/EditBoxEx.h"
#include "common/exui/ExuiOperations.h"
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "shell/WorkingFiles.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

namespace {

// The in-grid input boxes of the consultation form: the kit's style flag for a box laid over a cell.
constexpr int32_t kEditBoxStyle = 10;
constexpr int32_t kInCellInputStyle = 0x20000;

} // namespace

void rg_ExuiQiDongChuangKou::PrepareWorkingFiles()
{
    WorkingFiles::CreateFolders();
    WorkingFiles::WriteMissingDefaults();

    recordModuleInputBox.SetAttribute(kEditBoxStyle, kInCellInputStyle);
    prescriptionInputBox.SetAttribute(kEditBoxStyle, kInCellInputStyle);
    for (ExuiControl* control : {static_cast<ExuiControl*>(&recordFormatPanel),
                                 static_cast<ExuiControl*>(&patientEditPanel),
                                 static_cast<ExuiControl*>(&patientSearchGrid)}) {
        ControlSetRect(*control, 0, 0, 0, 0);
        ControlSetVisual(*control, 0);
    }

    WorkingFiles::CreateFonts();
    elementSkin505 = WorkingFiles::ElementSkin(505);
    elementSkin508 = WorkingFiles::ElementSkin(508);
    elementSkin509 = WorkingFiles::ElementSkin(509);
    elementSkin510 = WorkingFiles::ElementSkin(510);
    reportConnectionString = WorkingFiles::ReportConnectionString(ProgramFolder::Path());
}
