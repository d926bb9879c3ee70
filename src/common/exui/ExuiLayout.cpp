/*
 * Reads a window layout from JSON into a flat list of entries and answers lookups by name. Load
 * fetches the bytes and hands them to Parse, which stops at the first bad control and gives no
 * partial layout. Because Parse refuses duplicate names and parents that do not come earlier,
 * Entries can be walked once, front to back, with each parent met before its children. Options are
 * kept as text whatever their JSON type and read back through Option and OptionInt.
 */
#include "common/exui/ExuiLayout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <set>

namespace {

Text fromQ(const QString& s)
{
    return Text(std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())));
}

// An absent or null colour is valid and gives nothing. The flag goes false when a value is present
// but is not 6 or 8 hex digits after an optional '#'; a JSON number fails too, since toString
// gives an empty string for it.
std::optional<uint32_t> parseColor(const QJsonValue& value, bool* ok)
{
    *ok = true;
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    QString text = value.toString();
    if (text.startsWith(QLatin1Char('#'))) {
        text.remove(0, 1);
    }
    bool parsed = false;
    const uint32_t argb = text.toUInt(&parsed, 16);
    if (!parsed || (text.size() != 8 && text.size() != 6)) {
        *ok = false;
        return std::nullopt;
    }
    // Six digits carry no alpha, so full opacity is added: #336699 becomes 0xFF336699, while
    // #80336699 is used as it stands.
    return text.size() == 6 ? (0xFF000000u | argb) : argb;
}

} // namespace

// A missing key and a key with empty text give the same empty answer.
Text ExuiLayoutEntry::Option(const std::string& key) const
{
    const auto found = options.find(key);
    return found == options.end() ? Text() : found->second;
}

int64_t ExuiLayoutEntry::OptionInt(const std::string& key, int64_t fallback) const
{
    const auto found = options.find(key);
    if (found == options.end()) {
        return fallback;
    }
    bool ok = false;
    const QString digits = QString::fromStdString(found->second.ToUtf8());
    // Base 0 takes the base from the prefix: "10" is 10, "0x10" is 16 and "010" is 8. Text that is
    // not a whole number, such as "1.5", gives the fallback.
    const qlonglong value = digits.toLongLong(&ok, 0);
    return ok ? value : fallback;
}

std::optional<ExuiLayout> ExuiLayout::Parse(const std::string& json, Text* error)
{
    // The caller may pass a null error; the reason is then dropped and the result is still empty.
    auto fail = [&](const Text& why) -> std::optional<ExuiLayout> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    QJsonParseError parseError{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return fail(Text("布局文件不是有效的 JSON：") + fromQ(parseError.errorString()));
    }
    const QJsonObject root = document.object();
    ExuiLayout layout;
    layout.m_window = fromQ(root.value(QStringLiteral("window")).toString());
    const QJsonArray controls = root.value(QStringLiteral("controls")).toArray();
    std::set<std::u16string> names;
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QJsonObject item = controls.at(i).toObject();
        ExuiLayoutEntry entry;
        entry.name = fromQ(item.value(QStringLiteral("name")).toString());
        const Text label = entry.name.IsEmpty() ? Text("#") + Text::FromInt(static_cast<int32_t>(i)) : entry.name;
        if (entry.name.IsEmpty()) {
            return fail(Text("布局中第 ") + Text::FromInt(static_cast<int32_t>(i)) + Text(" 个控件没有名称"));
        }
        const Text kind = fromQ(item.value(QStringLiteral("kind")).toString());
        const auto type = ControlTypeFromName(kind);
        if (!type) {
            return fail(Text("布局中的控件“") + label + Text("”的类型“") + kind + Text("”未知"));
        }
        entry.type = *type;
        if (!names.insert(entry.name.Units()).second) {
            return fail(Text("布局中的控件名称“") + label + Text("”重复"));
        }
        entry.parent = fromQ(item.value(QStringLiteral("parent")).toString());
        // The first control must be the window box, and each later one must name a parent already
        // seen, which rules out cycles and a second root. This control's own name is in the set by
        // now, so the comparison with entry.name is what refuses a control that names itself as
        // parent.
        if (i == 0) {
            if (entry.type != ControlType::WindowBoxEx || !entry.parent.IsEmpty()) {
                return fail(Text("布局的第一个控件必须是没有父控件的 WindowBoxEx"));
            }
        } else if (entry.parent.IsEmpty() || names.count(entry.parent.Units()) == 0 || entry.parent == entry.name) {
            return fail(Text("布局中的控件“") + label + Text("”的父控件“") + entry.parent + Text("”不在它之前"));
        }
        entry.page = item.value(QStringLiteral("page")).toInt(0);
        const QJsonArray rect = item.value(QStringLiteral("rect")).toArray();
        if (rect.size() != 4) {
            return fail(Text("布局中的控件“") + label + Text("”缺少矩形 [左, 上, 宽, 高]"));
        }
        // Only the count of four is checked; an element that is not a whole number reads as 0.
        entry.left = rect.at(0).toInt();
        entry.top = rect.at(1).toInt();
        entry.width = rect.at(2).toInt();
        entry.height = rect.at(3).toInt();
        entry.text = fromQ(item.value(QStringLiteral("text")).toString());
        for (const QJsonValue value : item.value(QStringLiteral("items")).toArray()) {
            entry.items.push_back(fromQ(value.toString()));
        }
        const QJsonArray font = item.value(QStringLiteral("font")).toArray();
        // A font that is missing or has another length does not fail the layout: the face stays
        // empty and the size 0.
        if (font.size() == 2) {
            entry.fontFace = fromQ(font.at(0).toString());
            entry.fontSize = font.at(1).toInt();
        }
        // Two flags, because parseColor sets its flag to true at the start: with a shared one, a
        // good background would hide a bad text colour.
        bool colorOk = true;
        bool backgroundOk = true;
        entry.color = parseColor(item.value(QStringLiteral("color")), &colorOk);
        entry.background = parseColor(item.value(QStringLiteral("background")), &backgroundOk);
        if (!colorOk || !backgroundOk) {
            return fail(Text("布局中的控件“") + label + Text("”的颜色不是 #AARRGGBB"));
        }
        entry.visible = item.value(QStringLiteral("visible")).toBool(true);
        entry.disabled = item.value(QStringLiteral("disabled")).toBool(false);
        const QJsonObject options = item.value(QStringLiteral("options")).toObject();
        for (auto it = options.begin(); it != options.end(); ++it) {
            const QJsonValue value = it.value();
            // Booleans become "1" or "0" and numbers get up to 15 significant digits, so OptionInt
            // reads true as 1 and 24 as 24.
            const QString text = value.isString() ? value.toString()
                                 : value.isBool() ? QString::number(value.toBool() ? 1 : 0)
                                                  : QString::number(value.toDouble(), 'g', 15);
            entry.options[it.key().toStdString()] = fromQ(text);
        }
        layout.m_entries.push_back(std::move(entry));
    }
    // Also reached when "controls" is missing or not an array, since that reads as an empty list.
    if (layout.m_entries.empty()) {
        return fail(Text("布局中没有控件"));
    }
    return layout;
}

std::optional<ExuiLayout> ExuiLayout::Load(const Text& path, Text* error)
{
    QFile file(QString::fromStdString(path.ToUtf8()));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = Text("无法读取布局文件“") + path + Text("”");
        }
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    return Parse(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

// Searches from the front; names are unique, so the first match is the only one. The pointer leads
// into this layout's own list, so it must not be used after the layout is destroyed or assigned
// over. Null when no control has the name.
const ExuiLayoutEntry* ExuiLayout::Find(const Text& name) const
{
    for (const ExuiLayoutEntry& entry : m_entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}
