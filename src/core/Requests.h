#pragma once

#include "common/Text.h"

#include <cstdint>

class JsonObject;

// The request builders: one free function per message type, named after the type as it goes on the wire.
// Each builds one message from its arguments (passed through unchanged; an empty text is sent as an empty
// string), sends it and returns at once, whatever the login or connection state. Every type but the first
// six account types and "outpatient_4007_code" also carries "account" and "password" from the login state.
// Callable from any thread.

// Account and log-in, sent before a log-in exists.
void Request_version();
void Request_register(const Text& clinicName,
                      const Text& phoneNumber,
                      const Text& password,
                      const Text& confirmation,
                      const Text& smsCode);
// Method "1" sends the password encrypted twice ("password", "password_1"); any other method sends the
// third argument (an SMS code) as typed.
void Request_logon(const Text& method, const Text& account, const Text& passwordOrCode);
void Request_register_code(const Text& phoneNumber);
void Request_logon_code(const Text& phoneNumber);
void Request_outpatient_wx_1000();
void Request_outpatient_wx_1002();

// Home page.
void Request_outpatient_100();
void Request_outpatient_101(const Text& period);

// Outpatient page. Where the number is the consultation's own, the caller passes the main window's
// currentRecordNumber (empty when no visit is open).
void Request_outpatient_1000(const Text& doctor);
void Request_outpatient_1001();
void Request_outpatient_1002(const Text& searchText);
void Request_outpatient_1003(const Text& currentRecordNumber);
void Request_outpatient_1004(const Text& name, const Text& phoneNumber);
void Request_outpatient_1005(const Text& herbId, const Text& decoctionMethod);
void Request_outpatient_1006(const Text& patientId);
// The three amounts are read as numbers and sent with two decimals inside "amount_details".
void Request_outpatient_1007(const Text& recordNumber,
                             const Text& recordText,
                             const Text& patientText,
                             const Text& chargeAmount,
                             const Text& itemAmount,
                             const Text& prescriptionAmount);
void Request_outpatient_1008(const Text& recordNumber);
void Request_outpatient_1009(const Text& recordNumber,
                             const Text& recordText,
                             const Text& patientText,
                             const Text& chargeAmount,
                             const Text& itemAmount,
                             const Text& prescriptionAmount);
void Request_outpatient_1010(const Text& recordNumber);
void Request_outpatient_1012(const Text& patientId);
void Request_outpatient_1013(const Text& recordNumber, int32_t id);
void Request_outpatient_1014(const Text& searchText);
void Request_outpatient_1015(const Text& searchText);
void Request_outpatient_1016(const Text& addressId);
void Request_outpatient_1017(const Text& currentRecordNumber);
void Request_outpatient_1019(const Text& currentRecordNumber, const Text& imageUrl);

// Charge page.
void Request_outpatient_2000();
void Request_outpatient_2001(const Text& recordNumber);
// The settlement of a visit, every member as the checkout panel gives it.
void Request_outpatient_2002(const Text& recordNumber,
                             const Text& patientId,
                             const Text& paymentMethod,
                             const Text& paymentStatus,
                             const Text& actualReceivedAmount,
                             const Text& unpaidAmount,
                             const Text& packageDescription,
                             const Text& phoneNumber,
                             const Text& project1);
void Request_outpatient_2003(const Text& phoneNumber);

// Pharmacy page.
void Request_outpatient_3000();
void Request_outpatient_3001(const Text& recordNumber);
// The address goes as a nested object, not as a text.
void Request_outpatient_3002(const Text& recordNumber, const JsonObject& addressData);

// Patients page and patients' packages.
void Request_outpatient_4000();
void Request_outpatient_4001(const Text& patientText);
void Request_outpatient_4002(const Text& patientId);
void Request_outpatient_4003(const Text& patientText);
void Request_outpatient_4004(const Text& patientId);
void Request_outpatient_4005(const Text& recordNumber);
// `packageList`: every package text followed by "&&&".
void Request_outpatient_4006(const Text& packageAccount, const Text& packageList);
// Sent without "account" and "password".
void Request_outpatient_4007_code(const Text& name, const Text& packageAccount);
void Request_outpatient_4008(const Text& patientId,
                             const Text& phoneNumber,
                             const Text& packageAccount,
                             const Text& code);
void Request_outpatient_4009(const Text& packageAccount, const Text& packageText);

// Inventory and purchasing. The two paged lists take the page number as an integer.
void Request_outpatient_6000(const Text& drugText);
void Request_outpatient_6001(const Text& searchText, int32_t page, const Text& sortName, const Text& sort);
void Request_outpatient_6002(const Text& name, const Text& origin);
void Request_outpatient_6003(const Text& searchText);
// `receiptText`: the header text and each line text, every one followed by CR LF.
void Request_outpatient_6004(const Text& receiptText);
void Request_outpatient_6005(const Text& herbId);
void Request_outpatient_6006(const Text& herbId);
void Request_outpatient_6007(const Text& drugText);
void Request_outpatient_6008(const Text& searchText, int32_t page, const Text& sortName, const Text& sort);
void Request_outpatient_6009(const Text& receiptId);

// Clinic administration: departments, staff, fee and service items.
void Request_outpatient_8000(const Text& departmentText);
void Request_outpatient_8001();
void Request_outpatient_8002(const Text& departmentId);
void Request_outpatient_8003(const Text& departmentId, const Text& departmentText);
void Request_outpatient_8004(const Text& memberText);
void Request_outpatient_8005();
void Request_outpatient_8006(const Text& memberId);
void Request_outpatient_8007(const Text& memberId, const Text& memberText);
void Request_outpatient_8008(const Text& itemText);
// `feeKind`: "挂号费", "治疗费|理疗费", "其他费用" or "办卡套餐", sent as one value.
void Request_outpatient_8009(const Text& feeKind);
void Request_outpatient_8010(const Text& feeKind, const Text& itemId);
void Request_outpatient_8011(const Text& itemId, const Text& itemText);

// Template library: categories below a parent ("-1" the top level), the formulas of a top and a left category
// (their positions in the bars, as decimal texts), one formula in full, the herb search and a new formula.
// `usage` goes as a nested object, not as a text.
void Request_outpatient_9000(const Text& parentId);
void Request_outpatient_9001(const Text& topCategoryId, const Text& leftCategoryId);
void Request_outpatient_9002(const Text& formulaId);
void Request_outpatient_template_1002(const Text& conditions);
void Request_outpatient_template_1003(const Text& parentId,
                                      const Text& fields,
                                      const Text& herbLines,
                                      const JsonObject& usage);
