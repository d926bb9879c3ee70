/*
 * Fills the medical record, prescription and charge sheets and checks what a reader of the paper
 * would see. A test loads a template from the temporary program folder into the fixture's report,
 * has PrintSheets fill it from a print record, then compares parameters and grid cells. Four tests
 * also write the report to a PDF and search its text. Loading has to come before filling, as the
 * fill works on the parameters and sections the template declares.
 */
#include "print/PrintSheets.h"

#include "common/JsonObject.h"
#include "common/platform/ProgramFolder.h"
#include "common/report/ReportDocument.h"
#include "print/PrintRecord.h"
#include "print/PrintTestSupport.h"
#include "support/RecordLinesSample.h"

#include <QFile>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Fixed, so that the time printed on the sheet can be compared to the second.
const QDateTime kPrintTime(QDate(2026, 12, 17), QTime(10, 0, 0));

// The folder is declared first, so it is built before the other members and outlives them.
// GoogleTest makes a new fixture for each test, so a test may change m_record or overwrite a
// template without touching the next one.
class PrintSheetsTest : public ::testing::Test
{
protected:
    // The path is appended to the program folder as it is, with no separator added here.
    // ASSERT_TRUE in a void helper leaves only the helper: the failure is recorded and the calling
    // test goes on.
    void load(const char* relative)
    {
        ASSERT_TRUE(m_report.LoadFromFile(ProgramFolder::Path() + Text(relative))) << relative;
    }
    // The marker keeps a parameter the template does not declare apart from one that is declared
    // and empty, such as 参数_门诊号 on the record sheet.
    Text parameter(const char* name)
    {
        const ReportParameter* p = m_report.ParameterByName(name);
        return p ? p->AsString : Text("<undeclared>");
    }
    // Rows and columns count from 1. A position without a cell becomes empty text, so a missing
    // cell and an empty one compare equal.
    std::vector<std::vector<Text>> cells(const ReportFreeGrid& grid)
    {
        std::vector<std::vector<Text>> out;
        for (int32_t r = 1; r <= grid.RowCount(); ++r) {
            out.emplace_back();
            for (int32_t c = 1; c <= grid.ColumnCount(); ++c) {
                out.back().push_back(grid.FindCell(r, c) ? grid.FindCell(r, c)->Text : Text());
            }
        }
        return out;
    }
    // The sheet as a patient would get it: a PDF, read back as text.
    std::string pdfOf(const char* name, int expectedPages)
    {
        const QString pdf = m_folder.File(name);
        // The function returns a string, so the ASSERT macros, which return nothing, cannot be
        // used here. After a failed write the page count and the text searches fail as well.
        EXPECT_TRUE(ReportDocument::Build(m_report, kPrintTime).WritePdf(pdf));
        EXPECT_EQ(PdfPageCount(pdf), expectedPages) << name;
        // For a person to look at: VANTIRO_PRINT_PDFS names a folder that keeps a copy of each sheet.
        if (const char* keep = std::getenv("VANTIRO_PRINT_PDFS")) {
            QFile::copy(pdf, QString::fromUtf8(keep) + QLatin1Char('/') + QString::fromUtf8(name));
        }
        return PdfText(pdf);
    }

    PrintTestFolder m_folder;
    // The clinic name is handed over directly here; it does not come from the folder's basic.ini.
    PrintRecord m_record = PrintRecord::FromPrintData(ChargeVisitPrintData(), "杏林堂中医诊所");
    ReportObject m_report;
};

// Blanks are dropped on both sides, so "共 7 剂" is found even where the gap came out wider. Line
// breaks stay, so a piece must fit on one printed line; that is why long texts are given by their
// beginning, or in two parts like the delivery address. The order of the pieces is not checked.
void expectContains(const std::string& text, const std::vector<const char*>& pieces)
{
    for (const char* piece : pieces) {
        EXPECT_NE(WithoutBlanks(text).find(WithoutBlanks(piece)), std::string::npos) << piece << "\n--- in ---\n"
                                                                                     << text;
    }
}

} // namespace

TEST_F(PrintSheetsTest, MedicalRecordSheetGetsEveryParameterAndPrintsThem)
{
    load(PrintSheets::kRecordTemplate);
    PrintSheets::FillMedicalRecord(m_report, m_record);
    // Most 参数_ values carry their label, while the 数据_ values are bare because the sheet prints
    // those labels apart. A missing address leaves the label alone here, where the prescription
    // sheet puts a dash after it.
    const std::vector<std::pair<const char*, Text>> expected = {
        {"参数_门诊名称", "杏林堂中医诊所"},
        {"参数_就诊时间", "就诊时间：2026-12-17 08:10:00"},
        {"参数_病历编号", "病历编号：MZ20261217001"},
        {"参数_姓名", "姓名：张秀英"},
        {"参数_性别", "性别：女"},
        {"参数_年龄", "年龄：58"},
        {"参数_科室", "科室：中医科"},
        {"参数_联系方式", "联系方式：13805710321"},
        {"参数_住址", "住址："},
        {"数据_发病时间", "2026-12-10"},
        {"数据_主诉", "胃脘胀满三月余，食后尤甚"},
        {"数据_望闻问切", "面色萎黄，神疲乏力，舌淡苔白，脉细弱"},
        {"数据_现病史", m_record.presentIllness},
        {"数据_既往史", "慢性浅表性胃炎病史五年"},
        {"数据_过敏史", "青霉素过敏"},
        {"数据_辩证", "脾胃气虚证"},
        {"数据_治法", "健脾益气，和胃消痞"},
        {"数据_方药", "香砂六君子汤加减"},
        {"数据_诊断", "胃痞病"},
        {"参数_门诊号", ""},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(parameter(name), value) << name;
    }
    const std::string text = pdfOf("record.pdf", 1);
    expectContains(text,
                   {"杏林堂中医诊所",
                    "病历表",
                    "就诊时间：2026-12-17 08:10:00",
                    "病历编号：MZ20261217001",
                    "姓名：张秀英",
                    "性别：女",
                    "年龄：58",
                    "科室：中医科",
                    "联系方式：13805710321",
                    "发病日期：2026-12-10",
                    "主诉：",
                    "胃脘胀满三月余，食后尤甚",
                    "望闻问切：",
                    "现病史：",
                    "患者三月前因饮食不节",
                    "既往史：",
                    "过敏史：",
                    "青霉素过敏",
                    "辩证：",
                    "脾胃气虚证",
                    "治法：",
                    "健脾益气，和胃消痞",
                    "方药：",
                    "香砂六君子汤加减",
                    "诊断：",
                    "胃痞病",
                    "以下为空白区，无其他内容",
                    "打印时间：2026年12月17日 10:00:00"});
}

// A double slash in a record text stands for a line break: two of them in the present illness give
// three lines. A text without one passes through unchanged.
TEST_F(PrintSheetsTest, RecordTextsBreakTheirLinesWhereTheFormDoes)
{
    load(PrintSheets::kRecordTemplate);
    m_record.fourExaminations = Text("舌淡红，苔薄白//脉浮");
    m_record.presentIllness = Text("两天前受凉//头痛，鼻塞//流清涕");
    PrintSheets::FillMedicalRecord(m_report, m_record);
    EXPECT_EQ(parameter("数据_望闻问切"), Text("舌淡红，苔薄白\r\n脉浮"));
    EXPECT_EQ(parameter("数据_现病史"), Text("两天前受凉\r\n头痛，鼻塞\r\n流清涕"));
    EXPECT_EQ(parameter("数据_主诉"), m_record.chiefComplaint);

    const std::string text = pdfOf("record-lines.pdf", 1);
    EXPECT_EQ(text.find("//"), std::string::npos) << text;
    // Each piece on a line of its own, in order.
    size_t from = 0;
    // Each search starts where the last piece ended, which proves the order as well as the
    // presence.
    for (const char* piece : {"舌淡红，苔薄白", "脉浮", "两天前受凉", "头痛，鼻塞", "流清涕"}) {
        const size_t at = text.find(piece, from);
        ASSERT_NE(at, std::string::npos) << piece << "\n--- in ---\n" << text;
        // Only the first piece has nothing before it. For the others the stretch since the
        // previous piece must hold a newline.
        if (from > 0) {
            EXPECT_NE(text.substr(from, at - from).find('\n'), std::string::npos) << "no line break before " << piece;
        }
        // The size is in bytes, like the offsets from find: 脉浮 moves the start on by 6, not 2.
        from = at + std::string(piece).size();
    }
}

TEST_F(PrintSheetsTest, PrescriptionSheetGetsItsParametersAndHerbTable)
{
    load(PrintSheets::kPrescriptionTemplate);
    // The returned grid is the herb table inside the report, so the checks below see what the PDF
    // will print.
    ReportFreeGrid* grid = PrintSheets::FillPrescription(m_report, m_record);
    ASSERT_NE(grid, nullptr);
    const std::vector<std::pair<const char*, Text>> expected = {
        {"参数_门诊名称", "杏林堂中医诊所"},
        {"参数_就诊时间", "就诊时间：2026-12-17 08:10:00"},
        {"参数_病历编号", "病历编号：MZ20261217001"},
        {"参数_患者姓名", "姓名：张秀英"},
        {"参数_患者性别", "性别：女"},
        {"参数_患者年龄", "年龄：58"},
        {"参数_患者联系方式", "联系方式：13805710321"},
        {"参数_患者体型", "体型：-"},
        {"参数_科室", "科室：中医科"},
        {"参数_住址", "住址：-"},
        {"参数_临床诊断", "临床诊断：胃痞病"},
        {"参数_收件人", "收件人：张秀英"},
        {"参数_收件手机号", "手机号：13805710321"},
        {"参数_快递地址", "收件地址：浙江省杭州市西湖区文三路 138 号|3 幢 2 单元 501 室"},
        {"参数_服药说明", "服药方法：水煎服  每日一剂  早晚分服  饭后温服"},
        {"参数_医嘱事项", "医嘱事项：忌食生冷油腻"},
        {"参数_剂数", "共 7 剂"},
        {"参数_费别", "费别：自费"},
    };
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(parameter(name), value) << name;
    }
    EXPECT_DOUBLE_EQ(grid->Top, 1.2);
    EXPECT_DOUBLE_EQ(grid->Left, 0.2);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->ColumnCount(), 3);
    EXPECT_EQ(grid->ColLinePen.Color, 0xFFFFFFu);
    EXPECT_EQ(grid->RowLinePen.Color, 0xFFFFFFu);
    // Herbs run across in threes, so seven fill two rows and one cell of the third. The name is
    // padded with three spaces for each character it is short of five: 党参 gets 9, 炙甘草 gets 6. The
    // tisane note follows the dose in brackets.
    const std::vector<std::vector<Text>> expectedCells = {
        {"党参         12 g", "白术         9 g", "茯苓         15 g"},
        {"炙甘草      6 g", "陈皮         6 g", "广木香      6 g(后下)"},
        {"砂仁         3 g(后下)", "", ""},
    };
    EXPECT_EQ(cells(*grid), expectedCells);
    EXPECT_EQ(grid->CellAt(1, 1).Font.Name, Text("微软雅黑"));
    EXPECT_DOUBLE_EQ(grid->CellAt(1, 1).Font.Point, 12);
    EXPECT_DOUBLE_EQ(grid->ColumnAt(2).Width, 5.2);
    EXPECT_DOUBLE_EQ(grid->RowAt(3).Height, 1.0);

    const std::string text = pdfOf("prescription.pdf", 1);
    expectContains(text,
                   {"杏林堂中医诊所",
                    "处方笺",
                    "费别：自费",
                    "姓名：张秀英",
                    "体型：-",
                    "临床诊断：胃痞病",
                    "Rp.",
                    "党参",
                    "12 g",
                    "炙甘草",
                    "广木香",
                    "6 g(后下)",
                    "砂仁",
                    "3 g(后下)",
                    "服药方法：水煎服",
                    "饭后温服",
                    "共 7 剂",
                    "医嘱事项：忌食生冷油腻",
                    "收件人：张秀英",
                    "手机号：13805710321",
                    "收件地址：浙江省杭州市西湖区文三路",
                    "501 室"});
}

// The total of a row is quantity times unit price, 2 × 45.50 = 91.00 for the acupuncture. The cost
// of the herbs is not among the fee items; it comes as a last row of its own.
TEST_F(PrintSheetsTest, ChargeSheetRowsTotalLineAndNote)
{
    load(PrintSheets::kChargeTemplate);
    ReportFreeGrid* grid = PrintSheets::FillChargeSheet(m_report, m_record);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(parameter("参数_接诊医生"), Text("接诊医生：王若兰"));
    EXPECT_EQ(parameter("参数_患者姓名"), Text("姓名：张秀英"));
    EXPECT_EQ(parameter("参数_科室"), Text("科室：中医科"));
    const std::vector<std::vector<Text>> expectedCells = {
        {"名称", "数量", "单价", "总价", "备注"},
        {"医生挂号费", "1", "30.00", "30.00", "-"},
        {"针灸治疗", "2", "45.50", "91.00", "-"},
        {"中药材费用", "1", "86.45", "86.45", "-"},
    };
    EXPECT_EQ(cells(*grid), expectedCells);
    double width = 0;
    for (int32_t c = 1; c <= 5; ++c) {
        width += grid->ColumnAt(c).Width;
    }
    // The widths are summed as doubles, so the total is compared with a tolerance.
    EXPECT_NEAR(width, 16.1, 1e-9);
    const ReportSection* section = m_report.ReportHeader("收费明细");
    // Stops the test before the items below are reached by index. ChargeRowsFollowThePackageRules
    // finds the line at the same index 1.
    ASSERT_EQ(section->Controls.Count(), 3u);
    const ReportControl* line = section->Controls.Item(1);
    EXPECT_EQ(line->ControlType(), ReportControl::Line);
    // The 2 is the number of fee items, without the header and the herb cost row. Each further
    // item moves the line and the note down by 1, with the note 0.1 below the line.
    EXPECT_NEAR(line->Top, 2 + 2.2, 1e-9);
    EXPECT_EQ(line->BackColor, 0x606060);
    ReportControl* note = section->Controls.Item(2);
    ASSERT_NE(note->AsStaticBox(), nullptr);
    EXPECT_NEAR(note->Top, 2 + 2.3, 1e-9);
    EXPECT_EQ(note->TextFormat.TextAlign, 34);
    EXPECT_EQ(note->AsStaticBox()->Text, Text("以下为空白区，无其他内容"));

    const std::string text = pdfOf("bill.pdf", 1);
    expectContains(text,
                   {"杏林堂中医诊所",
                    "消费单",
                    "接诊医生：王若兰",
                    "名称",
                    "数量",
                    "单价",
                    "总价",
                    "备注",
                    "医生挂号费",
                    "30.00",
                    "针灸治疗",
                    "45.50",
                    "91.00",
                    "中药材费用",
                    "86.45",
                    "以下为空白区，无其他内容"});
}

// An item whose remark is exactly 消费 is paid from a package. Its total shows the package amounts
// instead of a product, and the other rows, herb cost included, show dashes for quantity, price
// and total.
TEST_F(PrintSheetsTest, ChargeRowsFollowThePackageRules)
{
    struct Case
    {
        const char* name;
        std::string feeItems;
        std::vector<std::vector<Text>> rows; // below the header
    };
    // The package is JSON kept as a string inside the item's JSON, hence the escaped quotes.
    // Amounts 6 and 2 with the unit 次 print as "6( + 2）次".
    const std::string package = R"("6":"{\"recharge_amount\":\"6\",\"gift_amount\":\"2\",\"price_unit\":\"次\"}")";
    // In an item, "1" is the name, "2" the quantity, "4" the unit price and "5" the remark. The
    // unit price prints as stored while a computed total gets two decimals: 2 × 15.5 gives 31.00.
    // Dashes for both give a dash, not zero. A bar parts items only outside their quoted texts.
    const std::vector<Case> cases = {
        {"no fee items", "", {{"中药材费用", "1", "9.90", "9.90", "-"}}},
        {"a package item hides the amounts of the others",
         R"({"1":"挂号费","2":"1","4":"30","5":"-"}|{"1":"推拿","2":"1","4":"80","5":"消费",)" + package + "}",
         {{"挂号费", "-", "-", "-", "-"},
          {"推拿", "1", "80", "6( + 2）次", "消费"},
          {"中药材费用", "-", "-", "-", "-"}}},
        {"a plain item multiplies",
         R"({"1":"艾灸","2":"2","4":"15.5","5":"-"})",
         {{"艾灸", "2", "15.5", "31.00", "-"}, {"中药材费用", "1", "9.90", "9.90", "-"}}},
        {"both amounts a dash",
         R"({"1":"赠送","2":"-","4":"-","5":"-"})",
         {{"赠送", "-", "-", "-", "-"}, {"中药材费用", "1", "9.90", "9.90", "-"}}},
        {"a package item without its package",
         R"({"1":"推拿","2":"1","4":"80","5":"消费"})",
         {{"推拿", "1", "80", "( + ）", "消费"}, {"中药材费用", "-", "-", "-", "-"}}},
        {"another remark without a package row",
         R"({"1":"拔罐","2":"3","4":"10","5":""})",
         {{"拔罐", "3", "10", "30.00", ""}, {"中药材费用", "1", "9.90", "9.90", "-"}}},
        {"the package word must match exactly",
         R"({"1":"推拿","2":"1","4":"80","5":"消费 "})",
         {{"推拿", "1", "80", "80.00", "消费 "}, {"中药材费用", "1", "9.90", "9.90", "-"}}},
        {"a bar inside an item name stays in its row",
         R"({"1":"针灸|电针","2":"1","4":"50","5":"-"})",
         {{"针灸|电针", "1", "50", "50.00", "-"}, {"中药材费用", "1", "9.90", "9.90", "-"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a newly loaded template, so its rows and the index of the line do
        // not depend on the case before.
        load(PrintSheets::kChargeTemplate);
        PrintRecord record;
        record.feeItems = Text::FromUtf8(c.feeItems);
        record.amountDetails = R"({"prescription_amount":"9.90"})";
        ReportFreeGrid* grid = PrintSheets::FillChargeSheet(m_report, record);
        ASSERT_NE(grid, nullptr);
        std::vector<std::vector<Text>> rows = cells(*grid);
        rows.erase(rows.begin());
        EXPECT_EQ(rows, c.rows);
        // The herb cost row is in every case, so the size is at least 1 and the subtraction cannot
        // wrap. No fee items give n = 0 and a line at 2.2; two give 4.2.
        const double n = static_cast<double>(c.rows.size() - 1);
        EXPECT_NEAR(m_report.ReportHeader("收费明细")->Controls.Item(1)->Top, n + 2.2, 1e-9);
    }
}

TEST_F(PrintSheetsTest, HerbTableLayoutAndCellTexts)
{
    // The values go into the JSON unescaped, so they must hold no quotes or backslashes.
    const auto herb = [](const char* name, const char* qty, const char* tisane) {
        return std::string(R"({"tcmname":")") + name + R"(","qty":")" + qty + R"(","sale_unit":"g","tisane":")" + tisane
               + "\"}";
    };
    struct Case
    {
        const char* name;
        std::string herbLines;
        int32_t rows;
        std::vector<Text> firstCells;
    };
    // The row counts follow n / 3 + 1 in whole numbers: no herb gives 1 row, two give 1, three
    // give 2. Padding stops at five characters, and a name of a single character gets none. A
    // piece that cannot be parsed still takes a cell, while blank pieces between separators do
    // not.
    const std::vector<Case> cases = {
        {"no herbs", "", 1, {}},
        {"only separators", "// // //", 1, {}},
        {"three herbs leave an empty second row",
         herb("人参", "9", "") + "//" + herb("黄芪", "30", "") + "//" + herb("当归", "6", ""),
         2,
         {"人参         9 g", "黄芪         30 g", "当归         6 g"}},
        {"names of one, three, four and five characters",
         herb("参", "1", "") + "//" + herb("炙甘草", "6", "") + "//" + herb("制何首乌", "12", "") + "//"
             + herb("川贝母粉末", "3", "冲服"),
         2,
         {"参1 g", "炙甘草      6 g", "制何首乌   12 g", "川贝母粉末3 g(冲服)"}},
        {"a dose of 1/2 stays in its line",
         herb("蜈蚣", "1/2", "自备") + "//" + herb("全蝎", "3", ""),
         1,
         {"蜈蚣         1/2 g(自备)", "全蝎         3 g"}},
        {"a piece that is not JSON prints a single space",
         "乱码//" + herb("大枣", "3", ""),
         1,
         {" ", "大枣         3 g"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(PrintSheets::kPrescriptionTemplate);
        PrintRecord record;
        record.herbLines = Text::FromUtf8(c.herbLines);
        ReportFreeGrid* grid = PrintSheets::FillPrescription(m_report, record);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->RowCount(), c.rows);
        std::vector<Text> texts;
        for (size_t i = 0; i < c.firstCells.size(); ++i) {
            // Turns the running index into a position: the fourth herb, i = 3, stands in row 2,
            // column 1.
            texts.push_back(grid->CellAt(static_cast<int32_t>(i / 3 + 1), static_cast<int32_t>(i % 3 + 1)).Text);
        }
        EXPECT_EQ(texts, c.firstCells);
        // Four usage texts are joined by two spaces each, so with all of them empty the three gaps
        // remain.
        EXPECT_EQ(parameter("参数_服药说明"), Text("服药方法：      ")) << "no usage codes: six spaces";
        EXPECT_EQ(parameter("参数_医嘱事项"), Text("医嘱事项："));
        EXPECT_EQ(parameter("参数_剂数"), Text("共  剂"));
    }
}

// The printed prescription and bill show the herbs and items of a record whose texts hold the lists'
// separators, as the editor, the visit history and the record view do.
TEST_F(PrintSheetsTest, HerbsAndItemsHoldingSeparatorsPrintWhole)
{
    JsonObject stored;
    ASSERT_TRUE(stored.Parse(RecordLinesSample::RecordText()));
    PrintRecord record;
    record.herbLines = stored.GetString("project_2");
    record.feeItems = stored.GetString("project_1");
    load(PrintSheets::kPrescriptionTemplate);
    ReportFreeGrid* herbs = PrintSheets::FillPrescription(m_report, record);
    ASSERT_NE(herbs, nullptr);
    const std::vector<Text> names = RecordLinesSample::HerbNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // All the sample's herbs are looked for in the first row, which has room for three.
        const Text cell = herbs->CellAt(1, static_cast<int32_t>(i + 1)).Text;
        // The dose follows the name in the same cell, so only the beginning is compared.
        EXPECT_EQ(cell.Left(names[i].Length()), names[i]) << i;
    }
    EXPECT_EQ(herbs->CellAt(1, 1).Text, Text("当归/尾//须10 g//包(先煎|后下)"));

    // This reads another template into the same report; the herbs pointer is not used from here
    // on.
    load(PrintSheets::kChargeTemplate);
    ReportFreeGrid* items = PrintSheets::FillChargeSheet(m_report, record);
    ASSERT_NE(items, nullptr);
    // Row 1 is the header, so the first item stands in row 2.
    EXPECT_EQ(items->CellAt(2, 1).Text, Text("推拿|按摩//肩"));
    EXPECT_EQ(items->CellAt(3, 1).Text, Text("艾灸 \"温\"\r\n]"));
}

TEST_F(PrintSheetsTest, ASheetWithoutItsSectionStillGetsItsParameters)
{
    // Replaces the template the fixture wrote, before it is loaded, with one that declares a
    // single parameter and no section.
    m_folder.Write("data/templates/模版_门诊_消费单.grf",
                   R"({"format":"vantiro-report","version":1,"parameters":[{"name":"参数_患者姓名"}]})");
    load(PrintSheets::kChargeTemplate);
    // Without the section there is no place for the table, so the fill returns null, yet the
    // parameter is set.
    EXPECT_EQ(PrintSheets::FillChargeSheet(m_report, m_record), nullptr);
    EXPECT_EQ(parameter("参数_患者姓名"), Text("姓名：张秀英"));
}
