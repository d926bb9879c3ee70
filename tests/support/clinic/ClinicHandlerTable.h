#pragma once

#include <map>
#include <string>
#include <vector>

class ClinicExchange;

// Request type, exactly as on the wire, to the handler that answers it. Each area of the clinic registers its
// own rows from a file of its own (account_handlers.cpp, home_handlers.cpp ...); a type with no row gets no
// reply, as a server that does not know it yet.
using ClinicHandler = void (*)(ClinicExchange& exchange);

enum class ClinicAccess
{
    Anyone,   // the account types sent before a log-in
    LoggedIn, // "account" and "password" must be a credential the clinic issued
};

class ClinicHandlerTable
{
public:
    struct Entry
    {
        ClinicHandler handler = nullptr;
        ClinicAccess access = ClinicAccess::LoggedIn;
    };

    // Every handler the clinic knows today.
    static ClinicHandlerTable Build();

    void Add(const std::string& type, ClinicHandler handler, ClinicAccess access);
    const Entry* Find(const std::string& type) const;
    std::vector<std::string> Types() const;

private:
    std::map<std::string, Entry> m_entries;
};

// One per area, each defined in that area's file.
void AddAccountHandlers(ClinicHandlerTable& table);
void AddWeChatHandlers(ClinicHandlerTable& table);
void AddHomeHandlers(ClinicHandlerTable& table);
void AddOutpatientHandlers(ClinicHandlerTable& table);
void AddChargeHandlers(ClinicHandlerTable& table);
void AddAdminHandlers(ClinicHandlerTable& table);
void AddTemplateHandlers(ClinicHandlerTable& table);
void AddInventoryHandlers(ClinicHandlerTable& table);
void AddPatientsHandlers(ClinicHandlerTable& table);
void AddPackageHandlers(ClinicHandlerTable& table);
void AddConsultationHandlers(ClinicHandlerTable& table);
void AddRecordImageHandlers(ClinicHandlerTable& table);
