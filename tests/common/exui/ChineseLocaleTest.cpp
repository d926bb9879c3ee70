#include "common/exui/ChineseLocale.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include <gtest/gtest.h>

// The program speaks Chinese, Qt's own dialogs and the calendar included.
TEST(ChineseLocale, QtsOwnTextsAndTheCalendarSpeakChinese)
{
    const QLocale before;
    QCoreApplication* app = QCoreApplication::instance();
    ASSERT_NE(app, nullptr);
    ASSERT_TRUE(UseChineseLocale(*app)) << "Qt's translations (qt6-translations-l10n) are not installed";
    EXPECT_EQ(QLocale().monthName(12), QStringLiteral("十二月"));
    EXPECT_EQ(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
    // The print dialog's and the button box's own words.
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("打印"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // The other tests run as before.
    for (QTranslator* translator : app->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QLocale::setDefault(before);
}
