/*
 * Builds the map from request type to handler and access rule by letting each area add its rows to
 * an empty table, which the server then searches for each request.
 */
#include "support/clinic/ClinicHandlerTable.h"

#include <cassert>

ClinicHandlerTable ClinicHandlerTable::Build()
{
    ClinicHandlerTable table;
    AddAccountHandlers(table);
    AddWeChatHandlers(table);
    AddHomeHandlers(table);
    AddOutpatientHandlers(table);
    AddChargeHandlers(table);
    AddAdminHandlers(table);
    AddTemplateHandlers(table);
    AddInventoryHandlers(table);
    AddPatientsHandlers(table);
    AddPackageHandlers(table);
    AddConsultationHandlers(table);
    AddRecordImageHandlers(table);
    return table;
}

void ClinicHandlerTable::Add(const std::string& type, ClinicHandler handler, ClinicAccess access)
{
    assert(handler != nullptr);
    // emplace leaves an existing row alone, so without asserts the first handler of a type would
    // stand.
    const bool added = m_entries.emplace(type, Entry{handler, access}).second;
    assert(added && "a request type has one handler");
    (void)added;
}

// A map's entries stay where they are, so the pointer holds while the table lives and the row
// remains.
const ClinicHandlerTable::Entry* ClinicHandlerTable::Find(const std::string& type) const
{
    const auto found = m_entries.find(type);
    return found == m_entries.end() ? nullptr : &found->second;
}

std::vector<std::string> ClinicHandlerTable::Types() const
{
    std::vector<std::string> types;
    for (const auto& [type, entry] : m_entries) {
        types.push_back(type);
    }
    return types;
}
