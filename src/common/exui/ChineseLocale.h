#pragma once

class QCoreApplication;

// The program speaks Chinese: numbers, dates and the calendar's month and day names follow the Chinese
// locale, and Qt's own dialogs (print, page set-up, file, message buttons) load Qt's Chinese translations.
// Returns false when the translations are not installed (Debian's qt6-translations-l10n); the locale is
// set either way.
bool UseChineseLocale(QCoreApplication& application);
