/*
 * Checks how event slots deliver to a receiving object that may be destroyed at any moment, even
 * from another thread or from inside its own handler. A slot is bound to a handler and to the
 * receiver's EventTarget, a reference-counted holder that outlives the receiver while a slot still
 * refers to it. Deliver returns whether the handler ran; once the receiver has closed its holder,
 * it returns false. Closing waits for deliveries running on other threads but not for one on its
 * own thread, and the tests that could hang on this run under a deadline.
 */
#include "common/EventSlot.h"

#include "common/EventTarget.h"
#include "support/TestSignal.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A receiving object: creates its holder when constructed and closes it first thing when destroyed.
class Receiver
{
public:
    Receiver()
        : m_target(EventTarget::Create(this))
    {}
    // Closing also gives up the creator's reference, so afterwards m_target may be used only by
    // someone who holds a reference of their own.
    ~Receiver() { m_target->CloseForOwnerDestruction(); }
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    EventTarget* Target() const { return m_target; }

private:
    EventTarget* m_target;
};

using IntSlot = EventSlot<int32_t>;

// The handler keeps a reference to the counter, so the counter must outlive every delivery through
// the slot.
IntSlot::Handler counting(std::atomic<int>& calls)
{
    return [&calls](void*, void*, int32_t, int32_t) {
        ++calls;
        return 0;
    };
}

} // namespace

TEST(EventSlot, BindingTheSameHolderTwiceKeepsOneReferenceAndTheLastHandler)
{
    Receiver receiver;
    EventTarget* holder = receiver.Target();
    holder->AddRef(); // watch the count beyond the receiver's life
    IntSlot slot;
    std::atomic<int> first{0};
    std::atomic<int> second{0};

    slot.Bind(counting(first), holder);
    slot.Bind(counting(second), holder);
    EXPECT_EQ(holder->ReferenceCount(), 3); // creator, watcher, slot
    EXPECT_TRUE(slot.Deliver(nullptr, 1));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // An empty handler with a null holder unbinds the slot and drops its reference, taking the
    // count from 3 to 2.
    slot.Bind({}, nullptr);
    EXPECT_EQ(holder->ReferenceCount(), 2);
    EXPECT_FALSE(slot.IsBound());
    EXPECT_FALSE(slot.Deliver(nullptr, 1));
    EXPECT_EQ(second, 1);
    holder->Release();
}

TEST(EventSlot, BindingAnotherHolderReleasesThePreviousOneAndDestroyingTheSlotReleasesItsOwn)
{
    Receiver a;
    Receiver b;
    std::atomic<int> calls{0};
    {
        IntSlot slot;
        slot.Bind(counting(calls), a.Target());
        slot.Bind(counting(calls), b.Target());
        // Only the creator's reference is left on a, while b has its creator's and the slot's.
        EXPECT_EQ(a.Target()->ReferenceCount(), 1);
        EXPECT_EQ(b.Target()->ReferenceCount(), 2);
    }
    EXPECT_EQ(b.Target()->ReferenceCount(), 1);
}

TEST(EventSlot, DeliveryPassesTargetSenderUserValueAndArguments)
{
    Receiver receiver;
    EventSlot<uint64_t, const std::string&, int32_t> slot;
    void* seenTarget = nullptr;
    void* seenSender = nullptr;
    int32_t seenUser = -1;
    std::string seenText;
    uint64_t seenId = 0;
    int32_t seenLength = 0;
    slot.Bind(
        [&](void* target, void* sender, int32_t user, uint64_t id, const std::string& text, int32_t length) {
            seenTarget = target;
            seenSender = sender;
            seenUser = user;
            seenId = id;
            seenText = text;
            seenLength = length;
            // The handler's return value does not reach the caller: Deliver still returns plain
            // true.
            return 7;
        },
        receiver.Target());
    int sender = 0;
    // The id needs more than 32 bits; cut to 32 it would arrive as 2.
    EXPECT_TRUE(slot.Deliver(&sender, 0x1'0000'0002u, std::string("body"), 4));
    EXPECT_EQ(seenTarget, &receiver);
    EXPECT_EQ(seenSender, &sender);
    EXPECT_EQ(seenUser, 0);
    EXPECT_EQ(seenId, 0x1'0000'0002u);
    EXPECT_EQ(seenText, "body");
    EXPECT_EQ(seenLength, 4);

    EventSlot<uint64_t, const std::string&, int32_t> unbound;
    EXPECT_FALSE(unbound.Deliver(&sender, 1, std::string(), 0));
}

TEST(EventSlot, EventsOfOneTargetOnTwoThreadsRunAtTheSameTime)
{
    Receiver receiver;
    IntSlot first;
    IntSlot second;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    std::atomic<int> metTheOther{0};
    const auto meet = [&](void*, void*, int32_t, int32_t) {
        std::unique_lock lock(mutex);
        ++arrived;
        // The first handler to arrive sleeps with the mutex released; the second raises arrived to
        // 2 and wakes it, so both see the condition met. If deliveries were serialised, the wait
        // would time out and the test would fail rather than hang.
        changed.notify_all();
        // Each handler waits for the other to be inside its call: serialised handlers would never meet.
        if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived == 2; })) {
            ++metTheOther;
        }
        return 0;
    };
    first.Bind(meet, receiver.Target());
    second.Bind(meet, receiver.Target());

    std::thread one([&] { first.Deliver(nullptr, 1); });
    std::thread two([&] { second.Deliver(nullptr, 2); });
    one.join();
    two.join();
    EXPECT_EQ(metTheOther, 2);
}

TEST(EventSlot, EventRaisedInsideAHandlerOnItsThreadIsDeliveredNested)
{
    Receiver receiver;
    IntSlot outer;
    IntSlot inner;
    std::vector<std::string> order;
    inner.Bind(
        [&](void*, void*, int32_t, int32_t) {
            order.push_back("inner");
            return 0;
        },
        receiver.Target());
    outer.Bind(
        [&](void*, void*, int32_t, int32_t) {
            order.push_back("outer begins");
            EXPECT_TRUE(inner.Deliver(nullptr, 0));
            order.push_back("outer ends");
            return 0;
        },
        receiver.Target());
    // A delivery that waited for the one it runs inside would never return, hence the deadline.
    RunWithDeadline("nested delivery", [&] { outer.Deliver(nullptr, 0); });
    EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
}

TEST(EventSlot, AfterDestructionHasBegunNoThreadDeliversAnyMore)
{
    auto receiver = std::make_unique<Receiver>();
    EventTarget* holder = receiver->Target();
    IntSlot slot;
    std::atomic<int> calls{0};
    slot.Bind(counting(calls), holder);
    EXPECT_TRUE(slot.Deliver(nullptr, 0));

    receiver.reset();
    // The creator's reference went with the receiver, leaving the slot's. That one also keeps the
    // raw holder pointer valid here.
    EXPECT_EQ(holder->ReferenceCount(), 1) << "the bound slot keeps the holder alive";
    EXPECT_FALSE(slot.Deliver(nullptr, 0));
    bool deliveredElsewhere = true;
    // The refusal must hold on a thread that took no part in the destruction, too.
    std::thread other([&] { deliveredElsewhere = slot.Deliver(nullptr, 0); });
    other.join();
    EXPECT_FALSE(deliveredElsewhere);
    EXPECT_EQ(calls, 1);
}

TEST(EventSlot, DestructorRunningInsideItsOwnDeliveryDoesNotWaitForItself)
{
    auto* receiver = new Receiver;
    IntSlot slot;
    IntSlot later;
    std::atomic<int> laterCalls{0};
    // Starts as true so that the check below fails if the handler never gets as far as the nested
    // delivery.
    bool nestedAfterDestruction = true;
    later.Bind(counting(laterCalls), receiver->Target());
    slot.Bind(
        [&](void* target, void*, int32_t, int32_t) {
            // The target is the pointer the Receiver gave to EventTarget::Create, so the cast
            // gives back the same object. After the delete the handler touches only the test's
            // locals; the slots' own references keep the holder alive.
            delete static_cast<Receiver*>(target);
            nestedAfterDestruction = later.Deliver(nullptr, 0);
            return 0;
        },
        receiver->Target());

    bool delivered = false;
    RunWithDeadline("a destructor inside its own delivery", [&] { delivered = slot.Deliver(nullptr, 0); });
    // The outer delivery counts as made, although its receiver was gone before the handler
    // returned.
    EXPECT_TRUE(delivered);
    EXPECT_FALSE(nestedAfterDestruction);
    EXPECT_EQ(laterCalls, 0);
}

TEST(EventSlot, DestructionWaitsForADeliveryInProgressOnAnotherThread)
{
    auto* receiver = new Receiver;
    IntSlot slow;
    IntSlot probe;
    TestSignal inHandler;
    TestSignal release;
    std::atomic<bool> handlerFinished{false};
    std::atomic<bool> destructorReturned{false};
    bool finishedWhenDestructorReturned = false;
    slow.Bind(
        [&](void*, void*, int32_t, int32_t) {
            inHandler.Set();
            EXPECT_TRUE(release.WaitFor());
            handlerFinished = true;
            return 0;
        },
        receiver->Target());
    // Shares the holder with the slow slot, so its deliveries begin to fail as soon as the
    // destructor closes that holder.
    probe.Bind([](void*, void*, int32_t, int32_t) { return 0; }, receiver->Target());

    std::thread delivering([&] { slow.Deliver(nullptr, 0); });
    ASSERT_TRUE(inHandler.WaitFor());
    std::thread destroying([&] {
        delete receiver;
        // Read straight after the delete: it is true only if the destructor waited for the slow
        // handler to finish. The plain bool is read by the test after the join.
        finishedWhenDestructorReturned = handlerFinished;
        destructorReturned = true;
    });
    // Once a probe is dropped, the destructor has begun; the slow handler still runs, so it cannot be done.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool closed = false;
    while (!(closed = !probe.Deliver(nullptr, 0)) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(destructorReturned);
    // Must come before the joins: the handler waits for this signal, and the destructor waits for
    // the handler.
    release.Set();
    delivering.join();
    destroying.join();
    EXPECT_TRUE(finishedWhenDestructorReturned);
}

TEST(EventSlot, AThrowingHandlerDoesNotLeaveItsDeliveryCounted)
{
    auto* receiver = new Receiver;
    IntSlot slot;
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    slot.Bind([](void*, void*, int32_t, int32_t) -> int32_t { throw std::runtime_error("handler failed"); },
              receiver->Target());
    EXPECT_THROW(slot.Deliver(nullptr, 0), std::runtime_error);
    // The destructor waits for deliveries still counted, so one left over from the exception would
    // block it until the deadline.
    RunWithDeadline("destruction after a throwing handler", [&] { delete receiver; });
    EXPECT_FALSE(slot.Deliver(nullptr, 0));
}
