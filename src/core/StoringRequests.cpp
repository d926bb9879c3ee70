#include "core/StoringRequests.h"

#include <array>

namespace {

// The decoction method of a herb ("outpatient_1005") is left out: the clinic sends no reply to it, and sending the
// same method twice changes nothing. So is the binding code ("outpatient_4007_code"): it stores nothing, and its
// button counts down before it sends again. A save of the open consultation that goes with a pick, a new visit or
// the window's closing ("outpatient_1009") is no press of its own: only "保存退出" is guarded.
constexpr std::array kStoringRequests{
    StoringRequest{"outpatient_1000", "接诊", "待诊列表", "门诊 接诊 (按钮EX_门诊_左布局_接诊)", ""},
    StoringRequest{"outpatient_1003",
                   "删除就诊记录",
                   "待诊列表",
                   "门诊 删除, then 确认 in its box",
                   "medical_record_number",
                   "请先在待诊列表中查看这一条是否还在"},
    StoringRequest{
        "outpatient_1007", "完成接诊", "待诊列表", "门诊 完成接诊, then 确认完诊 in its box", "medical_record_number"},
    StoringRequest{"outpatient_1009", "保存病历", "待诊列表", "门诊 保存退出", "medical_record_number"},
    StoringRequest{
        "outpatient_1010", "修改病历", "待诊列表", "门诊 修 改, then 确认 in its box", "medical_record_number"},
    StoringRequest{"outpatient_1019",
                   "删除病历图片",
                   "影像资料列表",
                   "门诊 the image list's delete mark, then 确认",
                   "medical_record_number",
                   "请先在影像资料列表中查看这一条是否还在"},
    StoringRequest{"outpatient_2002",
                   "收费",
                   "收费列表",
                   "收费 checkout 完成收费, by a method or from a 会员账号 package",
                   "medical_record_number"},
    StoringRequest{"outpatient_3002",
                   "发药",
                   "药房列表",
                   "药房 发药, then 确认发药 (or Enter) in its box",
                   "medical_record_number"},
    StoringRequest{"outpatient_4001", "新增患者", "患者列表", "患者 建档, then the form's 新增", ""},
    // The patient list shows a patient's name, gender and age; the rest of a file shows when the patient is opened.
    StoringRequest{"outpatient_4003",
                   "保存患者档案",
                   "患者列表",
                   "患者 the profile's edit picture, then 保存",
                   "",
                   "请先在患者列表中点开这位患者，看档案是否已是这次保存的内容"},
    StoringRequest{"outpatient_4006",
                   "保存套餐余额",
                   "会员套餐列表",
                   "患者 会员套餐 a row's 编辑, then 确认保存",
                   "ID",
                   "请先在会员套餐列表中查看这个套餐的余额是否已是这次保存的数目"},
    StoringRequest{"outpatient_4008",
                   "绑定套餐",
                   "会员套餐列表",
                   "患者 绑 定 套 餐, then 确认绑定 in its box",
                   "id_2",
                   "请先在会员套餐列表中查看是否已有这个账号的套餐"},
    StoringRequest{"outpatient_4009",
                   "删除套餐",
                   "会员套餐列表",
                   "患者 会员套餐 a row's 删除, then 确认删除 in its box",
                   "packages_id",
                   "请先在会员套餐列表中查看这一条是否还在"},
    // The catalogue shows one page of a search: the new drug may stand on another.
    StoringRequest{"outpatient_6000",
                   "新增药品",
                   "药品目录",
                   "库存 药品 form 新增药品",
                   "",
                   "请先在药品目录中搜索这个药品，看是否已有这一条"},
    StoringRequest{"outpatient_6004", "入库", "入库单列表", "库存 采购入库 tab, its 采购入库 window 确认入库", ""},
    StoringRequest{"outpatient_6005",
                   "删除药品",
                   "药品目录",
                   "库存 a catalogue row's 删除, then 确认删除 in its box",
                   "herbid",
                   "请先在药品目录中查看这一条是否还在"},
    StoringRequest{"outpatient_6007",
                   "修改药品",
                   "药品目录",
                   "库存 药品 form 修改保存",
                   "",
                   "请先在药品目录中点开这个药品的“编辑”，看是否已是这次修改的内容"},
    StoringRequest{"outpatient_8000", "新增科室", "科室列表", "管理 科室 form 新增科室", ""},
    StoringRequest{"outpatient_8002",
                   "删除科室",
                   "科室列表",
                   "管理 a department row's 删除, then 确认",
                   "ID",
                   "请先在科室列表中查看这一条是否还在"},
    // The department list shows a department's name, type, service and appointments; its head, telephone and place
    // show in its editor.
    StoringRequest{"outpatient_8003",
                   "保存科室",
                   "科室列表",
                   "管理 科室 form 保存科室",
                   "ID",
                   "请先在科室列表中点开这个科室的“编辑”，看是否已是这次保存的内容"},
    StoringRequest{"outpatient_8004", "新增成员", "成员列表", "管理 成员 form 新增成员", ""},
    StoringRequest{"outpatient_8006",
                   "删除成员",
                   "成员列表",
                   "管理 a member row's 删除, then 确认",
                   "ID",
                   "请先在成员列表中查看这一条是否还在"},
    StoringRequest{"outpatient_8007",
                   "保存成员",
                   "成员列表",
                   "管理 成员 form 保存成员",
                   "ID",
                   "请先在成员列表中查看这个成员是否已是这次保存的内容"},
    StoringRequest{"outpatient_8008", "新增项目", "收费项目列表", "管理 the four fee forms' 新增项目", ""},
    StoringRequest{"outpatient_8010",
                   "删除项目",
                   "收费项目列表",
                   "管理 a fee row's 删除, then 确认",
                   "ID",
                   "请先在收费项目列表中查看这一条是否还在"},
    StoringRequest{"outpatient_8011",
                   "保存项目",
                   "收费项目列表",
                   "管理 the four fee forms' 保存项目",
                   "ID",
                   "请先在收费项目列表中点开这个项目的“编辑”，看是否已是这次保存的内容"},
    StoringRequest{"outpatient_template_1003",
                   "添加方剂",
                   "方剂模版的方剂列表",
                   "处方模版 添加方剂, then 添加方剂 in the editor",
                   ""},
    // A sign-up lands in no list the desk can show: whether the clinic registered the account shows by logging in
    // with it.
    StoringRequest{"register",
                   "注册",
                   "登录页",
                   "首页 sign-up form 注册",
                   "account",
                   "请先在登录页用这个手机号登录试试，看是否已经注册好了"},
};

} // namespace

std::span<const StoringRequest> StoringRequests()
{
    return kStoringRequests;
}

const StoringRequest* FindStoringRequest(std::string_view type)
{
    for (const StoringRequest& request : kStoringRequests) {
        if (request.type == type) {
            return &request;
        }
    }
    return nullptr;
}
