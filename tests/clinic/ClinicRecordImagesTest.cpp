/*
 * Asks for a patient's past visits, opens one of their records, and follows a record's images from
 * upload to deletion. Replies arrive in order on one queue, and an upload request puts two
 * messages there: its own reply and a later announcement. Both have to be taken with next() before
 * another request is sent, or the following checks read the wrong message.
 */
#include "clinic/ClinicFixture.h"
#include "common/Text.h"
#include "core/Requests.h"
#include "support/clinic/ClinicJson.h"

#include <gtest/gtest.h>

// The clinic's side of a patient's past visits and of a record's images.

namespace {

class ClinicRecordImages : public ClinicFixture
{
protected:
    void SetUp() override
    {
        ClinicFixture::SetUp();
        startClinic();
        logInBySms(kOwner);
    }
};

TEST_F(ClinicRecordImages, PastVisitsAreListedNewestFirstAndEachRecordIsReturnedWithItsItem)
{
    Request_outpatient_1012(Text("P1012"));
    const std::vector<Json::Value> rows = rowsOf(next());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(TextMember(rows[0], "medical_record_number"), "MZ20261105012");
    EXPECT_EQ(TextMember(rows[0], "diagnosis"), "胃脘痛（脾胃虚寒证）");
    EXPECT_EQ(TextMember(rows[2], "medical_record_number"), "MZ2026091801");

    Request_outpatient_1013(Text("MZ2026091801"), 5);
    const Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    EXPECT_EQ(member(reply, "medical_record_number"), "MZ2026091801");
    // The number sent with the request comes back as "id" beside the record number, which lets a
    // caller match the reply to the item it asked for.
    EXPECT_EQ(member(reply, "id"), "5");
    EXPECT_EQ(TextMember(ParseJsonObject(member(reply, "data")).value_or(Json::Value()), "diagnosis"),
              "喉痹（风热证）");

    Request_outpatient_1013(Text("MZ0"), 1);
    EXPECT_EQ(member(next(), "state"), "0");
}

TEST_F(ClinicRecordImages, AnUploadIsAnnouncedAndAnImageCanBeDeleted)
{
    Request_outpatient_1017(Text("MZ20261217009"));
    Json::Value reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    EXPECT_EQ(member(reply, "url"), "https://clinic.vantiro.example/upload?medical_record_number=MZ20261217009");
    // The phone's upload, announced by the clinic on its own.
    reply = next();
    EXPECT_EQ(member(reply, "type"), "outpatient_1018");
    EXPECT_EQ(member(reply, "medical_record_number"), "MZ20261217009");
    const std::string tongue = "http://127.0.0.1:9/record-images/tongue.png";
    const std::string pulse = "http://127.0.0.1:9/record-images/pulse.png";
    // The addresses are joined by "|" with none at the end, so once one of the two is deleted the
    // other stands alone.
    EXPECT_EQ(member(reply, "images"), tongue + "|" + pulse);

    Request_outpatient_1019(Text("MZ20261217009"), Text::FromUtf8(pulse));
    reply = next();
    EXPECT_EQ(member(reply, "state"), "1");
    EXPECT_EQ(member(reply, "images"), tongue);
    // The image is already gone, so deleting it again is refused.
    Request_outpatient_1019(Text("MZ20261217009"), Text::FromUtf8(pulse));
    EXPECT_EQ(member(next(), "state"), "0");
    Request_outpatient_1017(Text("MZ0"));
    EXPECT_EQ(member(next(), "state"), "0");
    // Also proves that the refused upload request for MZ0 is not followed by an announcement, as
    // the accepted one was.
    expectNothingPending();
}

} // namespace
