/*
 * Answers to the history and record requests are built as JSON in the test and handed straight to
 * the page's reply handlers, each labelled with the id of the request just sent. The steps depend
 * on each other: the history list comes before the double click on a visit, and a request goes out
 * before its answer is labelled. The images take another path: a local HTTP server offers two
 * generated PNGs, and the page fetches them from the links stored in its consultation.
 */
#include "common/JsonObject.h"
#include "common/exui/ExuiOperations.h"
#include "common/exui/GridInspector.h"
#include "common/exui/TreeListEx.h"
#include "core/RequestsInFlight.h"
#include "core/ServerReply.h"
#include "outpatient/OutpatientPage.h"
#include "shell/MainWindow.h"
#include "support/LoopbackHttpServer.h"
#include "support/screen/ScreenWindowFixture.h"
#include "support/ui/PageOf.h"
#include "support/ui/TestImages.h"

#include <QColor>
#include <QTest>

#include <gtest/gtest.h>
#include <string>

// The right column of the outpatient page as a doctor sees it: a past visit opened into its record sheet, and
// the open record's images fetched from their links.

namespace {

class OutpatientHistoryScreen : public ScreenWindowFixture
{
protected:
    OutpatientPage& page() { return PageOf<OutpatientPage>(*window); }
};

Text visitRow(const char* number, const char* diagnosis, const char* doctor, const char* time)
{
    JsonObject row;
    row.SetString("medical_record_number", Text(number));
    row.SetString("diagnosis", Text(diagnosis));
    row.SetString("doctor", Text(doctor));
    row.SetString("time_appointment", Text(time));
    return row.ToText();
}

Text herb(const char* name, const char* qty, const char* tisane)
{
    JsonObject line;
    line.SetString("tcmname", Text(name));
    line.SetString("qty", Text(qty));
    line.SetString("sale_unit", Text("g"));
    line.SetString("tisane", Text(tisane));
    return line.ToText();
}

TEST_F(OutpatientHistoryScreen, APastRecordOpenAndTheRecordsImages)
{
    start();
    logIn();
    SetAttribute_TabPanelEx(window->pageContainer, TabPanelEx::kCurrentPage, 1);
    OutpatientPage& p = page();
    p.LayoutOutpatientPage();
    p.ResetConsultationForm();

    JsonObject list;
    list.SetString("state", Text("1"));
    list.SetString("data",
                   visitRow("MZ1", "胃脘痛（脾胃虚寒证）", "王若兰", "2026-11-05 10:20:00") + "|"
                       + visitRow("MZ2", "感冒（风寒束表证）", "沈济仁", "2026-09-18 09:05:00") + "|"
                       + visitRow("MZ3", "喉痹（风热证）", "沈济仁", "2026-09-18 08:30:00"));
    // The history the open visit's patient was asked for, as its answer.
    p.consultation.currentPatientId = Text("P1012");
    // Asking comes first because the answer below is labelled with LastId(): another request sent
    // in between would give the answer a wrong id.
    p.history.AskHistory(Text("P1012"), Text("孙海涛"));
    ServerReply history = ServerReply::FromText(list.ToText());
    history.request =
        RequestOnItsWay{RequestsInFlight::OnTheConnection().LastId(), "outpatient_1012", Text("P1012"), false, {}};
    p.history.OnReply_outpatient_1012(history);

    JsonObject record;
    record.SetString("module_list", Text("主诉-现病史-诊断-方药-"));
    record.SetString("chief_complaint", Text("胃脘隐痛反复半年，食后腹胀"));
    record.SetString("history_of_present_illness", Text("半年前饮食不节后出现胃脘隐痛，喜温喜按，神疲乏力，大便溏薄"));
    record.SetString("diagnosis", Text("胃脘痛（脾胃虚寒证）"));
    Text herbs;
    for (const Text& line : {herb("黄芪", "15", ""),
                             herb("桂枝", "9", ""),
                             herb("白芍", "12", ""),
                             herb("炙甘草", "6", ""),
                             herb("砂仁", "6", "后下"),
                             herb("党参", "12", ""),
                             herb("大枣", "10", "")}) {
        // Each herb is followed by "//", the last one included, whereas the visits above are
        // joined by "|" with none at the end.
        herbs += line + "//";
    }
    record.SetString("project_2", herbs);
    // This is the number of doses, not of herbs; that seven herbs are listed above is a
    // coincidence.
    record.SetString("project_2_number", Text("7"));
    record.SetString("project_2_med_instr",
                     Text(R"({"1":"1日1剂","2":"1日2次","3":"每次150ml","4":"饭后服用","5":"忌生冷油腻，规律饮食"})"));
    record.SetString("amount_details", Text(R"({"charge_amount":"126.00","prescription_amount":"96.00"})"));
    record.SetString("time_appointment", Text("2026-11-05 10:20:00"));
    JsonObject detail;
    detail.SetString("state", Text("1"));
    detail.SetString("medical_record_number", Text("MZ1"));
    detail.SetString("id", Text("1"));
    // The record goes in as text, so "data" is a JSON string that has to be parsed a second time,
    // not a nested object.
    detail.SetString("data", record.ToText());
    // The double click asks for the record and the tree waits for it; its answer draws it.
    ControlEventArgs open;
    open.values = {0, 0, 0, TreeListEx::kItemPickCode, 0, 0, 0, 0};
    window->ServeControlEvent(ControlEventKind::TreeListItemDoubleClicked, &p.visitHistoryTree, open);
    ServerReply sheet = ServerReply::FromText(detail.ToText());
    // The label must match the double click just served: its request id, and MZ1, the same record
    // number the answer carries.
    sheet.request =
        RequestOnItsWay{RequestsInFlight::OnTheConnection().LastId(), "outpatient_1013", Text("MZ1"), false, {}};
    p.history.OnReply_outpatient_1013(sheet);
    // Stops the test before the picture is taken if the record was not laid out in the tree.
    ASSERT_GT(GetItemSize_TreeListEx(p.visitHistoryTree, 1), 50);
    shot("history");

    LoopbackHttpServer images;
    // Different sizes and colours let the two images be told apart in the picture; the check below
    // asks only whether each cell has one.
    const ByteBuffer tongue = SolidPng(300, QColor(214, 120, 120));
    const ByteBuffer pulse = SolidPng(200, QColor(110, 150, 210));
    LoopbackHttpResponse first;
    // The length is passed explicitly because PNG data contains zero bytes, and a string built
    // from the pointer alone would end at the first of them.
    first.body = std::string(reinterpret_cast<const char*>(tongue.Data()), tongue.Size());
    LoopbackHttpResponse second;
    second.body = std::string(reinterpret_cast<const char*>(pulse.Data()), pulse.Size());
    images.Serve("/tongue.png", first);
    images.Serve("/pulse.png", second);
    // The open record is set by hand and is none of the three visits in the history, so the images
    // belong to the consultation and not to the sheet opened above.
    p.consultation.currentRecordNumber = Text("MZ9");
    p.consultation.recordImageUrls = {Text::FromUtf8(images.Url("/tongue.png")),
                                      Text::FromUtf8(images.Url("/pulse.png"))};
    ControlEventArgs nav;
    nav.values[0] = 3;
    window->ServeControlEvent(ControlEventKind::ToolBarButtonSelected, &p.outpatientSubNavBar, nav);
    // The images arrive asynchronously, so the wait keeps the event loop running until rows 0 and
    // 1 both hold one. The server is a local of this test and therefore outlives the wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return GridInspector::ElementHasImage(p.recordImageGrid, 0, 0, 1)
                   && GridInspector::ElementHasImage(p.recordImageGrid, 1, 0, 1);
        },
        lookUpPromisedMs()));
    shot("images");
}

} // namespace
