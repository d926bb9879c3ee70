/*
 * Checks the values the application's global variables hold before anything has changed them. The
 * show overloads turn globals of unlike types into short tagged strings, so one table can compare
 * them all and a change of type shows up as well as a change of value. Three constants copy the
 * server address, the version and the port while static objects are still being initialised, and
 * the second test compares those copies once main() is running.
 */
#include "core/AppGlobals.h"

#include "common/TextArray.h"
#include "core/LoginSession.h"
#include "core/RowCaches.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::string show(const Text& text)
{
    return "text \"" + text.ToUtf8() + "\"";
}
// Gives the row count alone. That is enough here, since the expected "rows 0" leaves no content to
// compare.
std::string show(const TextArray& rows)
{
    return "rows " + std::to_string(rows.size());
}
std::string show(const ByteBuffer& bytes)
{
    return "bytes " + std::to_string(bytes.Size());
}
std::string show(int32_t value)
{
    return "int " + std::to_string(value);
}
// An exact match for a uint16_t, which would otherwise be promoted and take the int32_t overload.
// This is why serverPort reads "port 20061" and not "int 20061".
std::string show(uint16_t value)
{
    return "port " + std::to_string(value);
}
// Takes the atomic by reference because it cannot be copied. The tag keeps flags apart from plain
// integers: a 0 reads "flag 0" here and "int 0" above.
std::string show(const std::atomic<int32_t>& flag)
{
    return "flag " + std::to_string(flag.load());
}
// Tells null from set and leaves out the address, which can differ from run to run.
std::string show(const ClientApplication* pointer)
{
    return pointer ? "pointer set" : "pointer null";
}

// Read during static initialisation, before main() and in an order the linker chooses: the globals must
// already hold their values.
const std::string kAddressSeenAtStart = serverAddress.ToUtf8();
const std::string kVersionSeenAtStart = clientVersion.ToUtf8();
const std::string kPortSeenAtStart = show(serverPort);

} // namespace

// Each test runs in a process of its own under CTest, so this one sees the values untouched.
TEST(AppGlobals, EveryValueStartsWithItsInitialValue)
{
    struct Row
    {
        const char* name;
        std::string actual;
        std::string expected;
    };
    // Both strings of a row are built here, before the first comparison. The address row joins its
    // pieces at compile time, so VANTIRO_SERVER_ADDRESS has to be a string literal.
    const Row rows[] = {
        {"LoginSession::account", show(LoginSession::account), "text \"\""},
        {"LoginSession::password", show(LoginSession::password), "text \"\""},
        {"LoginSession::openId", show(LoginSession::openId), "text \"\""},
        {"LoginSession::clinicId", show(LoginSession::clinicId), "text \"\""},
        {"LoginSession::loggedIn", show(LoginSession::loggedIn), "int 0"},
        {"appInstance", show(appInstance), "pointer null"},
        {"connectionUp", show(connectionUp), "flag 0"},
        {"serverAddress", show(serverAddress), "text \"" VANTIRO_SERVER_ADDRESS "\""},
        {"serverPort", show(serverPort), "port 20061"},
        {"clientVersion", show(clientVersion), "text \"1.0.0.22\""},
        {"screenWidth", show(screenWidth), "int 0"},
        {"screenHeight", show(screenHeight), "int 0"},
        {"taskbarThickness", show(taskbarThickness), "int 0"},
        {"fontYaHei18", show(fontYaHei18), "bytes 0"},
        {"fontYaHei16", show(fontYaHei16), "bytes 0"},
        {"fontYaHei14", show(fontYaHei14), "bytes 0"},
        {"fontYaHei12", show(fontYaHei12), "bytes 0"},
        {"visitRows", show(visitRows), "rows 0"},
        {"patientSearchRows", show(patientSearchRows), "rows 0"},
        {"visitHistoryRows", show(visitHistoryRows), "rows 0"},
        {"chargeItemRows", show(chargeItemRows), "rows 0"},
        {"addressRows", show(addressRows), "rows 0"},
        {"chargeQueueRows", show(chargeQueueRows), "rows 0"},
        {"dispensingQueueRows", show(dispensingQueueRows), "rows 0"},
        {"patientListRows", show(patientListRows), "rows 0"},
        {"patientPackageRows", show(patientPackageRows), "rows 0"},
        {"patientPackageFields", show(patientPackageFields), "rows 0"},
        {"departmentRows", show(departmentRows), "rows 0"},
        {"staffRows", show(staffRows), "rows 0"},
        {"registrationFeeRows", show(registrationFeeRows), "rows 0"},
        {"treatmentFeeRows", show(treatmentFeeRows), "rows 0"},
        {"otherFeeRows", show(otherFeeRows), "rows 0"},
        {"cardPackageRows", show(cardPackageRows), "rows 0"},
        {"printTemplateKind", show(printTemplateKind), "text \"\""},
        {"PrintData", show(PrintData), "text \"\""},
        {"reportConnectionString", show(reportConnectionString), "text \"\""},
        {"catalogPageNumber", show(catalogPageNumber), "int 0"},
        {"receiptPageNumber", show(receiptPageNumber), "int 0"},
        {"templateTopCategoryName", show(templateTopCategoryName), "text \"\""},
        {"templateLeftCategoryName", show(templateLeftCategoryName), "text \"\""},
        {"templateTopCategoryId", show(templateTopCategoryId), "text \"\""},
        {"templateLeftCategoryId", show(templateLeftCategoryId), "text \"\""},
        {"updateDownloadFinished", show(updateDownloadFinished), "flag 0"},
    };
    for (const Row& row : rows) {
        // EXPECT_EQ carries on after a mismatch, so one run reports every wrong global, and the
        // trace names the one a failure belongs to.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.actual, row.expected);
    }
}

// The reading is already over when this body runs; it only compares the copies. A global
// initialised after these constants would have been copied before it had its value, and that would
// show here even when the table above passes.
TEST(AppGlobals, BuiltInValuesAreReadyDuringStaticInitialisation)
{
    EXPECT_EQ(kAddressSeenAtStart, VANTIRO_SERVER_ADDRESS);
    EXPECT_EQ(kVersionSeenAtStart, "1.0.0.22");
    EXPECT_EQ(kPortSeenAtStart, "port 20061");
}
