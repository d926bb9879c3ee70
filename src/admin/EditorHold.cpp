/*
 * Swaps a save button's caption and holds its form while an entry is on its way, then gives both
 * back.
 */
#include "admin/EditorHold.h"

#include "common/exui/ButtonEx.h"

EditorHold::EditorHold(ButtonEx& save, std::initializer_list<ExuiControl*> inputs)
    : m_save(save)
    , m_form(inputs)
{}

void EditorHold::Hold()
{
    // A second hold would otherwise keep the saving caption as the mode.
    if (m_form.Held()) {
        return;
    }
    m_mode = m_save.GetAttribute(ButtonEx::kCaption).ToText();
    m_save.SetAttribute(ButtonEx::kCaption, Text("正在保存…"));
    m_form.Hold();
}

void EditorHold::LetGo()
{
    if (!m_form.Held()) {
        return;
    }
    m_save.SetAttribute(ButtonEx::kCaption, m_mode);
    m_form.LetGo();
}
