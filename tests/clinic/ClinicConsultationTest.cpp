/*
 * Checks the two look-ups of a consultation, patient details and a stored address, each with a
 * known ID and with IDs that must be refused. They differ in shape: the details are members of the
 * reply itself, while the address lies in JSON text nested two levels deep.
 */
#include "clinic/ClinicFixture.h"
#include "common/Text.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <sstream>

namespace {

class ClinicConsultation : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }

    // Text that does not parse fails the test with the parser's message, but the test goes on with
    // whatever value was read.
    static Json::Value parsed(const std::string& text)
    {
        Json::Value value;
        std::istringstream in(text);
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &value, &errors)) << errors;
        return value;
    }
};

TEST_F(ClinicConsultation, PatientDetailsComeAtTheReplysTopLevel)
{
    Request_outpatient_1006(Text("P1001"));
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "type"), "outpatient_1006");
    EXPECT_EQ(member(reply, "state"), "1");
    EXPECT_EQ(member(reply, "name"), "张秀英");
    EXPECT_EQ(member(reply, "marital_status"), "1");
    EXPECT_EQ(member(reply, "occupation"), "退休教师");

    for (const char* unknown : {"P9999", ""}) {
        Request_outpatient_1006(Text(unknown));
        const Json::Value refused = next();
        EXPECT_EQ(member(refused, "state"), "0") << unknown;
        // A refusal carries no name, so no patient's details come with it.
        EXPECT_EQ(member(refused, "name"), "") << unknown;
    }
}

TEST_F(ClinicConsultation, AStoredAddressIsOneAddressRow)
{
    Request_outpatient_1016(Text("AP1001"));
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    const Json::Value row = parsed(member(reply, "data"));
    EXPECT_EQ(TextMember(row, "ID"), "AP1001");
    // The row's own data is JSON text again, so it needs a second parse before its members can be
    // read.
    const Json::Value address = parsed(TextMember(row, "data"));
    EXPECT_EQ(TextMember(address, "name"), "张秀英");
    EXPECT_EQ(TextMember(address, "phone_number"), "13805710321");
    EXPECT_EQ(TextMember(address, "address"), "浙江省杭州市西湖区文三路 138 号|3 幢 2 单元 501 室");

    // P1001 is a known patient, but a patient's ID is not accepted as an address ID; the stored
    // address is AP1001.
    for (const char* unknown : {"P1001", "AP9999", ""}) {
        Request_outpatient_1016(Text(unknown));
        EXPECT_EQ(member(next(), "state"), "0") << unknown;
    }
}

} // namespace
