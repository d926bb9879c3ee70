#pragma once

#include "common/TextArray.h"
#include "common/exui/ControlType.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// One control of a layout package.
struct ExuiLayoutEntry
{
    ControlType type = ControlType::GroupBoxEx;
    Text name;
    Text parent;      // empty for the window box
    int32_t page = 0; // the parent's page (tab panels)
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    Text text;
    TextArray items;
    Text fontFace;
    int32_t fontSize = 0;
    std::optional<uint32_t> color;
    std::optional<uint32_t> background;
    bool visible = true;
    bool disabled = false;
    std::map<std::string, Text> options; // the kind's own settings

    Text Option(const std::string& key) const;
    int64_t OptionInt(const std::string& key, int64_t fallback) const;
};

// A layout package: one window's controls in creation order, the window box first, each parent before its
// children. Our own JSON format:
//   {"window": "<name>", "controls": [ {"kind": "LabelEx", "name": "标签EX_1", "parent": "窗口EX_1",
//     "page": 0, "rect": [left, top, width, height], "text": "…", "items": ["…"], "font": ["微软雅黑", 14],
//     "color": "#AARRGGBB", "background": "#AARRGGBB", "visible": true, "disabled": false,
//     "options": {"multiline": "1"}}, … ]}
class ExuiLayout
{
public:
    // Parses the JSON text; on failure gives nothing and the reason in `error`.
    static std::optional<ExuiLayout> Parse(const std::string& json, Text* error);
    // Reads a layout from a Qt resource (":/layouts/main.json") or a file path.
    static std::optional<ExuiLayout> Load(const Text& path, Text* error);

    const Text& WindowName() const { return m_window; }
    const std::vector<ExuiLayoutEntry>& Entries() const { return m_entries; }
    const ExuiLayoutEntry* Find(const Text& name) const;

private:
    Text m_window;
    std::vector<ExuiLayoutEntry> m_entries;
};
