#pragma once

class QCoreApplication;
class MainWindow;

// Hands every page to `window`, in page order.
void InstallPages(MainWindow& window);
// Makes every main window created from now on (the program's, and a copy of it) get its pages.
void UsePagesInEveryWindow();
// Prepares the application as the program runs: in the Chinese locale with Qt's own texts (dialogs, the calendar)
// in Chinese, and every main window with its pages. The program and the screen tests start through it.
void PrepareApplication(QCoreApplication& application);
