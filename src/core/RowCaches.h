#pragma once

#include "common/TextArray.h"

// One cache per server-backed list: the JSON text of every row, in the order of the reply's "data", which is
// also the grid's order, so that an event handler takes the picked row's record by its row index. A reply
// that fills a cache empties it and adds the rows anew. All are empty at start and owned by the UI thread.

// The home page's list of the day and the outpatient waiting list: the later refill wins.
extern TextArray visitRows;
extern TextArray patientSearchRows;
extern TextArray visitHistoryRows;
// The fee-item and package search list.
extern TextArray chargeItemRows;
// The recipient-address list.
extern TextArray addressRows;
extern TextArray chargeQueueRows;
extern TextArray dispensingQueueRows;
extern TextArray patientListRows;
// One patient's package texts (cut at "&&&"), and the fields of one package text (cut at "&").
extern TextArray patientPackageRows;
extern TextArray patientPackageFields;
extern TextArray departmentRows;
// Also the source of the doctor picker.
extern TextArray staffRows;
// Service items of the "ServiceType" "挂号费", "治疗费|理疗费", "其他费用" and "办卡套餐".
extern TextArray registrationFeeRows;
extern TextArray treatmentFeeRows;
extern TextArray otherFeeRows;
extern TextArray cardPackageRows;
