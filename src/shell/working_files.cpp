#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "shell/WorkingFiles.h"
#include "shell/rg_ExuiQiDongChuangKou.h"

void rg_ExuiQiDongChuangKou::PrepareWorkingFiles()
{
    WorkingFiles::CreateFolders();
    WorkingFiles::WriteMissingDefaults();
    WorkingFiles::CreateFonts();
    elementSkin505 = WorkingFiles::ElementSkin(505);
    elementSkin508 = WorkingFiles::ElementSkin(508);
    elementSkin509 = WorkingFiles::ElementSkin(509);
    elementSkin510 = WorkingFiles::ElementSkin(510);
    reportConnectionString = WorkingFiles::ReportConnectionString(ProgramFolder::Path());
}

ByteBuffer rg_ExuiQiDongChuangKou::LoadingPicture() const
{
    return WorkingFiles::LoadingPicture();
}

std::vector<PageHost::DefaultTemplate> rg_ExuiQiDongChuangKou::ReportTemplateDefaults() const
{
    // The same list and resources a missing template is first written from.
    std::vector<DefaultTemplate> templates;
    for (const WorkingFiles::DefaultFile& entry : WorkingFiles::DefaultFiles()) {
        if (entry.file.Find(Text("data/templates/")) == 0) {
            templates.push_back({entry.file, WorkingFiles::ReadResource(entry.resource)});
        }
    }
    return templates;
}

ByteBuffer rg_ExuiQiDongChuangKou::ListPicture(int32_t number) const
{
    return number == 501 ? WorkingFiles::ReadResource(":/images/sort_mark.png") : ByteBuffer();
}
