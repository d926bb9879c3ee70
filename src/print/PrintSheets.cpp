/*
 * Fills a loaded report template with the values of one visit, for the medical record, the
 * prescription and the bill. Each filler first sets named parameters from a PrintRecord; the
 * prescription and the bill then add a grid to a named report header section. Herbs and fees reach
 * the grid as JSON texts, one per entry, split beforehand by RecordLines. Nothing is kept between
 * calls: the results go into the report passed in, and a returned grid is a control of that
 * report.
 */
#include "print/PrintSheets.h"

#include "common/JsonObject.h"
#include "common/Number.h"
#include "common/report/ReportObject.h"
#include "core/replies/RecordLines.h"
#include "print/PrintRecord.h"

#include <string_view>

namespace {

void setParameter(ReportObject& report, const Text& name, const Text& value)
{
    if (ReportParameter* parameter = report.ParameterByName(name)) {
        parameter->AsString = value;
    }
}

// Rows and columns count from 1. Only the font's name is set here; a caller that wants another
// size sets Font.Point afterwards.
void setCell(ReportFreeGrid& grid, int32_t row, int32_t column, const Text& text)
{
    ReportFreeGridCell& cell = grid.CellAt(row, column);
    cell.Font.Name = "微软雅黑";
    cell.Text = text;
}

// The visit's particulars at the head of every sheet. The record sheet names its patient parameters "参数_姓名",
// the prescription and the bill "参数_患者姓名": `patientPrefix` is the part before "姓名".
void setVisitParticulars(ReportObject& report, const PrintRecord& record, const Text& patientPrefix)
{
    // The clinic's name goes in bare; the other values carry their label, so a field the data
    // lacks still prints its label.
    setParameter(report, "参数_门诊名称", record.clinicName);
    setParameter(report, "参数_就诊时间", Text("就诊时间：") + record.visitTime);
    setParameter(report, "参数_病历编号", Text("病历编号：") + record.recordNumber);
    setParameter(report, patientPrefix + Text("姓名"), Text("姓名：") + record.patientName);
    setParameter(report, patientPrefix + Text("性别"), Text("性别：") + record.patientGender);
    setParameter(report, patientPrefix + Text("年龄"), Text("年龄：") + record.patientAge);
    setParameter(report, patientPrefix + Text("联系方式"), Text("联系方式：") + record.patientPhone);
    setParameter(report, "参数_科室", "科室：中医科");
}

// A table of `columns` columns without visible rule lines added to the section; null without a section.
ReportFreeGrid* addTable(ReportSection* section, double top, double left, int32_t columns)
{
    // A null at any step is passed on, so a missing section ends in a null grid.
    ReportControl* control = section ? section->Controls.Add(ReportControl::FreeGrid) : nullptr;
    ReportFreeGrid* grid = control ? control->AsFreeGrid() : nullptr;
    if (grid) {
        grid->Top = top;
        grid->Left = left;
        grid->SetColumnCount(columns);
        grid->ColLinePen.Color = 0xFFFFFF;
        grid->RowLinePen.Color = 0xFFFFFF;
    }
    return grid;
}

} // namespace

void PrintSheets::FillMedicalRecord(ReportObject& report, const PrintRecord& record)
{
    setVisitParticulars(report, record, Text("参数_"));
    setParameter(report, "参数_住址", "住址：");
    // A record text keeps its line breaks as "//"; the sheet breaks the line there, as the form shows it.
    const auto asWritten = [](const Text& text) { return text.Replaced(Text("//"), Text("\r\n")); };
    // "头痛//两天" becomes two lines, "头痛" and "两天".
    setParameter(report, "数据_发病时间", asWritten(record.onsetDate));
    setParameter(report, "数据_主诉", asWritten(record.chiefComplaint));
    setParameter(report, "数据_望闻问切", asWritten(record.fourExaminations));
    setParameter(report, "数据_现病史", asWritten(record.presentIllness));
    setParameter(report, "数据_既往史", asWritten(record.pastHistory));
    setParameter(report, "数据_过敏史", asWritten(record.allergies));
    setParameter(report, "数据_辩证", asWritten(record.patternDifferentiation));
    setParameter(report, "数据_治法", asWritten(record.treatmentMethods));
    setParameter(report, "数据_方药", asWritten(record.formulaName));
    setParameter(report, "数据_诊断", asWritten(record.diagnosis));
}

Text PrintSheets::HerbCellText(const Text& herbJson)
{
    JsonObject herb;
    herb.Parse(herbJson);
    const Text name = herb.GetString("tcmname");
    // Names of two to four characters are padded so that the amounts of a row line up.
    std::u16string spacing;
    // The padding is three spaces for each character short of five: two characters get 9, three
    // get 6, four get 3. Other lengths get none, so the amount follows the name directly.
    switch (name.Length()) {
    case 2:
        spacing.assign(9, u' ');
        break;
    case 3:
        spacing.assign(6, u' ');
        break;
    case 4:
        spacing.assign(3, u' ');
        break;
    default:
        break;
    }
    Text text = name + Text(spacing) + herb.GetString("qty") + Text(" ") + herb.GetString("sale_unit");
    // With the name "甘草", qty "10", sale_unit "g" and tisane "先煎" the cell reads "甘草", nine
    // spaces, "10 g(先煎)"; an empty tisane leaves out the brackets.
    const Text tisane = herb.GetString("tisane");
    if (!tisane.IsEmpty()) {
        text += Text("(") + tisane + Text(")");
    }
    return text;
}

ReportFreeGrid* PrintSheets::FillPrescription(ReportObject& report, const PrintRecord& record)
{
    setVisitParticulars(report, record, Text("参数_患者"));
    setParameter(report, "参数_患者体型", "体型：-");
    setParameter(report, "参数_住址", "住址：-");
    setParameter(report, "参数_临床诊断", Text("临床诊断：") + record.diagnosis);
    setParameter(report, "参数_收件人", Text("收件人：") + record.recipientName);
    setParameter(report, "参数_收件手机号", Text("手机号：") + record.recipientPhone);
    setParameter(report, "参数_快递地址", Text("收件地址：") + record.deliveryAddress);
    // The first four parts are joined into one line and the fifth fills the advice parameter. An
    // empty part still leaves its separating spaces.
    const std::array<Text, 5> usage = RecordLines::Usage(record.usageCodes);
    setParameter(report,
                 "参数_服药说明",
                 Text("服药方法：") + usage[0] + Text("  ") + usage[1] + Text("  ") + usage[2] + Text("  ") + usage[3]);
    setParameter(report, "参数_医嘱事项", Text("医嘱事项：") + usage[4]);
    setParameter(report, "参数_剂数", Text("共 ") + record.doseCount + Text(" 剂"));

    ReportFreeGrid* grid = addTable(report.ReportHeader("处方报表"), 1.2, 0.2, 3);
    // The parameters are already set here, so a template without the section loses only the herb
    // table.
    if (!grid) {
        return nullptr;
    }
    const TextArray herbs = RecordLines::HerbLines(record.herbLines);
    // Three herbs go to a row, filled from left to right. 7 herbs need 7 / 3 + 1 = 3 rows; 6 herbs
    // also get 3, the last one empty, and no herbs still give one row.
    grid->SetRowCount(static_cast<int32_t>(herbs.Count() / 3 + 1));
    for (size_t i = 0; i < herbs.Count(); ++i) {
        // Index 4 lands in row 4 / 3 + 1 = 2 and column 4 % 3 + 1 = 2.
        const auto row = static_cast<int32_t>(i / 3 + 1);
        const auto column = static_cast<int32_t>(i % 3 + 1);
        grid->ColumnAt(column).Width = 5.2;
        grid->RowAt(row).Height = 1.0;
        setCell(*grid, row, column, HerbCellText(herbs[i]));
        grid->CellAt(row, column).Font.Point = 12;
    }
    return grid;
}

ReportFreeGrid* PrintSheets::FillChargeSheet(ReportObject& report, const PrintRecord& record)
{
    setVisitParticulars(report, record, Text("参数_患者"));
    setParameter(report, "参数_接诊医生", Text("接诊医生：") + record.doctor);

    ReportSection* section = report.ReportHeader("收费明细");
    ReportFreeGrid* grid = addTable(section, 0, 0, 5);
    // addTable returns null for a null section, so past this check the section is used without
    // another test.
    if (!grid) {
        return nullptr;
    }

    grid->RowAt(1).Height = 1.0;
    // The widths add up to 7.1 + 2.0 + 2.0 + 3.0 + 2.0 = 16.1, the width of the closing line and
    // the note below; all three have to change together.
    const std::pair<double, const char*> headers[] = {
        {7.1, "名称"}, {2.0, "数量"}, {2.0, "单价"}, {3.0, "总价"}, {2.0, "备注"}};
    for (int32_t k = 1; k <= 5; ++k) {
        grid->ColumnAt(k).Width = headers[k - 1].first;
        setCell(*grid, 1, k, headers[k - 1].second);
    }

    const TextArray rows = RecordLines::FeeLines(record.feeItems);
    // One row marked "消费" changes how the whole table is printed, rows before it included, so the
    // list is searched before any fee row is written.
    bool packageUsed = false;
    for (const Text& row : rows) {
        JsonObject item;
        item.Parse(row);
        if (item.GetString("5") == Text("消费")) {
            packageUsed = true;
            break;
        }
    }
    const auto product = [](const Text& quantity, const Text& price) {
        return Text::FromNumberFixed(Number::ParseLeading(quantity) * Number::ParseLeading(price), 2);
    };

    // Sums the rows below the heading, to place the closing line; the heading's own 1.0 comes in
    // with the 1.2 added at the end.
    double height = 0;
    int32_t tableRow = 2;
    for (const Text& row : rows) {
        grid->RowAt(tableRow).Height = 1.0;
        height += 1.0;
        JsonObject item;
        item.Parse(row);
        Text quantity = item.GetString("2");
        Text price = item.GetString("4");
        const Text remark = item.GetString("5");
        JsonObject package;
        package.Parse(item.GetString("6"));
        const Text packageText = package.GetString("recharge_amount") + Text("( + ") + package.GetString("gift_amount")
                                 + Text("）") + package.GetString("price_unit");
        Text total;
        // With a package in use, a row whose remark is "-" shows dashes for quantity, price and
        // total, and a row with another remark shows the package's amounts as its total. Without
        // one the total is quantity times price, except that two dashes under a "-" remark give a
        // dash.
        if (remark == Text("-")) {
            if (packageUsed) {
                quantity = "-";
                price = "-";
                total = "-";
            } else {
                total = quantity == Text("-") && price == Text("-") ? Text("-") : product(quantity, price);
            }
        } else {
            total = packageUsed ? packageText : product(quantity, price);
        }
        setCell(*grid, tableRow, 1, item.GetString("1"));
        setCell(*grid, tableRow, 2, quantity);
        setCell(*grid, tableRow, 3, price);
        setCell(*grid, tableRow, 5, remark);
        setCell(*grid, tableRow, 4, total);
        ++tableRow;
    }

    // tableRow now stands one past the last fee, or at 2 when there were none. The quantity here
    // is 1, so price and total are the same amount.
    grid->RowAt(tableRow).Height = 1.0;
    height += 1.0;
    JsonObject amounts;
    amounts.Parse(record.amountDetails);
    const Text herbAmount = amounts.GetString("prescription_amount");
    setCell(*grid, tableRow, 1, "中药材费用");
    setCell(*grid, tableRow, 2, packageUsed ? Text("-") : Text("1"));
    setCell(*grid, tableRow, 3, packageUsed ? Text("-") : herbAmount);
    setCell(*grid, tableRow, 5, "-");
    setCell(*grid, tableRow, 4, packageUsed ? Text("-") : herbAmount);

    // With two fee rows height is 3.0 before this step, while the table with its heading is 4.0
    // high. Adding 1.2 puts the line at 4.2, just below the table, and the note follows at 4.3.
    height += 1.2;
    if (ReportControl* control = section->Controls.Add(ReportControl::Line)) {
        control->Top = height;
        control->Width = 16.1;
        control->Height = 0;
        control->BackColor = 0x606060;
    }
    height += 0.1;
    if (ReportControl* control = section->Controls.Add(ReportControl::StaticBox)) {
        ReportStaticBox* note = control->AsStaticBox();
        note->Top = height;
        note->Width = 16.1;
        note->Height = 0.8;
        note->TextFormat.TextAlign = 34;
        note->Font.Point = 10;
        note->Font.Name = "微软雅黑";
        note->Text = "以下为空白区，无其他内容";
    }
    return grid;
}
