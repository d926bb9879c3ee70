#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/ButtonEx.h"
#include "common/exui/CheckBoxEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/LabelEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "outpatient/CountBoxGuard.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/Page.h"

#include <array>

struct ConsultationState;

// The herbal prescription of the consultation form: herb tiles five to a row with a placeholder tile where the
// next herb is typed, the prescription's price for all doses, the decoction picker and the herb draft.
class PrescriptionPart : public ControlSet
{
public:
    PrescriptionPart(ConsultationState& state, EditBoxEx& chargeBox, ScrollLayoutBoxEx& form, const ByteBuffer& skin);

    void RegisterActions(ControlActionTable& actions);

    void ResetPrescriptionGrid();
    void ResetHerbPickerGrid();
    // Rebuilds every tile from the herb lines, prices the prescription and selects the placeholder tile.
    void AddHerbRows();
    // Sets the decoction method of the tile last clicked; `remember` 1 asks the server to keep it for the herb.
    void ChangeHerbDecoction(const Text& method, int32_t remember);
    void SaveHerbDraft();
    // The prescription as the record and the draft carry it: each herb line followed by "//".
    Text HerbLinesText() const;
    // The lines' prices (each rounded to cents) times the doses; the total label and the visit total follow.
    void RefreshPrescriptionTotal();
    // The number of doses the prices are multiplied by: the whole number the box starts with, at least 1.
    int32_t DoseCount() const;
    // Height of the grid and of the panels around it after its rows changed.
    void FitPanels();
    // The doctor leaves the tile whose herb name is being typed (another tile or box, the list closed, a save): text
    // typed there and not taken from the list adds no herb and takes none away, so the tile and its line are again
    // the herb it held before, or no herb; a box emptied leaves it without its herb. `tell` says so when typed text
    // is dropped. Nothing while no name is being typed.
    void LeaveHerbTile(bool tell = true);

    static constexpr int32_t kTileRowHeight = 60;
    // The herb pick list's rows, header included.
    static constexpr int32_t kHerbRowHeight = 41;
    static constexpr int32_t kGridExtra = 280;
    static constexpr int32_t kUsageGap = 98;

    Bound<AdvancedGridEx> prescriptionGrid{this, "高级表格EX_门诊_中药处方"};
    Bound<EditBoxEx> herbEntryEdit{this, "编辑框EX_门诊_输入_中药处方"};
    Bound<AdvancedGridEx> herbPickerGrid{this, "高级表格EX_门诊_搜索药品表"};
    Bound<GroupBoxEx> prescriptionArea{this, "分组框EX_门诊页面_中间_处方区域"};
    Bound<GroupBoxEx> prescriptionTitleBar{this, "分组框EX_处方医嘱标题"};
    Bound<PictureBoxEx> prescriptionMorePicture{this, "图片框EX_设置_处方模板_更多"};
    Bound<ButtonEx> prescriptionTemplateButton{this, "按钮EX_门诊_处方_设置_处方模版"};
    Bound<ButtonEx> newPrescriptionButton{this, "按钮EX_门诊_处方_设置_新增中药处方"};
    Bound<GroupBoxEx> herbBar{this, "分组框EX_4"};
    Bound<PictureBoxEx> deletePrescriptionPicture{this, "图片框EX_删除中药处方"};
    Bound<GroupBoxEx> usageGroup{this, "分组框EX_19"};
    Bound<EditBoxEx> doseCountEdit{this, "编辑框EX_门诊_方剂数量"};
    Bound<LabelEx> doseUnitLabel{this, "标签EX_门诊_剂"};
    Bound<LabelEx> prescriptionTotalLabel{this, "标签EX_门诊_处方总金额"};
    Bound<GroupBoxEx> decoctionPanel{this, "分组框EX_门诊_煎法选择"};
    Bound<CheckBoxEx> rememberDecoctionCheck{this, "选择框EX_门诊_记住煎法"};
    Bound<PictureBoxEx> decoctionCloseImage{this, "图片框EX_门诊_关闭_搜索煎法选择"};
    Bound<ButtonEx> decoctionCancelButton{this, "按钮EX_门诊_煎法_取消"};
    std::array<Bound<ButtonEx>, 11> decoctionButtons{{{this, "按钮EX_门诊_煎法_先煎"},
                                                      {this, "按钮EX_门诊_煎法_后下"},
                                                      {this, "按钮EX_门诊_煎法_包煎"},
                                                      {this, "按钮EX_门诊_煎法_另煎"},
                                                      {this, "按钮EX_门诊_煎法_先炒"},
                                                      {this, "按钮EX_门诊_煎法_烊化"},
                                                      {this, "按钮EX_门诊_煎法_冲服"},
                                                      {this, "按钮EX_门诊_煎法_捣碎"},
                                                      {this, "按钮EX_门诊_煎法_打粉"},
                                                      {this, "按钮EX_门诊_煎法_另包"},
                                                      {this, "按钮EX_门诊_煎法_自备"}}};

private:
    void buildTileColumns();
    void showTile(int32_t row, int32_t column, const Text& herbLine);
    void showPlaceholder(int32_t row, int32_t column);
    void showVisitTotal();
    void placeHerbEntry(int32_t left, int32_t width, const Text& text);
    // The name of the tile being filled is typed from now on: what the tile holds is kept for LeaveHerbTile.
    void openNameEntry();
    int32_t onGridElement(const ControlEventArgs& args);
    int32_t onHerbEntryChanged(const ControlEventArgs& args);
    int32_t onHerbEntryKey(const ControlEventArgs& args);
    void enterDose();
    // Takes the herb of the pick list's row into the tile being filled, then asks for its dose.
    void pickHerb(int32_t row);

    ConsultationState& m_state;
    EditBoxEx& m_chargeBox;
    ScrollLayoutBoxEx& m_form;
    const ByteBuffer& m_skin;
    // The line of the tile whose name is being typed, as it stood when the typing began (empty: no herb).
    Text m_tileHeld;
    bool m_nameEntryOpen = false;
    // The number of doses takes a whole number only; a refusal is told over the usage row beside it.
    CountBoxGuard m_doseGuard{doseCountEdit, "剂数", usageGroup};
};
