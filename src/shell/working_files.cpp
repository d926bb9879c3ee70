/*
 * Sets up the main window's folders, default files, fonts and skins through WorkingFiles, and
 * serves built-in pictures and report templates as bytes.
 */
#include "common/platform/ProgramFolder.h"
#include "core/AppGlobals.h"
#include "shell/MainWindow.h"
#include "shell/WorkingFiles.h"

void MainWindow::PrepareWorkingFiles()
{
    // The folders are made before the default files are written.
    WorkingFiles::CreateFolders();
    WorkingFiles::WriteMissingDefaults();
    WorkingFiles::CreateFonts();
    elementSkin505 = WorkingFiles::ElementSkin(505);
    elementSkin508 = WorkingFiles::ElementSkin(508);
    elementSkin509 = WorkingFiles::ElementSkin(509);
    elementSkin510 = WorkingFiles::ElementSkin(510);
    reportConnectionString = WorkingFiles::ReportConnectionString(ProgramFolder::Path());
}

ByteBuffer MainWindow::LoadingPicture() const
{
    return WorkingFiles::LoadingPicture();
}

std::vector<PageHost::DefaultTemplate> MainWindow::ReportTemplateDefaults() const
{
    // The same list and resources a missing template is first written from.
    std::vector<DefaultTemplate> templates;
    for (const WorkingFiles::DefaultFile& entry : WorkingFiles::DefaultFiles()) {
        // Position 0 means the path starts with the prefix: "data/templates/a" is kept, while
        // "config/data/templates/a" matches at 7 and is left out.
        if (entry.file.Find(Text("data/templates/")) == 0) {
            templates.push_back({entry.file, WorkingFiles::ReadResource(entry.resource)});
        }
    }
    return templates;
}

ByteBuffer MainWindow::ListPicture(int32_t number) const
{
    switch (number) {
    case 501:
        return WorkingFiles::ReadResource(":/images/sort_mark.png");
    case 502:
        return WorkingFiles::ReadResource(":/images/delete.png");
    case 503:
        return WorkingFiles::ReadResource(":/images/history_arrow.png");
    // An unknown number yields an empty buffer, not an error, so callers have to accept a missing
    // picture.
    default:
        return ByteBuffer();
    }
}
