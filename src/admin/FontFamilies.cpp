/*
 * Turns the fonts Qt reports for one writing system into the program's own text list by way of
 * UTF-8, then copies across the names without an "@", keeping their order.
 */
#include "admin/FontFamilies.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace FontFamilies {

TextArray SimplifiedChinese()
{
    TextArray families;
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese)) {
        families.Add(Text::FromUtf8(family.toStdString()));
    }
    return WithoutVerticalFaces(families);
}

TextArray WithoutVerticalFaces(const TextArray& families)
{
    TextArray kept;
    for (const Text& family : families) {
        if (!family.Contains(Text("@"))) {
            kept.Add(family);
        }
    }
    return kept;
}

} // namespace FontFamilies
