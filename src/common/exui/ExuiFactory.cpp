#include "common/exui/ExuiFactory.h"

#include "common/exui/ExuiControl.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;

std::map<ControlType, ExuiFactory::Creator>& creators()
{
    static std::map<ControlType, ExuiFactory::Creator> table;
    return table;
}

template <typename Kind> ExuiFactory::Creator creatorOf()
{
    return [] { return std::unique_ptr<ExuiControl>(new Kind()); };
}

} // namespace

std::unique_ptr<ExuiControl> ExuiFactory::Create(ControlType type)
{
    Creator creator;
    {
        std::lock_guard lock(g_lock);
        const auto found = creators().find(type);
        if (found != creators().end()) {
            creator = found->second;
        }
    }
    return creator ? creator() : nullptr;
}

void ExuiFactory::Register(ControlType type, Creator creator)
{
    std::lock_guard lock(g_lock);
    creators()[type] = std::move(creator);
}
