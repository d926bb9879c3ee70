/*
 * Checks how an object that carries three events treats its two kinds of state. The header, made
 * of flags and tag, takes part in cloning, assignment, comparison and reset, while the event
 * bindings stay with the one object that was bound. Window plays the receiver: it binds handlers
 * through its EventTarget and logs what arrives. The target's reference count is the measure used
 * throughout, one for the window itself plus one for each bound event. Windows are declared before
 * the events bound to them, so the events are destroyed first.
 */
#include "core/ConnectionEvents.h"

#include "common/ByteBuffer.h"
#include "common/EventTarget.h"
#include "common/MemoryByteStore.h"
#include "common/ObjectStream.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Another class of the protocol, for the class tests.
class OtherRecord : public ObjectClass<OtherRecord>
{
public:
    static constexpr std::string_view kClassName = "OtherRecord";
    void CopyContent(const OtherRecord& source)
    {
        // The header has to be copied here along with the value, as this method is where the class
        // says what an assignment carries over.
        CopyHeaderFrom(source);
        value = source.value;
    }
    bool ContentEquals(const OtherRecord& other) const { return value == other.value; }
    int32_t value = 0;
};

// A window that receives connection events through its own holder.
struct Window
{
    // The new target starts with one reference, the window's own; every later count in these tests
    // builds on that 1.
    Window()
        : target(EventTarget::Create(this))
    {}
    ~Window() { target->CloseForOwnerDestruction(); }
    // A copy would share the target pointer, so two destructors would close the same target while
    // it still pointed at the first window.
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The lambdas capture nothing, so each one gets its window back from the self pointer, which
    // is the owner given to EventTarget::Create. Three binds add three references to the target.
    void BindAll(ConnectionEvents& events)
    {
        events.Connected.Bind(
            [](void* self, void* sender, int32_t, uint64_t id) {
                auto* window = static_cast<Window*>(self);
                window->log += "connected " + std::to_string(id) + ";";
                window->lastSender = sender;
                return 0;
            },
            target);
        events.DataReceived.Bind(
            [](void* self, void*, int32_t, uint64_t id, const ByteBuffer& body, int32_t length) {
                // The body is copied into the log as text, so the log stays valid after the buffer
                // of the delivery is gone.
                static_cast<Window*>(self)->log +=
                    "data " + std::to_string(id) + " " + std::string(body.View()) + " " + std::to_string(length) + ";";
                return 0;
            },
            target);
        events.Disconnected.Bind(
            [](void* self, void*, int32_t, uint64_t id, int32_t operation, int32_t error) {
                static_cast<Window*>(self)->log += "closed " + std::to_string(id) + " " + std::to_string(operation)
                                                   + " " + std::to_string(error) + ";";
                return 0;
            },
            target);
    }

    EventTarget* target;
    std::string log;
    void* lastSender = nullptr;
};

// Makes a recognisable tag from a number. The result is only compared, never dereferenced.
void* tagOf(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

} // namespace

TEST(ConnectionEvents, ClassInfoNamesTheApplicationClass)
{
    const ClassInfo& info = ConnectionEvents::GetClassInfo();
    EXPECT_EQ(info.name, "rg_Vantiro_app::rg_TongXunShiJianLei");
    // The length counts characters without the terminating null: 14 before the colons, 2 colons
    // and 20 after them make 36.
    EXPECT_EQ(info.nameLength, 36u);
    EXPECT_EQ(info.nameHash, ClassNameHash("rg_Vantiro_app::rg_TongXunShiJianLei"));
    const ConnectionEvents events;
    EXPECT_TRUE(events.IsKindOf(ConnectionEvents::GetClassInfo()));
    EXPECT_TRUE(events.IsKindOf(ObjectBase::GetClassInfo()));
    EXPECT_FALSE(events.IsKindOf(OtherRecord::GetClassInfo()));
}

TEST(ConnectionEvents, ANewObjectHasAZeroHeaderAndThreeUnboundEvents)
{
    const std::unique_ptr<ObjectBase> made = ConnectionEvents::GetClassInfo().factory();
    // A cast to a reference throws std::bad_cast if the factory made another class, so a wrong
    // type fails the test here.
    const auto& events = dynamic_cast<const ConnectionEvents&>(*made);
    EXPECT_EQ(events.flags, 0u);
    EXPECT_EQ(events.tag, nullptr);
    EXPECT_FALSE(events.Connected.IsBound());
    EXPECT_FALSE(events.DataReceived.IsBound());
    EXPECT_FALSE(events.Disconnected.IsBound());
}

TEST(ConnectionEvents, RelaysEachEventWithItsArgumentsToTheBoundWindow)
{
    Window window;
    ConnectionEvents events;
    window.BindAll(events);
    EXPECT_TRUE(events.Connected.Deliver(&events, 5));
    EXPECT_TRUE(events.DataReceived.Deliver(&events, 5, ByteBuffer(std::string_view("{}")), 2));
    EXPECT_TRUE(events.Disconnected.Deliver(&events, 5, 3, 10054));
    EXPECT_EQ(window.log, "connected 5;data 5 {} 2;closed 5 3 10054;");
    EXPECT_EQ(window.lastSender, &events);
}

TEST(ConnectionEvents, CloneHasNoBoundEventAndEqualsItsSource)
{
    Window window;
    ConnectionEvents events;
    events.tag = tagOf(0x44);
    events.flags = ObjectBase::kPlaceholder;
    window.BindAll(events);
    // One reference from the window plus three bindings.
    EXPECT_EQ(window.target->ReferenceCount(), 4);

    const std::unique_ptr<ObjectBase> copy = events.Clone();
    const auto& clone = dynamic_cast<const ConnectionEvents&>(*copy);
    EXPECT_FALSE(clone.Connected.IsBound());
    EXPECT_FALSE(clone.DataReceived.IsBound());
    EXPECT_FALSE(clone.Disconnected.IsBound());
    EXPECT_EQ(clone.tag, tagOf(0x44));
    // Equality is checked from both sides, although only one of the two objects has bindings.
    EXPECT_TRUE(clone.Equals(events));
    EXPECT_TRUE(events.Equals(clone));
    EXPECT_EQ(window.target->ReferenceCount(), 4) << "a clone takes no reference";
}

TEST(ConnectionEvents, ObjectsWithDifferentBindingsAreEqualButNotWithDifferentTags)
{
    Window window;
    ConnectionEvents bound;
    window.BindAll(bound);
    ConnectionEvents unbound;
    EXPECT_TRUE(bound.Equals(unbound));
    unbound.tag = tagOf(1);
    EXPECT_FALSE(bound.Equals(unbound));
    // Both tags are null here, so the difference in class alone makes the objects unequal.
    EXPECT_FALSE(bound.Equals(OtherRecord()));
}

TEST(ConnectionEvents, AssignCopiesTheHeaderOnlyAndKeepsTheTargetsBindings)
{
    Window window;
    ConnectionEvents target;
    window.BindAll(target);
    ConnectionEvents source;
    source.tag = tagOf(0x55);
    EXPECT_TRUE(target.Assign(source));
    EXPECT_EQ(target.tag, tagOf(0x55));
    // A successful delivery after the assignment proves that the unbound source did not overwrite
    // the binding.
    EXPECT_TRUE(target.Connected.Deliver(&target, 1));

    OtherRecord other;
    other.tag = tagOf(0x66);
    // A source of another class is refused before anything is copied: the tag stays 0x55 and does
    // not become 0x66.
    EXPECT_FALSE(target.Assign(other));
    EXPECT_EQ(target.tag, tagOf(0x55));

    OtherRecord record;
    record.value = 9;
    EXPECT_FALSE(record.Assign(target));
    EXPECT_EQ(record.value, 9);
}

TEST(ConnectionEvents, ResetClearsTheHeaderAndKeepsTheBindings)
{
    Window window;
    ConnectionEvents events;
    window.BindAll(events);
    events.flags = ObjectBase::kPlaceholder;
    events.tag = tagOf(0x77);
    events.Reset();
    EXPECT_EQ(events.flags, 0u);
    EXPECT_EQ(events.tag, nullptr);
    EXPECT_TRUE(events.Connected.IsBound());
    EXPECT_TRUE(events.DataReceived.IsBound());
    EXPECT_TRUE(events.Disconnected.IsBound());
    // Still 1 + 3, so the reset gave up no reference.
    EXPECT_EQ(window.target->ReferenceCount(), 4);
}

TEST(ConnectionEvents, ItsStreamIsEmpty)
{
    ConnectionEvents events;
    events.tag = tagOf(1);
    MemoryByteStore store;
    ObjectStream stream(&store);
    // Writing and then reading on the same store works because neither step moves a byte. The tag
    // survives since it is not part of the stream.
    events.Serialize(stream);
    events.Deserialize(stream);
    EXPECT_TRUE(store.Bytes().IsEmpty());
    EXPECT_EQ(stream.State(), ObjectStream::kGood);
    EXPECT_EQ(events.tag, tagOf(1));
}

TEST(ConnectionEvents, DeleteReleasesTheHolderOfEveryBoundEvent)
{
    Window window;
    auto events = ConnectionEvents::CreateObject();
    window.BindAll(*events);
    EXPECT_EQ(window.target->ReferenceCount(), 4);
    // release() gives up the unique_ptr's ownership first, otherwise the object would be deleted
    // twice. The count then falls from 4 to 1, the window's own reference.
    ObjectBase::Delete(events.release());
    EXPECT_EQ(window.target->ReferenceCount(), 1);
}
