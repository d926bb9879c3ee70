#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "outpatient/CountBoxGuard.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

#include <functional>

struct ConsultationState;

// The fee items of the consultation form: a header row, one row per item and an entry row at the end; the
// item total and, with the prescription's price, the visit total.
class FeeItemPart : public ControlSet
{
public:
    // `patientReady` tells whether the form's patient fields allow items to be added (it shows its own message).
    FeeItemPart(ConsultationState& state,
                EditBoxEx& chargeBox,
                ScrollLayoutBoxEx& form,
                std::function<bool()> patientReady);

    void RegisterActions(ControlActionTable& actions);

    void ResetItemGrid();
    // Rebuilds the item rows from the loaded record's lines; each charged line is rounded to cents.
    void FillItemGridFromRecord();
    // Sums the charged rows as they stand and shows the visit total; gives the item total with two decimals.
    Text SumItemGrid();
    // Appends the empty row where the next item is typed, numbered `number`.
    void AppendEntryRow(int32_t number) { appendEntryRow(number); }
    // Opens the entry box on the name of the grid's last row, the empty one, with the keyboard there, in view.
    void OpenEntryRow();
    // Closes the entry box and its pick list; a word typed there and never picked goes with them.
    void CloseEntry();

    static constexpr int32_t kRowHeight = 45;
    static constexpr int32_t kAreaExtra = 50;

    Bound<AdvancedGridEx> itemGrid{this, "高级表格EX_门诊_诊疗项目表"};
    Bound<EditBoxEx> itemEntryEdit{this, "编辑框EX_门诊_输入_诊疗项目"};
    Bound<AdvancedGridEx> itemPickerGrid{this, "高级表格EX_门诊_搜索诊疗项目表"};
    Bound<PictureBoxEx> itemPickerCloseButton{this, "图片框EX_门诊_关闭_搜索诊疗项目表"};
    Bound<GroupBoxEx> itemArea{this, "分组框EX_门诊页面_中间_诊疗项目区域"};
    Bound<GroupBoxEx> itemTitleBar{this, "分组框EX_诊疗项目标题"};
    Bound<PictureBoxEx> itemMorePicture{this, "图片框EX_设置_诊疗项目_更多"};

private:
    void appendEntryRow(int32_t number);
    void openEntryBox(int32_t row, int32_t column, const Text& text);
    void bringEntryIntoView();
    void fitHeights();
    int32_t onGridElement(const ControlEventArgs& args);
    int32_t onItemEntryChanged(const ControlEventArgs& args);

    ConsultationState& m_state;
    EditBoxEx& m_chargeBox;
    ScrollLayoutBoxEx& m_form;
    std::function<bool()> m_patientReady;
    // The quantity typed into the entry box is a count: checked key by key, since the form is saved whenever the
    // doctor moves on and a figure refused only at a save would already have been sent.
    CountBoxGuard m_quantityGuard{itemEntryEdit, "数量", itemTitleBar};
};
