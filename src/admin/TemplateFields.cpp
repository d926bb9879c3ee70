/*
 * Maps a template kind, numbered from 0, to its display name and to its table of fields, each a
 * starred label paired with a "#" marker. Both lookups use the same numbering, so the name array
 * and the switch must stay in step. A kind outside the range yields an empty name and an empty
 * table.
 */
#include "admin/TemplateFields.h"

namespace TemplateFields {

const char* KindName(int32_t kind)
{
    // Position is the kind: 1 gives "处方笺", whose fields are kPrescription. Raising kKindCount
    // without adding a name here leaves a null pointer that the range check lets through.
    static const char* const kNames[kKindCount] = {"病历表", "处方笺", "消费单"};
    return kind >= 0 && kind < kKindCount ? kNames[kind] : "";
}

// Returns a reference to a table built on first use and kept until the program ends, so callers
// may hold it without copying.
const std::vector<std::pair<const char*, const char*>>& Fields(int32_t kind)
{
    // The patient and visit entries carry the "#参数_" prefix, the clinical ones from 主诉 on "#数据_".
    static const std::vector<std::pair<const char*, const char*>> kRecord = {
        {"*门诊名称", "#参数_门诊名称"},
        {"*就诊日期", "#参数_就诊日期"},
        {"*病历编号", "#参数_病历编号"},
        {"*患者姓名", "#参数_患者姓名"},
        {"*患者性别", "#参数_患者性别"},
        {"*患者年龄", "#参数_患者年龄"},
        {"*患者联系方式", "#参数_患者联系方式"},
        {"*主诉", "#数据_主诉"},
        {"*望闻问切", "#数据_望闻问切"},
        {"*现病史", "#数据_现病史"},
        {"*既往史", "#数据_既往史"},
        {"*过敏史", "#数据_过敏史"},
        {"*辩证", "#数据_辩证"},
        {"*治法", "#数据_治法"},
        {"*方药", "#数据_方药"},
        {"*诊断", "#数据_诊断"},
    };
    static const std::vector<std::pair<const char*, const char*>> kPrescription = {
        {"*门诊名称", "#参数_门诊名称"}, {"*费别", "#参数_费别"},
        {"*医保卡号", "#参数_医保卡号"}, {"*病历编号", "#参数_病历编号"},
        {"*患者姓名", "#参数_患者姓名"}, {"*患者性别", "#参数_患者性别"},
        {"*患者年龄", "#参数_患者年龄"}, {"*患者联系方式", "#参数_患者联系方式"},
        {"*患者体型", "#参数_患者体型"}, {"*住址", "#参数_住址"},
        {"*科室", "#参数_科室"},         {"*处方内容", "#参数_处方内容"},
        {"*剂数", "#参数_剂数"},         {"*服药说明", "#参数_服药说明"},
        {"*医嘱事项", "#参数_医嘱事项"}, {"*处方医师", "#参数_处方医师"},
        {"*审核医师", "#参数_审核医师"}, {"*配药医师", "#参数_配药医师"},
        {"*药品金额", "#参数_药品金额"},
    };
    static const std::vector<std::pair<const char*, const char*>> kBill = {
        {"*门诊名称", "#参数_门诊名称"},
        {"*费别", "#参数_费别"},
        {"*医保卡号", "#参数_医保卡号"},
        {"*病历编号", "#参数_病历编号"},
        {"*患者姓名", "#参数_患者姓名"},
        {"*患者性别", "#参数_患者性别"},
        {"*患者年龄", "#参数_患者年龄"},
        {"*患者联系方式", "#参数_患者联系方式"},
        {"*患者体型", "#参数_患者体型"},
        {"*住址", "#参数_住址"},
        {"*科室", "#参数_科室"},
        {"*药品金额", "#参数_药品金额"},
    };
    // A static empty table, because a reference to a temporary would dangle after the return.
    static const std::vector<std::pair<const char*, const char*>> kNone;
    switch (kind) {
    case 0:
        return kRecord;
    case 1:
        return kPrescription;
    case 2:
        return kBill;
    default:
        return kNone;
    }
}

} // namespace TemplateFields
