/*
 * Checks the object base that gives each class a ClassInfo record, a factory, copying, comparison,
 * streaming and deletion. A class derives from ObjectClass with itself as parameter and supplies a
 * name, CopyContent and ContentEquals; the shared operations build on these. SampleMode stands for
 * plain value records and SampleProgram for an object with identity and a base between it and the
 * root. Flags and tag form the header that copying and Equals treat apart from the content.
 */
#include "common/ObjectClass.h"

#include "common/ByteBuffer.h"
#include "common/MemoryByteStore.h"
#include "common/ObjectStream.h"
#include "common/Text.h"

#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// A value record shaped like the display-mode record: four numbers, a 16-byte stream.
class SampleMode : public ObjectClass<SampleMode>
{
public:
    // Only the short name is given here; ClassInfo reports it with the application prefix, as
    // rg_Vantiro_app::SampleMode.
    static constexpr std::string_view kClassName = "SampleMode";

    void CopyContent(const SampleMode& source)
    {
        // The header has to be copied here, by the class's own rule: without this call a clone
        // would lose its flags and tag.
        CopyHeaderFrom(source);
        bitsPerPixel = source.bitsPerPixel;
        width = source.width;
        height = source.height;
        refreshRate = source.refreshRate;
    }
    // Compares the four numbers only, since Equals itself looks at the class, the placeholder bit
    // and the tag.
    bool ContentEquals(const SampleMode& other) const
    {
        return bitsPerPixel == other.bitsPerPixel && width == other.width && height == other.height
               && refreshRate == other.refreshRate;
    }
    void Serialize(ObjectStream& stream) const override
    {
        // The && chain stops at the first write that fails, so nothing follows a gap in the
        // stream. Order and width must match Deserialize, as no field names are written.
        stream.WriteInt32(bitsPerPixel) && stream.WriteInt32(width) && stream.WriteInt32(height)
            && stream.WriteInt32(refreshRate);
    }
    void Deserialize(ObjectStream& stream) override
    {
        // A failed read ends the chain: earlier fields already hold new values and later ones keep
        // their old ones. The caller has to look at the stream's state to notice.
        stream.ReadInt32(bitsPerPixel) && stream.ReadInt32(width) && stream.ReadInt32(height)
            && stream.ReadInt32(refreshRate);
    }

    int32_t bitsPerPixel = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

// A framework base between an application class and the root, as the start-up object has them.
class SampleProgramBase : public ObjectClass<SampleProgramBase>
{
public:
    // A qualified name is used as it stands, without the application prefix.
    static constexpr std::string_view kQualifiedClassName = "framework::ProgramBase";

    // This makes the class abstract, so no object of it can be made and its ClassInfo has no
    // factory.
    virtual int32_t Kind() const = 0;
    void CopyContent(const SampleProgramBase& source) { CopyHeaderFrom(source); }
    bool ContentEquals(const SampleProgramBase& /*other*/) const { return true; }
};

// The end of a chain of three: SampleProgram, SampleProgramBase, ObjectBase. Its second template
// parameter is what links its ClassInfo to the middle class rather than straight to the root.
class SampleProgram : public ObjectClass<SampleProgram, SampleProgramBase>
{
public:
    static constexpr std::string_view kClassName = "SampleProgram";

    ~SampleProgram() override
    {
        if (ended != nullptr) {
            ++*ended;
        }
    }

    int32_t Kind() const override { return 1; }
    void CopyContent(const SampleProgram& source)
    {
        // The counter pointer is deliberately absent from this copy, so the end of a clone is not
        // counted on the source's counter.
        CopyHeaderFrom(source);
        caption = source.caption;
    }
    // Identity, not content, decides: even a fresh clone with the same caption is not equal to its
    // source.
    bool ContentEquals(const SampleProgram& other) const { return this == &other; }

    Text caption;
    // Counts the object's end when set.
    int* ended = nullptr;
};

// Turns a number into a pointer that serves as a recognizable tag; it is only compared, never
// followed.
void* tagOf(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

SampleMode mode(int32_t bits, int32_t w, int32_t h, int32_t rate)
{
    SampleMode m;
    m.bitsPerPixel = bits;
    m.width = w;
    m.height = h;
    m.refreshRate = rate;
    return m;
}

} // namespace

TEST(ObjectClass, ClassInfoCarriesTheQualifiedNameAndTheChainOfBases)
{
    const ClassInfo& info = SampleMode::GetClassInfo();
    EXPECT_EQ(info.name, "rg_Vantiro_app::SampleMode");
    EXPECT_EQ(info.nameLength, info.name.size());
    EXPECT_EQ(info.nameHash, ClassNameHash(info.name));
    // Repeated calls return the same record, so classes can be compared by its address.
    EXPECT_EQ(&info, &SampleMode::GetClassInfo());
    EXPECT_EQ(info.base, &ObjectBase::GetClassInfo());

    EXPECT_EQ(SampleProgramBase::GetClassInfo().name, "framework::ProgramBase");
    EXPECT_EQ(SampleProgramBase::GetClassInfo().factory, nullptr);
    EXPECT_EQ(SampleProgram::GetClassInfo().base, &SampleProgramBase::GetClassInfo());
    // An application class keeps its own name although its framework base declares a qualified one.
    EXPECT_EQ(SampleProgram::GetClassInfo().name, "rg_Vantiro_app::SampleProgram");
}

TEST(ObjectClass, FactoryAndNewInstanceGiveDefaultObjectsOfTheClass)
{
    // The factory is reached through the class record alone, with no object at hand, and the
    // result is owned by the caller.
    const std::unique_ptr<ObjectBase> made = SampleMode::GetClassInfo().factory();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Equals(SampleMode()));
    EXPECT_EQ(&made->GetClass(), &SampleMode::GetClassInfo());

    const SampleMode source = mode(32, 1920, 1080, 60);
    // NewInstance takes only the class from its source, not the content: the result equals a
    // default SampleMode, not 32 by 1920 by 1080.
    const std::unique_ptr<ObjectBase> fresh = source.NewInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->Equals(SampleMode()));
}

TEST(ObjectClass, IsKindOfFollowsTheBasesByRecordOrByName)
{
    SampleProgram program;
    // A separate record with its own address and no base, which can match only by its name.
    const ClassInfo sameNameElsewhere(nullptr, "framework::ProgramBase", nullptr);
    struct Case
    {
        const char* name;
        const ObjectBase& object;
        const ClassInfo& info;
        bool expected;
    };
    // The table below holds references, so this object and the program above must live until the
    // loop ends.
    const SampleMode record;
    const Case cases[] = {
        {"own", program, SampleProgram::GetClassInfo(), true},
        {"base", program, SampleProgramBase::GetClassInfo(), true},
        {"baseByName", program, sameNameElsewhere, true},
        {"root", program, ObjectBase::GetClassInfo(), true},
        {"unrelated", program, SampleMode::GetClassInfo(), false},
        {"recordRoot", record, ObjectBase::GetClassInfo(), true},
        {"recordNotProgram", record, SampleProgramBase::GetClassInfo(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.object.IsKindOf(c.info), c.expected);
    }
}

TEST(ObjectClass, EqualsTestsClassPlaceholderBitTagAndTheClassRule)
{
    const SampleMode base = mode(32, 1920, 1080, 60);
    SampleMode sameNumbers = mode(32, 1920, 1080, 60);
    EXPECT_TRUE(base.Equals(sameNumbers));

    // Every case starts from equal numbers and changes one thing, so a failure points at a single
    // rule.
    sameNumbers.flags = ObjectBase::kDestructionBegun;
    EXPECT_TRUE(base.Equals(sameNumbers)) << "only bit 0 of flags takes part";
    sameNumbers.flags = ObjectBase::kPlaceholder;
    EXPECT_FALSE(base.Equals(sameNumbers));

    SampleMode otherTag = mode(32, 1920, 1080, 60);
    otherTag.tag = tagOf(0x10);
    EXPECT_FALSE(base.Equals(otherTag));

    EXPECT_FALSE(base.Equals(mode(32, 1920, 1080, 59)));
    // Objects of different classes are unequal before any content is compared; ContentEquals takes
    // its own class and could not read the other.
    EXPECT_FALSE(base.Equals(SampleProgram()));

    SampleProgram program;
    EXPECT_TRUE(program.Equals(program));
    EXPECT_FALSE(program.Equals(SampleProgram())) << "a program is equal only to itself";
}

TEST(ObjectClass, CloneCopiesHeaderAndContent)
{
    SampleMode source = mode(16, 800, 600, 75);
    // Equals looks at only one bit of the flags, so the test sets two and compares the whole value
    // separately below.
    source.flags = ObjectBase::kPlaceholder | ObjectBase::kDestructionBegun;
    source.tag = tagOf(0x20);
    const std::unique_ptr<ObjectBase> copy = source.Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Equals(source));
    EXPECT_EQ(copy->flags, source.flags);
    EXPECT_EQ(copy->tag, source.tag);
    EXPECT_EQ(static_cast<const SampleMode&>(*copy).refreshRate, 75);

    SampleProgram program;
    program.caption = "诊所";
    // CloneObject returns the exact class, so the caption can be read without the cast that Clone
    // needs above.
    const std::unique_ptr<SampleProgram> programCopy = program.CloneObject();
    EXPECT_EQ(programCopy->caption, Text("诊所"));
    EXPECT_EQ(programCopy->Kind(), 1);
}

TEST(ObjectClass, AssignFromAnotherClassReturnsFalseAndChangesNothing)
{
    SampleMode target = mode(32, 1920, 1080, 60);
    target.tag = tagOf(0x30);
    SampleProgram program;
    program.tag = tagOf(0x40);
    // The class is tested before anything is copied: the tag belongs to the shared header and
    // could have been taken over, yet it stays at 0x30.
    EXPECT_FALSE(target.Assign(program));
    EXPECT_EQ(target.tag, tagOf(0x30));
    EXPECT_EQ(target.bitsPerPixel, 32);
    EXPECT_EQ(target.width, 1920);
    EXPECT_EQ(target.height, 1080);
    EXPECT_EQ(target.refreshRate, 60);
}

TEST(ObjectClass, AssignAndResetFollowTheCopyRule)
{
    SampleMode source = mode(24, 1024, 768, 70);
    source.tag = tagOf(0x50);
    SampleMode target;
    EXPECT_TRUE(target.Assign(source));
    EXPECT_TRUE(target.Equals(source));
    // Assigning an object to itself succeeds and must leave it unchanged.
    EXPECT_TRUE(target.Assign(target));
    EXPECT_TRUE(target.Equals(source));

    target.flags = ObjectBase::kPlaceholder;
    // Reset clears the header along with the numbers, so the placeholder bit and the tag are gone
    // too.
    target.Reset();
    EXPECT_TRUE(target.Equals(SampleMode()));
    EXPECT_EQ(target.flags, 0u);
    EXPECT_EQ(target.tag, nullptr);
    EXPECT_EQ(target.width, 0);
}

TEST(ObjectClass, StreamOfFourNumbersIsSixteenBytesAndAShortReadStopsPartway)
{
    const SampleMode source = mode(32, 1920, 1080, 60);
    MemoryByteStore store;
    ObjectStream out(&store);
    source.Serialize(out);
    // Four numbers of four bytes each and nothing else: neither the class name nor the flags and
    // tag go into the stream.
    ASSERT_EQ(store.Bytes().Size(), 16u);

    MemoryByteStore whole(store.Bytes());
    ObjectStream in(&whole);
    SampleMode back;
    back.Deserialize(in);
    EXPECT_TRUE(back.Equals(source));

    ByteBuffer sixBytes = store.Bytes();
    // Six bytes hold the first number and half of the second. bitsPerPixel becomes 32, width finds
    // only two bytes and keeps its 2, and height and refreshRate are not read at all.
    sixBytes.Bytes().resize(6);
    MemoryByteStore cut(sixBytes);
    ObjectStream shortIn(&cut);
    SampleMode partial = mode(1, 2, 3, 4);
    partial.Deserialize(shortIn);
    EXPECT_EQ(shortIn.State(), ObjectStream::kReadFailed);
    EXPECT_EQ(partial.bitsPerPixel, 32);
    EXPECT_EQ(partial.width, 2) << "a number that comes up short is not changed";
    EXPECT_EQ(partial.height, 3);
    EXPECT_EQ(partial.refreshRate, 4);
}

TEST(ObjectClass, SerializeIntoAFailedStreamWritesNothing)
{
    // With a bound of 2 the store cannot take the four bytes of an int32, so the first write puts
    // the stream into its failed state.
    MemoryByteStore store(ByteBuffer(), 2);
    ObjectStream out(&store);
    out.WriteInt32(7);
    ASSERT_EQ(out.State(), ObjectStream::kWriteFailed);
    // The size is taken after the failure instead of assumed to be 0, so the test does not depend
    // on whether part of the number was stored.
    const size_t before = store.Bytes().Size();
    mode(32, 1920, 1080, 60).Serialize(out);
    EXPECT_EQ(store.Bytes().Size(), before);
    EXPECT_EQ(out.State(), ObjectStream::kWriteFailed);
}

TEST(ObjectClass, DeleteOfAMissingObjectDoesNothingAndOtherwiseEndsItsLife)
{
    int ended = 0;
    ObjectBase::Delete(nullptr);
    EXPECT_EQ(ended, 0);
    std::unique_ptr<SampleProgram> program = SampleProgram::CreateObject();
    ASSERT_NE(program, nullptr);
    program->ended = &ended;
    // release gives up ownership first; otherwise the unique_ptr would delete the object a second
    // time.
    ObjectBase::Delete(program.release());
    EXPECT_EQ(ended, 1);

    // Kept storage: the object ends, its memory stays the caller's.
    alignas(SampleProgram) unsigned char storage[sizeof(SampleProgram)];
    auto* inPlace = new (storage) SampleProgram();
    inPlace->ended = &ended;
    // The keep flag wins over the free flag: the destructor runs, raising the count to 2, but the
    // array on the stack is not handed to the heap. The pointer must not be used as an object
    // afterwards.
    inPlace->DeleteThis(ObjectBase::kDeleteFreeMemory | ObjectBase::kDeleteKeepStorage);
    EXPECT_EQ(ended, 2);
}

TEST(ObjectClass, DescriptionNamesTheClassAndAPlaceholder)
{
    SampleMode record;
    Text description;
    record.AppendDescription(description);
    // Only the start is compared, since what follows "at" differs from run to run.
    EXPECT_TRUE(description.StartsWith("rg_Vantiro_app::SampleMode at "));
    EXPECT_FALSE(description.Contains("placeholder"));

    record.flags = ObjectBase::kPlaceholder;
    // AppendDescription adds to the text it is given, so a fresh one keeps the first description
    // out of this check.
    Text placeholder;
    record.AppendDescription(placeholder);
    EXPECT_TRUE(placeholder.Contains("placeholder"));
}
