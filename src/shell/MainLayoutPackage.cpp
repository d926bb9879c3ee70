/*
 * Builds the main window's layout from the JSON files in the resource folder: their "controls"
 * arrays are appended to one array, wrapped in a single root object and handed as text to
 * ExuiLayout::Parse. The resources have to be registered first, or the folder would list no files.
 * One unreadable or malformed file ends the load, so no partial layout is returned.
 */
#include "shell/MainLayoutPackage.h"

#include "common/Text.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Compiled into the static window library: registered by hand before the first read (outside any
// namespace, as the resource macro needs), with the pictures that the layout's picture boxes name.
static void registerMainLayout()
{
    Q_INIT_RESOURCE(main_layout);
    Q_INIT_RESOURCE(images);
}

namespace {

Text fromQ(const QString& s)
{
    // The size counts UTF-16 units, not characters, which is the length the string constructor
    // needs.
    return Text(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

} // namespace

std::optional<ExuiLayout> MainLayoutPackage::Load(Text* error)
{
    registerMainLayout();
    auto fail = [&](const Text& why) -> std::optional<ExuiLayout> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    const QDir folder(QString::fromLatin1(kFolder));
    // Names sort as text, so "10_" would come before "2_"; two-digit prefixes keep the creation
    // order.
    const QStringList files = folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    if (files.isEmpty()) {
        return fail(Text("主窗口的布局文件缺失"));
    }
    QJsonArray controls;
    for (const QString& name : files) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(Text("无法读取主窗口的布局文件“") + fromQ(name) + Text("”"));
        }
        QJsonParseError parseError{};
        const QJsonDocument block = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError || !block.isObject()) {
            return fail(Text("主窗口的布局文件“") + fromQ(name) + Text("”不是有效的 JSON：")
                        + fromQ(parseError.errorString()));
        }
        // A block whose "controls" is absent or not an array yields an empty array here and adds
        // nothing, without an error.
        for (const QJsonValue control : block.object().value(QStringLiteral("controls")).toArray()) {
            controls.append(control);
        }
    }
    QJsonObject root;
    root.insert(QStringLiteral("window"), QStringLiteral("main"));
    root.insert(QStringLiteral("controls"), controls);
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return ExuiLayout::Parse(std::string(json.constData(), static_cast<size_t>(json.size())), error);
}
