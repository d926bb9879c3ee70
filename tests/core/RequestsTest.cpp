/*
 * Sends the client's requests into a capturing sink and compares the UTF-16 bodies with expected
 * JSON texts. A table pairs a deferred call with its golden text; the fixture runs the call, takes
 * the one frame, checks its encoding and replaces encrypted members with stars after checking them
 * against a test key pair. The table runs once logged in and once logged out, while separate tests
 * cover exact bytes, repeated log-in encryption, a missing sink and concurrent senders. Login
 * state, key folder, sink and the in-flight record are shared beyond one call, so login texts must
 * be set before sending and the record cleared between table cases.
 */
#include "core/Requests.h"

#include "RequestCapture.h"
#include "common/JsonObject.h"
#include "core/LoginSession.h"
#include "core/PasswordEncryption.h"
#include "core/RequestsInFlight.h"
#include "support/RsaTestKeys.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A member that carries an encrypted password: checked by decryption, then compared as "*".
struct CipherMember
{
    // Names the JSON member to read from the sent message and to mask; the golden text must hold
    // "*" under the same name.
    const char* member;
    // Picks the check: true means the block was made with the private key and is recovered with
    // the public one, false means it was made with the public key and is decrypted with the
    // private one.
    bool privateKey;
    // A std::string built with an explicit length, because a plain C string would stop before the
    // zero. "secret1" is 7 bytes plus the zero, so 8; an empty password is still one zero byte.
    std::string message; // the ANSI bytes with the terminating zero
};

// One row of the table. The same row serves the logged-in and the logged-out test, so the golden
// text is written for the logged-in state only and adjusted for the other.
struct RequestCase
{
    // Shown in the failure trace. It differs from the wire type where one type has several rows,
    // as with outpatient_6001FirstView and outpatient_6001SortedPage.
    const char* name;
    // Held as a callable so that building the table sends nothing; the request reads the login
    // state when sendAndCapture runs it.
    std::function<void()> send;
    // Whether the type carries "account" and "password" from the login state.
    bool credentials;
    // The wire text while logged in as 13800138000 with the credential C0FFEE.
    const char* golden;
    // Empty for most rows, which are then compared as the exact text sent. A row with entries is
    // parsed, checked and written out again before the comparison.
    std::vector<CipherMember> ciphers = {};
};

// Gives outpatient_3002 its nested object. The golden text carries it as a real JSON object under
// "address_data", unlike the "data" members, which are JSON texts escaped inside a string. The
// quotation marks in the address show that escaping also works one level down.
JsonObject deliveryAddress()
{
    // The order of these calls does not matter: the golden text lists address, name and
    // phone_number, sorted by member name.
    JsonObject address;
    address.SetString("name", "李四");
    address.SetString("phone_number", "13700000000");
    address.SetString("address", "北京市朝阳区\"幸福\"里");
    return address;
}

// Builds the table afresh on each call. Golden members stand in byte order, so capitals come
// first: "ID", then "ServiceType", then "account". The credentials flag is true only where account
// and password come from the login state; logon_code has an "account" too, but it is the argument,
// so its flag is false. A row with a new type also changes the count of distinct types checked in
// the first test.
std::vector<RequestCase> requestCases()
{
    // Rows worth knowing before a change: only the exact method "1" encrypts the log-in password,
    // so "1 " with a space sends it as typed. Numbers travel as strings, such as "p":"12" and
    // "id":"-1". The amounts of 1007 and 1009 are read from text and rounded to two decimals,
    // halves away from zero: " 12.5 元" gives 12.50, "2.675" gives 2.68, "1.005" gives 1.01,
    // "-2.345" gives -2.35, and an empty text or "abc" gives 0.00. Printing the binary double
    // nearest 1.005 would give 1.00 instead.
    return {
        // Account and log-in.
        {"version", [] { Request_version(); }, false, R"({"number":"1.0.0.22","type":"version"})"},
        {"register",
         [] { Request_register("仁和堂", "13912345678", "secret1", "", "123456"); },
         false,
         R"({"ClinicName":"仁和堂","account":"13912345678","message_code":"123456","password":"*","pw":"*","type":"register"})",
         {{"password", false, std::string("secret1\0", 8)}, {"pw", false, std::string(1, '\0')}}},
        {"logonPassword",
         [] { Request_logon("1", "13912345678", "密码abc"); },
         false,
         R"({"account":"13912345678","method":"1","password":"*","password_1":"*","type":"logon"})",
         {{"password",
           true,
           std::string("\xC3\xDC\xC2\xEB"
                       "abc\0",
                       8)},
          {"password_1",
           false,
           std::string("\xC3\xDC\xC2\xEB"
                       "abc\0",
                       8)}}},
        {"logonCode",
         [] { Request_logon("2", "13912345678", "654321"); },
         false,
         R"({"account":"13912345678","method":"2","password":"654321","type":"logon"})"},
        {"logonOtherMethod",
         [] { Request_logon("1 ", "13912345678", "654321"); },
         false,
         R"({"account":"13912345678","method":"1 ","password":"654321","type":"logon"})"},
        {"register_code",
         [] { Request_register_code("13912345678"); },
         false,
         R"({"account":"13912345678","type":"register_code"})"},
        {"logon_code",
         [] { Request_logon_code("13912345678"); },
         false,
         R"({"account":"13912345678","type":"logon_code"})"},
        {"outpatient_wx_1000",
         [] { Request_outpatient_wx_1000(); },
         true,
         R"({"account":"13800138000","password":"C0FFEE","type":"outpatient_wx_1000"})"},
        {"outpatient_wx_1002", [] { Request_outpatient_wx_1002(); }, false, R"({"type":"outpatient_wx_1002"})"},

        // Home, outpatient, charge and pharmacy pages.
        {"outpatient_100",
         [] { Request_outpatient_100(); },
         true,
         R"({"account":"13800138000","password":"C0FFEE","type":"outpatient_100"})"},
        {"outpatient_101",
         [] { Request_outpatient_101("今日"); },
         true,
         R"({"account":"13800138000","password":"C0FFEE","time":"今日","type":"outpatient_101"})"},
        {"outpatient_1000",
         [] { Request_outpatient_1000("张医生"); },
         true,
         R"({"account":"13800138000","doctor":"张医生","password":"C0FFEE","type":"outpatient_1000"})"},
        {"outpatient_1001",
         [] { Request_outpatient_1001(); },
         true,
         R"({"account":"13800138000","p":"0","password":"C0FFEE","type":"outpatient_1001"})"},
        {"outpatient_1002",
         [] { Request_outpatient_1002("黄芪"); },
         true,
         R"({"account":"13800138000","conditions":"黄芪","password":"C0FFEE","type":"outpatient_1002"})"},
        {"outpatient_1003NoVisitOpen",
         [] { Request_outpatient_1003(""); },
         true,
         R"({"account":"13800138000","medical_record_number":"","password":"C0FFEE","type":"outpatient_1003"})"},
        {"outpatient_1004",
         [] { Request_outpatient_1004("", "1391"); },
         true,
         R"({"account":"13800138000","name":"","password":"C0FFEE","phone_number":"1391","type":"outpatient_1004"})"},
        {"outpatient_1005",
         [] { Request_outpatient_1005("H001", "先煎"); },
         true,
         R"({"account":"13800138000","herbid":"H001","password":"C0FFEE","tisane":"先煎","type":"outpatient_1005"})"},
        {"outpatient_1006",
         [] { Request_outpatient_1006("P100"); },
         true,
         R"({"account":"13800138000","password":"C0FFEE","patient_id":"P100","type":"outpatient_1006"})"},
        {"outpatient_1007",
         [] { Request_outpatient_1007("MR001", R"({"chief":"头痛"})", R"({"name":"王五"})", " 12.5 元", "", "2.675"); },
         true,
         R"({"account":"13800138000","amount_details":"{\"charge_amount\":\"12.50\",\"item_amount\":\"0.00\",\"prescription_amount\":\"2.68\"}","data":"{\"chief\":\"头痛\"}","data_patient":"{\"name\":\"王五\"}","medical_record_number":"MR001","password":"C0FFEE","type":"outpatient_1007"})"},
        {"outpatient_1008",
         [] { Request_outpatient_1008("MR002"); },
         true,
         R"({"account":"13800138000","medical_record_number":"MR002","password":"C0FFEE","type":"outpatient_1008"})"},
        {"outpatient_1009",
         [] { Request_outpatient_1009("MR001", "{}", "{}", "1.005", "abc", "-2.345"); },
         true,
         R"({"account":"13800138000","amount_details":"{\"charge_amount\":\"1.01\",\"item_amount\":\"0.00\",\"prescription_amount\":\"-2.35\"}","data":"{}","data_patient":"{}","medical_record_number":"MR001","password":"C0FFEE","type":"outpatient_1009"})"},
        {"outpatient_1010",
         [] { Request_outpatient_1010("MR003"); },
         true,
         R"({"account":"13800138000","medical_record_number":"MR003","password":"C0FFEE","type":"outpatient_1010"})"},
        {"outpatient_1012",
         [] { Request_outpatient_1012("P100"); },
         true,
         R"({"ID":"P100","account":"13800138000","password":"C0FFEE","type":"outpatient_1012"})"},
        {"outpatient_1013",
         [] { Request_outpatient_1013("MR004", -1); },
         true,
         R"({"account":"13800138000","id":"-1","medical_record_number":"MR004","password":"C0FFEE","type":"outpatient_1013"})"},
        {"outpatient_1014",
         [] { Request_outpatient_1014("针灸"); },
         true,
         R"({"account":"13800138000","content":"针灸","password":"C0FFEE","type":"outpatient_1014"})"},
        {"outpatient_1015",
         [] { Request_outpatient_1015("北京"); },
         true,
         R"({"account":"13800138000","content":"北京","password":"C0FFEE","type":"outpatient_1015"})"},
        {"outpatient_1016",
         [] { Request_outpatient_1016("A77"); },
         true,
         R"({"account":"13800138000","content":"A77","password":"C0FFEE","type":"outpatient_1016"})"},
        {"outpatient_1017",
         [] { Request_outpatient_1017("MR005"); },
         true,
         R"({"account":"13800138000","medical_record_number":"MR005","password":"C0FFEE","type":"outpatient_1017"})"},
        {"outpatient_1019",
         [] { Request_outpatient_1019("MR005", "http://img.example/1.png"); },
         true,
         R"({"account":"13800138000","medical_record_number":"MR005","password":"C0FFEE","type":"outpatient_1019","url":"http://img.example/1.png"})"},
        {"outpatient_2000",
         [] { Request_outpatient_2000(); },
         true,
         R"({"account":"13800138000","p":"0","password":"C0FFEE","type":"outpatient_2000"})"},
        {"outpatient_2001",
         [] { Request_outpatient_2001("MR006"); },
         true,
         R"({"account":"13800138000","medical_record_number":"MR006","password":"C0FFEE","type":"outpatient_2001"})"},
        {"outpatient_2002",
         [] {
             // All nine arguments are texts, so a swapped pair would still compile; distinct
             // values reveal it in the golden text. Unlike the amounts of 1007, "80.5" and "-19.5"
             // go out as passed, without a second decimal, and the empty last argument is still
             // sent as "project_1".
             Request_outpatient_2002("MR006", "P200", "会员账号", "欠费", "80.5", "-19.5", "套餐A", "13912345678", "");
         },
         true,
         R"({"account":"13800138000","actual_received_amount":"80.5","medical_record_number":"MR006","package_description":"套餐A","password":"C0FFEE","patient_id":"P200","payment_method":"会员账号","payment_status":"欠费","phone_number":"13912345678","project_1":"","type":"outpatient_2002","unpaid_amount":"-19.5"})"},
        {"outpatient_2003",
         [] { Request_outpatient_2003("13912345678"); },
         true,
         R"({"account":"13800138000","password":"C0FFEE","phone_number":"13912345678","type":"outpatient_2003"})"},
        {"outpatient_3000",
         [] { Request_outpatient_3000(); },
         true,
         R"({"account":"13800138000","p":"0","password":"C0FFEE","type":"outpatient_3000"})"},
        {"outpatient_3001",
         [] { Request_outpatient_3001("MR007"); },
         true,
         R"({"account":"13800138000","medical_record_number":"MR007","password":"C0FFEE","type":"outpatient_3001"})"},
        {"outpatient_3002",
         [] { Request_outpatient_3002("MR007", deliveryAddress()); },
         true,
         R"({"account":"13800138000","address_data":{"address":"北京市朝阳区\"幸福\"里","name":"李四","phone_number":"13700000000"},"medical_record_number":"MR007","password":"C0FFEE","type":"outpatient_3002"})"},

        // Patients page and packages.
        {"outpatient_4000",
         [] { Request_outpatient_4000(); },
         true,
         R"({"account":"13800138000","p":"0","password":"C0FFEE","type":"outpatient_4000"})"},
        {"outpatient_4001",
         [] { Request_outpatient_4001(R"({"name":"赵六"})"); },
         true,
         R"({"account":"13800138000","data":"{\"name\":\"赵六\"}","password":"C0FFEE","type":"outpatient_4001"})"},
        {"outpatient_4002",
         [] { Request_outpatient_4002("P300"); },
         true,
         R"({"ID":"P300","account":"13800138000","password":"C0FFEE","type":"outpatient_4002"})"},
        {"outpatient_4003",
         [] { Request_outpatient_4003(R"({"patient_id":"P300"})"); },
         true,
         R"({"account":"13800138000","data":"{\"patient_id\":\"P300\"}","password":"C0FFEE","type":"outpatient_4003"})"},
        {"outpatient_4004",
         [] { Request_outpatient_4004("P300"); },
         true,
         R"({"ID":"P300","account":"13800138000","password":"C0FFEE","type":"outpatient_4004"})"},
        {"outpatient_4005",
         [] { Request_outpatient_4005("MR008"); },
         true,
         R"({"account":"13800138000","medical_record_number":"MR008","password":"C0FFEE","type":"outpatient_4005"})"},
        {"outpatient_4006",
         [] { Request_outpatient_4006("13912345678", R"({"ID":"1"}&&&)"); },
         true,
         R"({"ID":"13912345678","account":"13800138000","data":"{\"ID\":\"1\"}&&&","password":"C0FFEE","type":"outpatient_4006"})"},
        {"outpatient_4006NoPackage",
         [] { Request_outpatient_4006("13912345678", ""); },
         true,
         R"({"ID":"13912345678","account":"13800138000","data":"","password":"C0FFEE","type":"outpatient_4006"})"},
        {"outpatient_4007_code",
         [] { Request_outpatient_4007_code("赵六", "13912345678"); },
         false,
         R"({"name":"赵六","phone_number":"13912345678","type":"outpatient_4007_code"})"},
        {"outpatient_4008",
         [] { Request_outpatient_4008("P300", "13700000000", "13912345678", "8888"); },
         true,
         R"({"account":"13800138000","code":"8888","id_1":"P300","id_2":"13912345678","password":"C0FFEE","phone_number":"13700000000","type":"outpatient_4008"})"},
        {"outpatient_4009",
         [] { Request_outpatient_4009("13912345678", R"({"ID":"1"})"); },
         true,
         R"({"account":"13800138000","data":"{\"ID\":\"1\"}","packages_id":"13912345678","password":"C0FFEE","type":"outpatient_4009"})"},

        // Inventory and purchasing.
        {"outpatient_6000",
         [] { Request_outpatient_6000(R"({"name":"当归"})"); },
         true,
         R"({"account":"13800138000","data":"{\"name\":\"当归\"}","password":"C0FFEE","type":"outpatient_6000"})"},
        {"outpatient_6001FirstView",
         [] { Request_outpatient_6001("", 1, "", "ASC"); },
         true,
         R"({"account":"13800138000","p":"1","password":"C0FFEE","search":"","sort":"ASC","sort_name":"","type":"outpatient_6001"})"},
        {"outpatient_6001SortedPage",
         [] { Request_outpatient_6001("黄", 12, "药品名", "DESC"); },
         true,
         R"({"account":"13800138000","p":"12","password":"C0FFEE","search":"黄","sort":"DESC","sort_name":"药品名","type":"outpatient_6001"})"},
        {"outpatient_6002",
         [] { Request_outpatient_6002("当归", "甘肃"); },
         true,
         R"({"account":"13800138000","name":"当归","origin":"甘肃","password":"C0FFEE","type":"outpatient_6002"})"},
        {"outpatient_6003",
         [] { Request_outpatient_6003("当"); },
         true,
         R"({"account":"13800138000","password":"C0FFEE","search":"当","type":"outpatient_6003"})"},
        {"outpatient_6004",
         [] { Request_outpatient_6004("{\"h\":\"1\"}\r\n{\"l\":\"1\"}\r\n"); },
         true,
         R"({"account":"13800138000","data":"{\"h\":\"1\"}\r\n{\"l\":\"1\"}\r\n","password":"C0FFEE","type":"outpatient_6004"})"},
        {"outpatient_6005",
         [] { Request_outpatient_6005("H9"); },
         true,
         R"({"account":"13800138000","herbid":"H9","password":"C0FFEE","type":"outpatient_6005"})"},
        {"outpatient_6006",
         [] { Request_outpatient_6006("H9"); },
         true,
         R"({"account":"13800138000","herbid":"H9","password":"C0FFEE","type":"outpatient_6006"})"},
        {"outpatient_6007",
         [] { Request_outpatient_6007(R"({"herbid":"H9"})"); },
         true,
         R"({"account":"13800138000","data":"{\"herbid\":\"H9\"}","password":"C0FFEE","type":"outpatient_6007"})"},
        {"outpatient_6008",
         [] { Request_outpatient_6008("", 1, "", "ASC"); },
         true,
         R"({"account":"13800138000","p":"1","password":"C0FFEE","search":"","sort":"ASC","sort_name":"","type":"outpatient_6008"})"},
        {"outpatient_6009",
         [] { Request_outpatient_6009("R1"); },
         true,
         R"({"account":"13800138000","id":"R1","password":"C0FFEE","type":"outpatient_6009"})"},

        // Clinic administration.
        {"outpatient_8000",
         [] { Request_outpatient_8000(R"({"DepartmentName":"内科"})"); },
         true,
         R"({"account":"13800138000","data":"{\"DepartmentName\":\"内科\"}","password":"C0FFEE","type":"outpatient_8000"})"},
        {"outpatient_8001",
         [] { Request_outpatient_8001(); },
         true,
         R"({"account":"13800138000","password":"C0FFEE","type":"outpatient_8001"})"},
        {"outpatient_8002",
         [] { Request_outpatient_8002("D1"); },
         true,
         R"({"ID":"D1","account":"13800138000","password":"C0FFEE","type":"outpatient_8002"})"},
        {"outpatient_8003",
         [] { Request_outpatient_8003("D1", R"({"DepartmentName":"外科"})"); },
         true,
         R"({"ID":"D1","account":"13800138000","data":"{\"DepartmentName\":\"外科\"}","password":"C0FFEE","type":"outpatient_8003"})"},
        {"outpatient_8004",
         [] { Request_outpatient_8004(R"({"name":"孙七"})"); },
         true,
         R"({"account":"13800138000","data":"{\"name\":\"孙七\"}","password":"C0FFEE","type":"outpatient_8004"})"},
        {"outpatient_8005",
         [] { Request_outpatient_8005(); },
         true,
         R"({"account":"13800138000","password":"C0FFEE","type":"outpatient_8005"})"},
        {"outpatient_8006",
         [] { Request_outpatient_8006("M1"); },
         true,
         R"({"ID":"M1","account":"13800138000","password":"C0FFEE","type":"outpatient_8006"})"},
        {"outpatient_8007",
         [] { Request_outpatient_8007("M1", R"({"ID":"M1"})"); },
         true,
         R"({"ID":"M1","account":"13800138000","data":"{\"ID\":\"M1\"}","password":"C0FFEE","type":"outpatient_8007"})"},
        {"outpatient_8008",
         [] { Request_outpatient_8008(R"({"ServiceType":"挂号费"})"); },
         true,
         R"({"account":"13800138000","data":"{\"ServiceType\":\"挂号费\"}","password":"C0FFEE","type":"outpatient_8008"})"},
        {"outpatient_8009",
         [] { Request_outpatient_8009("治疗费|理疗费"); },
         true,
         R"({"ServiceType":"治疗费|理疗费","account":"13800138000","password":"C0FFEE","type":"outpatient_8009"})"},
        {"outpatient_8010",
         [] { Request_outpatient_8010("挂号费", "F1"); },
         true,
         R"({"ID":"F1","ServiceType":"挂号费","account":"13800138000","password":"C0FFEE","type":"outpatient_8010"})"},
        {"outpatient_8011",
         [] { Request_outpatient_8011("F1", R"({"ID":"F1"})"); },
         true,
         R"({"ID":"F1","account":"13800138000","data":"{\"ID\":\"F1\"}","password":"C0FFEE","type":"outpatient_8011"})"},
    };
}

// Gives a test an empty login state, a key folder with known keys and a capture of its own.
// GoogleTest builds a new fixture object per test, so frames captured in one test are not seen by
// the next, while the key pair is shared by the suite.
class Requests : public testing::Test
{
protected:
    // Runs once before the first test of the suite, so SetUp can rely on keys being there.
    static void SetUpTestSuite() { keys = std::make_unique<RsaTestKeys>(); }
    // Releases the pair when the suite ends rather than leaving it to the destruction of statics
    // at program exit.
    static void TearDownTestSuite() { keys.reset(); }

    // Runs after the capture member has been constructed and before the test body, so a test only
    // sets the login texts it needs.
    void SetUp() override
    {
        // Encryption must use this pair's folder; with other keys the checks in sendAndCapture
        // could not recover the passwords.
        SetPasswordKeyFolder(keys->Folder());
        // The login texts are static and outlive a test. The logged-out test sets nothing itself
        // and depends on these two lines.
        LoginSession::account = Text();
        LoginSession::password = Text();
    }
    // Clears the texts again so that the account used here does not reach tests of other suites
    // run in the same process.
    void TearDown() override
    {
        LoginSession::account = Text();
        LoginSession::password = Text();
    }

    // Sends one case's request and gives its wire text with every encrypted member, once checked, as "*".
    std::string sendAndCapture(const RequestCase& c)
    {
        // Uses whatever login state holds at this moment; the caller has to set it first.
        c.send();
        const std::vector<ByteBuffer> bodies = capture.TakeBodies(1);
        // Each case on a connection of its own: a look-up of a kind already on its way would wait for its answer.
        RequestsInFlight::OnTheConnection().ConnectionEnded();
        // Checked after one body has been taken, so anything left is a surplus frame. Left
        // unnoticed, it would be taken as the body of the next case.
        EXPECT_EQ(capture.Pending(), 0u) << "more than one frame";
        // ASSERT_ macros return without a value and cannot be used in a function giving a string.
        // The failure is recorded by hand, and the empty text returned keeps the index below from
        // being reached.
        if (bodies.size() != 1) {
            ADD_FAILURE() << "no frame";
            return {};
        }
        // Exactly one body is present from here on.
        const ByteBuffer& body = bodies[0];
        // The decoded text serves two purposes: its length in code units is held against the byte
        // count, and its content is compared or parsed.
        const Text text = Text::FromUtf16Bytes(body);
        // UTF-16LE, two bytes per code unit, no byte-order mark and no terminator.
        EXPECT_EQ(body.Size(), text.Length() * 2);
        // A byte-order mark kept as a character, or swapped bytes, would put another code unit
        // here.
        EXPECT_EQ(text.At(0), u'{');
        // Returned without parsing, so that member order and escaping are compared just as they
        // went out.
        if (c.ciphers.empty()) {
            return text.ToUtf8();
        }
        // A message with ciphertext cannot be compared whole, as a block made with the public key
        // differs from one run to the next.
        JsonObject message;
        EXPECT_TRUE(message.Parse(text));
        // Ciphertexts are read from message and the stars written to masked, which starts with all
        // the members so that the unencrypted ones are still compared.
        JsonObject masked = message;
        for (const CipherMember& cipher : c.ciphers) {
            // Adds the member name to the case name in the trace, since register and logonPassword
            // each check two members.
            SCOPED_TRACE(cipher.member);
            const std::string hex = message.GetString(cipher.member).ToUtf8();
            // Two hex digits per byte: 256 digits are 128 bytes, one block of a 1024-bit RSA key.
            // A missing member would also fail here.
            EXPECT_EQ(hex.size(), 256u);
            // Only capital hex digits are accepted, so output in lower case fails even though it
            // would decode to the same bytes.
            EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
            // Compares bytes, not characters. For "密码abc" the two Chinese characters take two
            // bytes each in the ANSI code page (C3 DC, C2 EB), so with three letters and the zero
            // the message is 8 bytes.
            EXPECT_EQ(cipher.privateKey ? keys->RecoverWithPublicKey(hex) : keys->DecryptWithPrivateKey(hex),
                      cipher.message);
            // Done for each listed member even if a check above failed, so a bad cipher does not
            // add a second mismatch against the golden text.
            masked.SetString(cipher.member, "*");
        }
        return masked.ToUtf8();
    }

    // Static because SetUpTestSuite and TearDownTestSuite are static and run without a fixture
    // object.
    static std::unique_ptr<RsaTestKeys> keys;
    // As a member it exists before SetUp and until after TearDown, so it covers the whole test
    // body.
    RequestCapture capture;
};

// Holds null until SetUpTestSuite fills it.
std::unique_ptr<RsaTestKeys> Requests::keys;

} // namespace

// Compares the whole table in the logged-in state and then counts the wire types, so that a
// dropped row is noticed even though the remaining rows pass.
TEST_F(Requests, EveryTypeGoesOnTheWireAsItsGoldenText)
{
    // These two values appear literally in the golden texts of rows with credentials, so they
    // change together.
    LoginSession::account = "13800138000";
    LoginSession::password = "C0FFEE";
    std::set<std::string> types;
    for (const RequestCase& c : requestCases()) {
        SCOPED_TRACE(c.name);
        // An EXPECT, so one wrong request does not hide the results of the rows after it.
        EXPECT_EQ(sendAndCapture(c), c.golden);
        JsonObject golden;
        // Stops at a golden text that is not valid JSON; reading its type would otherwise add a
        // meaningless entry to the set.
        ASSERT_TRUE(golden.Parse(std::string_view(c.golden)));
        // The set drops repeats: "logon" has three rows, outpatient_4006 and outpatient_6001 two
        // each.
        types.insert(golden.GetString("type").ToUtf8());
    }
    // Seventy rows less the four repeats give 66. The types are read from the golden texts, which
    // the comparison above ties to what was sent.
    EXPECT_EQ(types.size(), 66u);
}

// Logged out, the two credential members stay in the message with empty values instead of being
// left out. The expected text is derived from the golden one, so the table needs no second column.
TEST_F(Requests, BeforeLogInTheCredentialMembersGoOutEmpty)
{
    for (const RequestCase& c : requestCases()) {
        SCOPED_TRACE(c.name);
        JsonObject expected;
        ASSERT_TRUE(expected.Parse(std::string_view(c.golden)));
        // Without this condition "account" and "password" would be added to messages such as
        // version, and the phone number passed to Request_logon would be wiped from the
        // expectation.
        if (c.credentials) {
            expected.SetString("account", "");
            expected.SetString("password", "");
        }
        // The expected side was parsed and written again, so this relies on the JSON writer giving
        // the golden texts' member order and escaping.
        EXPECT_EQ(sendAndCapture(c), expected.ToUtf8());
    }
}

// Pins the bytes themselves, independent of the text decoding used by sendAndCapture. The message
// has 38 characters, all of one code unit, so 38 × 2 = 76 bytes.
TEST_F(Requests, VersionBodyIsSeventySixBytesOfUtf16)
{
    Request_version();
    const std::vector<ByteBuffer> bodies = capture.TakeBodies(1);
    ASSERT_EQ(bodies.size(), 1u);
    // Must stop the test on a mismatch, because the lines below index up to byte 75.
    ASSERT_EQ(bodies[0].Size(), 76u);
    // The character's byte comes first and its zero second, which is little-endian order;
    // big-endian would have them the other way round.
    EXPECT_EQ(bodies[0].Data()[0], '{');
    EXPECT_EQ(bodies[0].Data()[1], 0);
    // The last of 38 units starts at byte 37 × 2 = 74, so the closing brace ends the body and no
    // terminator follows.
    EXPECT_EQ(bodies[0].Data()[74], '}');
    EXPECT_EQ(bodies[0].Data()[75], 0);
}

// Sends the same log-in twice and compares the two encrypted forms across the messages, which the
// table cannot do because it masks them.
TEST_F(Requests, LogonPasswordFormIsStableAndSecondFormChanges)
{
    Request_logon("1", "13912345678", "secret1");
    // Sent without ending the connection in between: two frames are expected, so the second log-in
    // must not be held back by the first.
    Request_logon("1", "13912345678", "secret1");
    const std::vector<ByteBuffer> bodies = capture.TakeBodies(2);
    ASSERT_EQ(bodies.size(), 2u);
    JsonObject first;
    JsonObject second;
    ASSERT_TRUE(first.Parse(Text::FromUtf16Bytes(bodies[0])));
    ASSERT_TRUE(second.Parse(Text::FromUtf16Bytes(bodies[1])));
    // The private-key form has no random part, so equal passwords give equal text.
    EXPECT_EQ(first.GetString("password"), second.GetString("password"));
    // The public-key form varies for the same password and key, so no fixed text could be expected
    // for it.
    EXPECT_NE(first.GetString("password_1"), second.GetString("password_1"));
}

// Shows that a request made with no sink is dropped, not kept for later, and that sending works
// again once a sink exists.
TEST_F(Requests, WithoutAFrameSenderARequestIsLostAndTheNextGoesOut)
{
    // Takes the fixture's own capture out of the path; the last check of the test relies on this.
    SetRequestSink(nullptr);
    Request_outpatient_100();
    {
        // Creating a capture makes it the receiver, since nothing else here sets a sink after the
        // null. The inner block ends its life before the fixture's capture is examined.
        RequestCapture again;
        // A different type from the lost request, so the type check below can tell the two apart.
        Request_outpatient_8001();
        const std::vector<ByteBuffer> bodies = again.TakeBodies(1);
        ASSERT_EQ(bodies.size(), 1u);
        JsonObject message;
        ASSERT_TRUE(message.Parse(Text::FromUtf16Bytes(bodies[0])));
        EXPECT_EQ(message.GetString("type"), Text("outpatient_8001"));
        // Nothing may follow: a queued outpatient_100 sent late would be counted here.
        EXPECT_EQ(again.Pending(), 0u);
    }
    // The fixture's capture was detached throughout, so neither request may have reached it.
    EXPECT_EQ(capture.Pending(), 0u);
}

// Four threads send at the same time; the bodies must come out whole, in any order, with none
// missing.
TEST_F(Requests, BuildersSendWholeMessagesFromSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop goes on changing t while the
        // threads run.
        threads.emplace_back([t] {
            // Gives each request its own number: thread 0 sends 0 to 49, thread 3 sends 150 to
            // 199. With no overlap, the numbers alone identify a lost or doubled message.
            for (int i = 0; i < kPerThread; ++i) {
                // A change: requests that store never wait for one another.
                Request_outpatient_1010(Text::FromInt(t * kPerThread + i));
            }
        });
    }
    // All threads must be joined before the vector goes, as destroying a joinable std::thread ends
    // the program.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Asks for 4 × 50 = 200 bodies; the threads have finished, so every request has already been
    // made.
    const std::vector<ByteBuffer> bodies = capture.TakeBodies(kThreads * kPerThread);
    ASSERT_EQ(bodies.size(), static_cast<size_t>(kThreads * kPerThread));
    std::set<Text> ids;
    for (const ByteBuffer& body : bodies) {
        JsonObject message;
        // Two messages mixed into one body would not parse as one JSON object.
        ASSERT_TRUE(message.Parse(Text::FromUtf16Bytes(body)));
        ids.insert(message.GetString("medical_record_number"));
    }
    // A set keeps one copy of equal ids, so 200 entries from 200 bodies mean that no id was
    // repeated and none is missing.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads * kPerThread));
}
