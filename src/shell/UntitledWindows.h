#pragma once

class QWidget;

// Every window the program opens without a title of its own (the print window, a message box given none)
// carries the main window's title, so the task bar names the program rather than the executable.
void GiveUntitledWindowsTheTitleOf(QWidget* mainWindow);
