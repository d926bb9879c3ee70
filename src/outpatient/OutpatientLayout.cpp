// The outpatient page's geometry: three columns from the screen size, the form's panels stacked in its scroll
// area, and the prescription tile sizes.
#include "outpatient/ConsultationState.h"
#include "outpatient/OutpatientPage.h"
#include "shell/api/PageHost.h"
#include "shell/api/PageTemplates.h"

#include <initializer_list>

namespace {

constexpr int32_t kLeftWidth = 310;
constexpr int32_t kRightWidth = 465;
constexpr int32_t kSideColumns = 775;
constexpr int32_t kBarHeight = 50;
// The form's panels leave room for the scroll area's vertical bar and keep a gap between them.
constexpr int32_t kScrollBarRoom = 20;
constexpr int32_t kPanelGap = 10;
// A prescription tile holds a herb name of three characters, the dose with its "剂量", the unit and the delete
// button; five tiles a row where they are that wide, fewer (down to three) on a narrower form.
constexpr int32_t kHerbTiles = 5;
constexpr int32_t kFewestHerbTiles = 3;
constexpr int32_t kHerbTileMinWidth = 140;
// The unit and the delete button, and the room "剂量" needs in the dose column.
constexpr int32_t kHerbTileFixed = 50;
constexpr int32_t kHerbDoseRoom = 34;
constexpr int32_t kHerbNameRoom = 48;
// The prescription's usage row, and the line its total takes under it where the row leaves it no room.
constexpr int32_t kUsageHeight = 50;
constexpr int32_t kUsageLine = 40;
constexpr int32_t kPatientPanelWidth = 345;

void layOutHerbTiles(ConsultationState& c, int32_t gridWidth)
{
    c.herbTilesPerRow = kHerbTiles;
    while (c.herbTilesPerRow > kFewestHerbTiles && gridWidth / c.herbTilesPerRow < kHerbTileMinWidth) {
        --c.herbTilesPerRow;
    }
    c.herbCellWidth = gridWidth / c.herbTilesPerRow;
    c.herbNameWidth = 7 * ((c.herbCellWidth - kHerbTileFixed) / 10);
    // Seven tenths leave a narrow tile's dose too little for "剂量": the name gives it up while it keeps three
    // characters.
    if (c.herbCellWidth - c.herbNameWidth - kHerbTileFixed < kHerbDoseRoom
        && c.herbCellWidth - kHerbTileFixed - kHerbDoseRoom >= kHerbNameRoom) {
        c.herbNameWidth = c.herbCellWidth - kHerbTileFixed - kHerbDoseRoom;
    }
    c.herbDoseWidth = c.herbCellWidth - c.herbNameWidth - kHerbTileFixed;
}

// The usage row keeps its fields whole in a narrower panel; the prescription's total stands at its right end
// where the row leaves it room, else on a line of its own under the row.
void layOutUsageRow(PrescriptionPart& p, ConsultationForm& form)
{
    const int32_t width = p.usageGroup.GetWidth();
    PageTemplates::FitRow({&p.doseCountEdit,
                           &p.doseUnitLabel,
                           &form.decoctionWayBox,
                           &form.dosesPerDayCombo,
                           &form.timesPerDayCombo,
                           &form.amountPerTakeCombo,
                           &form.whenToTakeCombo},
                          width - 10);
    LabelEx& total = p.prescriptionTotalLabel;
    const int32_t rowTop = p.doseCountEdit.GetTop();
    const int32_t rowEnd = form.whenToTakeCombo.GetLeft() + form.whenToTakeCombo.GetWidth();
    const int32_t left = width - total.GetWidth() - 10;
    const bool ownLine = left < rowEnd + 10;
    total.SetRect(left, ownLine ? rowTop + kUsageLine : rowTop, total.GetWidth(), total.GetHeight());
    p.usageGroup.SetHeight(ownLine ? kUsageHeight + kUsageLine : kUsageHeight);
}

} // namespace

using PageTemplates::FitRow;

void OutpatientPage::LayoutOutpatientPage()
{
    const int32_t sw = host().ScreenWidth();
    const int32_t sh = host().ScreenHeight();
    const int32_t middle = sw - kSideColumns;
    // The columns end at the foot of the window's inside; the form below its action bar ends a pixel above.
    const int32_t columnHeight = host().PageHeight();

    leftColumn.SetRect(0, 0, kLeftWidth, columnHeight);
    waitingSearchBar.SetRect(0, 0, kLeftWidth, kBarHeight);
    waitingSearchBox.SetWidth(waitingSearchBar.GetWidth() - 10);
    receiveButton.SetLeft(waitingSearchBox.GetWidth() - receiveButton.GetWidth() - 5);
    waitingSearchHint.SetWidth(waitingSearchBox.GetWidth() - receiveButton.GetWidth() - 10);
    // The list ends with its column: as tall as the column it ran 50 pixels past its foot, scroll bar included.
    waitingListGrid.SetRect(0, kBarHeight, 309, leftColumn.GetHeight() - kBarHeight);
    outpatientHintLabel.SetRect(kLeftWidth, 1, middle, sh);
    outpatientHintLabel.SetVisual(consultation.currentRecordNumber.IsEmpty());
    consultationActionBar.SetRect(309, 0, sw - 773, kBarHeight);
    outpatientScrollBox.SetRect(309, 49, sw - 773, columnHeight - 50);
    if (consultation.currentRecordNumber.IsEmpty()) {
        placeActionBar({&deleteVisitButton, &finishConsultationButton, &consultationOpenButton, &consultationTotalBox},
                       10);
    }
    layoutMiddleColumn(sw - 773);
    form.outpatientMask.SetRect(0, 0, sw, sh - 80);

    consultation.pageWidth = sw;
    consultation.pageHeight = form.outpatientMask.GetHeight();
    layOutHerbTiles(consultation, prescription.prescriptionGrid.GetWidth());
    prescription.deletePrescriptionPicture.SetLeft(prescription.herbBar.GetWidth() - 45);
    form.addressSearchEdit.SetWidth(form.deliveryGroup.GetWidth() - 20);
    form.addressSearchPicture.SetLeft(form.addressSearchEdit.GetWidth() - form.addressSearchPicture.GetWidth() - 5);
    form.deliveryAddressBox.SetWidth(form.deliveryGroup.GetWidth() - form.deliveryAddressBox.GetLeft() - 10);

    layoutRightColumn(sw, columnHeight);
    // "【自备】" is wider than one of the decoction picker's 58-pixel buttons: it spans the free third column.
    ExuiControl& ownHerb = prescription.decoctionButtons[10];
    ownHerb.SetWidth(prescription.decoctionButtons[2].GetLeft() + prescription.decoctionButtons[2].GetWidth()
                     - ownHerb.GetLeft());
    // The patient panel opens 345 pixels wide: its 取消 stands at its right end, inside it.
    patientEditCloseButton.SetLeft(kPatientPanelWidth - patientEditCloseButton.GetWidth() - 10);
    prescription.herbPickerGrid.SetWidth(prescription.prescriptionGrid.GetWidth());
    form.bottomSpacer.SetHeight(350);
    stackForm();
}

void OutpatientPage::layoutMiddleColumn(int32_t formWidth)
{
    // The panels span the scroll area less its bar; the rules below size their contents from them.
    const int32_t panelWidth = formWidth - kScrollBarRoom;
    for (ExuiControl* panel : stackedPanels()) {
        panel->SetWidth(panelWidth);
    }
    form.visitKindGroup.SetLeft(form.patientInfoGroup.GetWidth() - form.visitKindGroup.GetWidth() - 5);
    const int32_t fieldsRight = form.patientInfoGroup.GetWidth() - 10;
    FitRow(
        {&form.patientNameBox, &form.patientGenderCombo, &form.patientAgeBox, &form.patientPhoneBox, &form.doctorCombo},
        fieldsRight);
    FitRow({&form.patientWeightBox,
            &form.patientOccupationBox,
            &form.patientMaritalCombo,
            &form.patientNationalityBox,
            &form.patientBloodTypeBox,
            &form.patientEmergencyPhoneBox},
           fieldsRight);
    FitRow({&form.patientIdCardBox, &form.patientAddressBox}, fieldsRight);
    form.recordTitleBar.SetWidth(form.recordArea.GetWidth() - 2);
    form.recordSettingsPicture.SetLeft(form.recordArea.GetWidth() - form.recordSettingsPicture.GetWidth() - 10);
    form.uploadButton.SetLeft(form.recordSettingsPicture.GetLeft() - form.uploadButton.GetWidth() - 15);
    form.recordModuleGrid.SetWidth(form.recordArea.GetWidth());
    form.symptomPickPanel.SetWidth(form.recordModuleGrid.GetWidth() - 99);
    form.symptomPickGrid.SetWidth(form.recordModuleGrid.GetWidth() - 99);
    form.symptomPickCloseButton.SetLeft((form.symptomPickPanel.GetWidth() - form.symptomPickCloseButton.GetWidth())
                                        / 2);
    consultation.pickColumnCount = form.symptomPickGrid.GetWidth() / 100;

    AdvancedGridEx& items = fees.itemGrid;
    items.SetWidth(fees.itemArea.GetWidth());
    // As tall as its rows, as its reset and fills make it: no blank band under the entry row.
    items.SetHeight(items.GetItemCount() * FeeItemPart::kRowHeight);
    fees.itemArea.SetHeight(items.GetHeight() + FeeItemPart::kAreaExtra);
    fees.itemMorePicture.SetLeft(fees.itemArea.GetWidth() - fees.itemMorePicture.GetWidth() - 10);
    fees.itemTitleBar.SetWidth(fees.itemArea.GetWidth() - 2);

    PrescriptionPart& p = prescription;
    p.prescriptionGrid.SetWidth(p.prescriptionArea.GetWidth());
    p.prescriptionGrid.SetHeight(p.prescriptionGrid.GetItemCount() * PrescriptionPart::kTileRowHeight
                                 + PrescriptionPart::kGridExtra);
    p.prescriptionTitleBar.SetWidth(p.prescriptionArea.GetWidth() - 2);
    p.prescriptionMorePicture.SetLeft(p.prescriptionArea.GetWidth() - p.prescriptionMorePicture.GetWidth() - 10);
    p.prescriptionTemplateButton.SetLeft(p.prescriptionMorePicture.GetLeft() - p.prescriptionTemplateButton.GetWidth()
                                         - 15);
    p.newPrescriptionButton.SetLeft(p.prescriptionTemplateButton.GetLeft() - p.newPrescriptionButton.GetWidth() - 15);
    p.herbBar.SetWidth(p.prescriptionArea.GetWidth());
    p.usageGroup.SetTop(p.prescriptionGrid.GetHeight() + PrescriptionPart::kUsageGap);
    p.usageGroup.SetWidth(p.prescriptionArea.GetWidth());
    layOutUsageRow(p, form);
    p.prescriptionArea.SetHeight(p.usageGroup.GetTop() + p.usageGroup.GetHeight());
    form.adviceCombo.SetWidth(form.adviceArea.GetWidth() - 110);
}

void OutpatientPage::layoutRightColumn(int32_t screenW, int32_t columnHeight)
{
    rightColumn.SetRect(screenW - kRightWidth, 0, kRightWidth, columnHeight);
    outpatientSubPages.SetHeight(rightColumn.GetHeight() - kBarHeight);
    outpatientSubPages.SetWidth(rightColumn.GetWidth());
    outpatientSubNavBar.SetWidth(rightColumn.GetWidth());
    const int32_t tabW = outpatientSubPages.GetWidth();
    const int32_t tabH = outpatientSubPages.GetHeight();
    visitHistoryTree.SetRect(0, -1, tabW, tabH);
    recordImageGrid.SetTop(-1);
    recordImageGrid.SetHeight(tabH - 1);
    assistant.Layout(tabW, tabH);
}

std::array<ExuiControl*, 8> OutpatientPage::stackedPanels()
{
    return {&form.patientInfoGroup,
            &form.recordArea,
            &fees.itemArea,
            &prescription.prescriptionArea,
            &form.adviceArea,
            &pickupArea,
            &form.deliveryGroup,
            &form.bottomSpacer};
}

void OutpatientPage::stackForm()
{
    int32_t top = 0;
    for (ExuiControl* panel : stackedPanels()) {
        if (!panel->GetVisual()) {
            continue;
        }
        panel->SetTop(top);
        top += panel->GetHeight() + kPanelGap;
    }
}
