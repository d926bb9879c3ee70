#pragma once

#include "support/clinic/ClinicData.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

// What the clinic knows beyond its data set: the SMS codes it has sent and the credentials it has issued.
// A credential is what the log-in replies hand out as "password" and what every later request must carry with
// its account; it stays valid for the clinic's life, across the client's reconnections.
class ClinicState
{
public:
    explicit ClinicState(ClinicData data);

    ClinicData& Data() { return m_data; }
    const ClinicData& Data() const { return m_data; }

    enum class CodePurpose
    {
        LogOn,
        Register,
        // Binding another account's packages to a patient: the code goes to the account's phone.
        BindPackage,
    };
    // A fresh six-digit code for the phone, replacing an earlier one of the same purpose.
    std::string SendCode(CodePurpose purpose, const std::string& phone);
    std::optional<std::string> CodeFor(CodePurpose purpose, const std::string& phone) const;
    // True when `code` is the phone's code; a code serves once, and a few wrong tries use it up.
    bool UseCode(CodePurpose purpose, const std::string& phone, std::string_view code);

    // The serial of the day's next new visit: after the highest listed (`highestListed`) and after every one handed
    // out before, so that a deleted visit's number never names another visit.
    unsigned NextVisitSerial(unsigned highestListed)
    {
        m_lastVisitSerial = std::max(m_lastVisitSerial, highestListed) + 1;
        return m_lastVisitSerial;
    }

    std::string IssueCredential(const std::string& account);
    // The next successful log-in is answered without a credential (no "password"), once: a clinic that leaves it out.
    void WithholdNextCredential() { m_withholdCredential = true; }
    bool TakeWithheldCredential() { return std::exchange(m_withholdCredential, false); }
    // A credential the clinic takes from the account's requests without having issued it: what a desk sends after a
    // log-in answered without one.
    void AcceptCredential(const std::string& account, const std::string& credential)
    {
        m_credentials[account].insert(credential);
    }
    bool Accepts(std::string_view account, std::string_view credential) const;
    // Whether the account belongs to the clinic of the data set (a newly registered clinic has no records).
    bool ServesDataSet(std::string_view account) const;

    // Random texts for identifiers the clinic invents (WeChat identities, clinic numbers).
    std::string RandomDigits(size_t count);
    std::string RandomHex(size_t count);

private:
    struct SentCode
    {
        std::string code;
        int wrongTries = 0;
    };
    static constexpr int kWrongTriesAllowed = 3;

    ClinicData m_data;
    std::map<std::string, SentCode> m_codes[3];
    unsigned m_lastVisitSerial = 0;
    std::map<std::string, std::set<std::string>, std::less<>> m_credentials;
    std::mt19937_64 m_random;
    bool m_withholdCredential = false;
};
