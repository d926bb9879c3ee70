#pragma once

#include <json/value.h>
#include <string>

class ClinicState;

// The day's visits as every desk sees them: a visit of the data set by its record number, and the record the
// clinic returns for it.

// The day's visit of the record number; null when there is none or the account is served no data set.
Json::Value* FindVisit(ClinicState& state, const std::string& account, const std::string& number);

// The visit's record as the server returns it: the record the doctor saved in this session, else the one the
// data set keeps for the visit (an empty object when neither exists), with the visit's amounts, patient,
// doctor, time and number beside the record's own members.
Json::Value StoredRecord(const ClinicState& state, const Json::Value& visit);

// Whether the visit has a record to charge and dispense: saved in the session or kept by the data set.
bool HasRecord(const ClinicState& state, const Json::Value& visit);
