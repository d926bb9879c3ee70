/*
 * Opens the print window, built on first use and then kept.
 */
#include "print/PrintWindow.h"
#include "shell/MainWindow.h"

void MainWindow::OpenPrintWindow()
{
    if (!printWindow) {
        printWindow = std::make_unique<PrintWindow>();
    }
    printWindow->Open();
}
