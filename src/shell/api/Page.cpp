/*
 * Collects the control bindings of a page and its parts, and gives the page hooks their defaults,
 * which do nothing except that Enter lays the page out.
 */
#include "shell/api/Page.h"

void ControlSet::AddControl(ExuiControl& control, const char* layoutName)
{
    m_bindings.push_back({&control, Text(layoutName)});
}

void ControlSet::AddPart(ControlSet& part)
{
    // Only the address is kept, so the part must still exist whenever Bindings runs.
    m_parts.push_back(&part);
}

std::vector<ControlSet::Binding> ControlSet::Bindings() const
{
    std::vector<Binding> all = m_bindings;
    for (const ControlSet* part : m_parts) {
        // The call recurses: a set's own bindings come first, then those of each part in the order
        // added.
        const std::vector<Binding> more = part->Bindings();
        all.insert(all.end(), more.begin(), more.end());
    }
    return all;
}

Page::Page(PageHost& host, int32_t index)
    : m_host(host)
    , m_index(index)
{}

Page::~Page() = default;

void Page::RegisterActions(ControlActionTable& /*actions*/) {}

void Page::RegisterReplies(ReplyTable& /*replies*/) {}

void Page::RegisterHandOvers(ReplyTable& /*handOvers*/) {}

void Page::LoggedIn() {}

void Page::Build() {}

void Page::Layout(bool /*current*/) {}

void Page::Enter()
{
    Layout(true);
}

void Page::BeforeClose() {}

void Page::WriteValues(ObjectStream& /*stream*/) const {}

void Page::ReadValues(ObjectStream& /*stream*/) {}

void Page::CopyValuesFrom(const Page& /*source*/) {}
