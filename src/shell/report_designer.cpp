/*
 * Opens the report designer with the given field pairs; its window is built once and reused.
 */
#include "designer/ReportDesignerWindow.h"
#include "shell/MainWindow.h"

void MainWindow::OpenReportDesigner(std::vector<std::pair<Text, Text>> fields)
{
    if (!reportDesigner) {
        reportDesigner = std::make_unique<ReportDesignerWindow>();
    }
    reportDesigner->Open(std::move(fields));
}
