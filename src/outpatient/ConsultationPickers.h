#pragma once

#include "common/Text.h"
#include "common/exui/AdvancedGridEx.h"
#include "common/exui/EditBoxEx.h"
#include "common/exui/GroupBoxEx.h"
#include "common/exui/PictureBoxEx.h"
#include "common/exui/ScrollLayoutBoxEx.h"
#include "shell/api/ControlActionTable.h"
#include "shell/api/FormHold.h"
#include "shell/api/Page.h"
#include "shell/api/RecordLookUp.h"

#include <cstdint>
#include <functional>

class ConsultationForm;
class FeeItemPart;
class PageHost;
class PrescriptionPart;
class ReplyTable;
class SearchAnswer;
class ServerReply;
struct ConsultationState;

// The consultation form's searches and pick lists: the replies that fill the herb, patient, fee-item and
// address lists, the patient's details and stored address, the keys and double clicks that take a row into
// the form, the lists' close pictures and the patient-settings panel. A list offers only the answer to the text now
// in its box; the patient's details and address fill the form only as the answer to their own look-up, and one
// that does not come is told.
class ConsultationPickers : public ControlSet
{
public:
    // `askHistory` asks for the visit history of a patient taken from the list (its id and name).
    ConsultationPickers(PageHost& host,
                        ConsultationState& state,
                        ConsultationForm& form,
                        PrescriptionPart& prescription,
                        FeeItemPart& fees,
                        ScrollLayoutBoxEx& formBox,
                        GroupBoxEx& patientEditPanel,
                        std::function<void(const Text&, const Text&)> askHistory);

    void RegisterActions(ControlActionTable& actions);
    void RegisterReplies(ReplyTable& replies);

    void OnReply_outpatient_1002(const ServerReply& reply);
    void OnReply_outpatient_1004(const ServerReply& reply);
    void OnReply_outpatient_1006(const ServerReply& reply);
    void OnReply_outpatient_1014(const ServerReply& reply);
    void OnReply_outpatient_1015(const ServerReply& reply);
    void OnReply_outpatient_1016(const ServerReply& reply);

    // How a patient row is taken: Enter in a search box (with the "no patient" message, asking for the
    // stored address and the visit history), Enter in the list (the form only), a double click (the form,
    // then the address and the history).
    enum class PatientPick
    {
        FromBox,
        FromList,
        DoubleClick,
    };
    void PickPatient(int32_t row, PatientPick how);
    void PickChargeItem(int32_t row);
    void PickAddress(int32_t row);
    // Opens the patient-settings panel, or closes it when open.
    void TogglePatientSettings();
    // The form holds another visit, or none: no look-up of the last one's patient is awaited, and nothing of that
    // patient's details stays in the settings panel.
    void Forget();

    // Seconds west of UTC of the computer's standard time (daylight saving not applied), read anew each time.
    static int64_t StandardTimeBias();

    Bound<PictureBoxEx> addressPickerCloseButton{this, "图片框EX_门诊_关闭_搜索快递地址表"};
    Bound<PictureBoxEx> herbPickerCloseButton{this, "图片框EX_门诊_关闭_搜索药材列表"};
    Bound<PictureBoxEx> patientSettingsPicture{this, "图片框EX_门诊_就诊_添加患者"};
    Bound<EditBoxEx> profileNameBox{this, "编辑框EX_门诊_管理患者_患者姓名"};
    Bound<EditBoxEx> profileAgeBox{this, "编辑框EX_门诊_管理患者_患者年龄"};
    Bound<EditBoxEx> profilePhoneBox{this, "编辑框EX_门诊_管理患者_患者手机号"};

private:
    int32_t onPatientBoxKey(const EditBoxEx& box, const ControlEventArgs& args);
    int32_t onPatientListKey(const ControlEventArgs& args);
    int32_t onItemBoxKey(const ControlEventArgs& args);
    int32_t onItemListKey(const ControlEventArgs& args);
    int32_t onAddressBoxKey(const ControlEventArgs& args);
    int32_t onAddressListKey(const ControlEventArgs& args);
    void placeAddressPicker();
    void tellNoAnswer(const SearchAnswer& search);
    void closePatientSettings();
    // The settings panel shows none of a patient's details: those of the patient picked now are asked for when it
    // is opened.
    void forgetPatientDetails();
    // The recipient boxes show the address of the patient picked now (asked for when it has one) or nothing.
    void forgetDeliveryAddress();
    // The patient's details did not come, or were refused: told, and asked again by the next opening of the panel.
    void patientNotRead();

    PageHost& m_host;
    ConsultationState& m_state;
    ConsultationForm& m_form;
    PrescriptionPart& m_prescription;
    FeeItemPart& m_fees;
    ScrollLayoutBoxEx& m_formBox;
    GroupBoxEx& m_patientEditPanel;
    // The box whose search the patient list shows: the name's or the phone number's.
    const EditBoxEx* m_patientListBox;
    std::function<void(const Text&, const Text&)> m_askHistory;
    // The open visit's patient's details, for the patient panel, and the stored delivery address of a patient taken
    // from the list, each with the name the person is told of should it not come.
    RecordLookUp m_patientLoad;
    Text m_patientLoadName;
    RecordLookUp m_addressLoad;
    Text m_addressLoadName;
    // The patient whose details the settings panel holds, read from the clinic: opened again, the panel keeps them
    // and what was typed over them.
    Text m_detailsOf;
    // While a patient's details or stored address are on their way, the boxes they fill take no typing: the reply
    // would overwrite it.
    FormHold m_detailsHold;
    FormHold m_addressHold;
};
