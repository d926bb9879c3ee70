#pragma once

#include <chrono>
#include <json/value.h>
#include <optional>
#include <string>
#include <string_view>

// The scripted clinic's data set: one JSON document of our own (clinic_data.json beside this file) with the
// clinic, its accounts, departments, staff, patients, the day's visits, payments, herbs, fee items, purchase
// receipts, pre-paid packages and the formula library. Records use the members that travel on the wire, so a
// handler can send them as they stand. The document stays a Json::Value: each page's handlers read and change
// the parts they own.
//
// The clinic lives on a fixed day, the document's "today", so that its figures are the same on every run.
class ClinicData
{
public:
    // The data file that ships with the tests, located at build time.
    static std::string DefaultPath();
    static std::optional<ClinicData> Load(const std::string& path, std::string* error);
    static std::optional<ClinicData> FromText(std::string_view json, std::string* error);

    Json::Value& Root() { return m_root; }
    const Json::Value& Root() const { return m_root; }

    std::chrono::year_month_day Today() const { return m_today; }
    const Json::Value& Clinic() const { return m_root["clinic"]; }
    // The clinic whose records the data set holds; accounts registered later have clinics of their own.
    std::string ClinicId() const;

    // The account record of a phone number, or of a WeChat identity; nothing when there is none.
    Json::Value* FindAccount(std::string_view account);
    const Json::Value* FindAccount(std::string_view account) const;
    Json::Value* FindAccountByOpenId(std::string_view openId);
    // The first account bound to WeChat, the one a scanned log-in code logs in.
    Json::Value* FirstWeChatAccount();

    // "2026-12-17" or "2026-12-17 09:42:10" (the date part is read).
    static std::optional<std::chrono::year_month_day> ParseDate(std::string_view text);

private:
    explicit ClinicData(Json::Value root, std::chrono::year_month_day today);

    Json::Value m_root;
    std::chrono::year_month_day m_today;
};
