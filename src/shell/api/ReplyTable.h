#pragma once

#include "common/Text.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class ServerReply;

// Reply type, exactly as on the wire (case-sensitive), to the handler that a page registered for it. The same
// kind of table carries the window's hand-overs: a name to the page call that another page's reply needs.
class ReplyTable
{
public:
    using Handler = std::function<void(const ServerReply& reply)>;

    // Adds or replaces the handler of `type`.
    void Add(const Text& type, Handler handler);
    template <class Owner> void Add(const Text& type, Owner* owner, void (Owner::*method)(const ServerReply& reply))
    {
        Add(type, [owner, method](const ServerReply& reply) { (owner->*method)(reply); });
    }
    // The handler of `type`, or null.
    const Handler* Find(const Text& type) const;
    // Every registered type, sorted.
    std::vector<Text> Types() const;

private:
    std::unordered_map<std::u16string, Handler> m_rows;
};
