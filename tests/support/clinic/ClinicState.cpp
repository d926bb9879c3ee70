/*
 * Holds what the clinic remembers between requests. A code goes in through SendCode, can be read
 * through CodeFor without being spent, and leaves through UseCode; credentials stay in place when
 * Accepts looks them up. Nothing here takes a lock, so callers have to keep two threads from using
 * one state at once.
 */
#include "support/clinic/ClinicState.h"

#include "support/clinic/ClinicJson.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

size_t index(ClinicState::CodePurpose purpose)
{
    return static_cast<size_t>(purpose);
}

} // namespace

ClinicState::ClinicState(ClinicData data)
    : m_data(std::move(data))
    , m_random(std::random_device{}())
{
    // The data set's visits ("MZ", the day's eight digits, the serial) have had their numbers handed out.
    for (const Json::Value& visit : m_data.Root()["visits"]) {
        const std::string number = TextMember(visit, "medical_record_number");
        // Ten characters or fewer leave no serial to read. "MZ", eight digits and "012" give 12,
        // read in base 10 despite the leading zero, and NextVisitSerial(9) then returns 13.
        if (number.size() > 10) {
            m_lastVisitSerial =
                std::max(m_lastVisitSerial, static_cast<unsigned>(std::strtoul(number.c_str() + 10, nullptr, 10)));
        }
    }
}

std::string ClinicState::RandomDigits(size_t count)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(static_cast<char>('0' + digit(m_random)));
    }
    return out;
}

std::string ClinicState::RandomHex(size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uniform_int_distribution<int> nibble(0, 15);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out.push_back(kDigits[nibble(m_random)]);
    }
    return out;
}

std::string ClinicState::SendCode(CodePurpose purpose, const std::string& phone)
{
    std::string code = RandomDigits(6);
    // Overwriting the entry also puts the wrong tries back to 0.
    m_codes[index(purpose)][phone] = SentCode{code, 0};
    return code;
}

std::optional<std::string> ClinicState::CodeFor(CodePurpose purpose, const std::string& phone) const
{
    const auto& codes = m_codes[index(purpose)];
    const auto found = codes.find(phone);
    if (found == codes.end()) {
        return std::nullopt;
    }
    return found->second.code;
}

bool ClinicState::UseCode(CodePurpose purpose, const std::string& phone, std::string_view code)
{
    auto& codes = m_codes[index(purpose)];
    const auto found = codes.find(phone);
    if (found == codes.end()) {
        return false;
    }
    if (found->second.code == code) {
        codes.erase(found);
        return true;
    }
    // The count runs 1, 2, 3 and the third wrong code erases the entry; from then on even the
    // right code fails until SendCode stores a new one.
    if (++found->second.wrongTries >= kWrongTriesAllowed) {
        codes.erase(found);
    }
    return false;
}

std::string ClinicState::IssueCredential(const std::string& account)
{
    std::string credential = RandomHex(32);
    m_credentials[account].insert(credential);
    return credential;
}

bool ClinicState::Accepts(std::string_view account, std::string_view credential) const
{
    const auto found = m_credentials.find(account);
    // An empty credential is refused even if AcceptCredential stored one. The inner set compares
    // std::string only, hence the copy.
    return found != m_credentials.end() && !credential.empty()
           && found->second.find(std::string(credential)) != found->second.end();
}

bool ClinicState::ServesDataSet(std::string_view account) const
{
    // An account the data set does not list counts as not served.
    const Json::Value* record = m_data.FindAccount(account);
    return record != nullptr && TextMember(*record, "Clinic_ID") == m_data.ClinicId();
}
