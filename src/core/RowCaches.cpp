/*
 * Gives the row caches static storage; constinit rejects at compile time a definition that would
 * need a constructor run at start-up, so code in other files can use them whatever the
 * initialisation order.
 */
#include "core/RowCaches.h"

// Constant-initialised: empty before any code of the program runs.
constinit TextArray visitRows;
constinit TextArray patientSearchRows;
constinit TextArray visitHistoryRows;
constinit TextArray chargeItemRows;
constinit TextArray addressRows;
constinit TextArray chargeQueueRows;
constinit TextArray dispensingQueueRows;
constinit TextArray patientListRows;
constinit TextArray patientPackageRows;
constinit TextArray patientPackageFields;
constinit TextArray departmentRows;
constinit TextArray staffRows;
constinit TextArray registrationFeeRows;
constinit TextArray treatmentFeeRows;
constinit TextArray otherFeeRows;
constinit TextArray cardPackageRows;
