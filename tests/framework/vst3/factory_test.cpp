/*
 * Checks the VST3 factory that Factory::make builds from a descriptor and an instance creator,
 * driving it through its function tables as a host would, and checks the identifier and text
 * helpers it uses. One Factory object carries the tables for IPluginFactory, IPluginFactory2 and
 * IPluginFactory3, and all three faces share one reference count. The fixture creates the factory
 * holding one reference, and TearDown releases it and expects zero, so each test must leave
 * exactly that one reference. Instances come from create_fake, whose live count shows whether a
 * refused instance was freed.
 */
#include "vst3_module.h"
#include "vst3_published_iids.h"

#include "vst3/factory.h"
#include "vst3/text.h"

#include <gtest/gtest.h>

#include <string>

namespace fw::vst3 {
namespace {

using quorvin::test_support::bytes_of;
using quorvin::test_support::com_layout;
using quorvin::test_support::native_layout;
using quorvin::test_support::plain_layout;
using quorvin::test_support::published_iids;
using quorvin::test_support::PublishedIid;
using quorvin::test_support::UidBytes;
using quorvin::test_support::UidWords;

// An identifier as a host builds it from the published words.
UidBytes published_bytes(const char* name) {
    // Finds the name among the published identifiers and lays its four words out in the running
    // platform's byte order.
    for (const PublishedIid& id : published_iids)
        if (std::string(id.name) == name) return native_layout(id.words);
    // An unknown name fails the test but still returns a value-initialised array, so the caller
    // can go on.
    ADD_FAILURE() << "no published identifier " << name;
    return {};
}

// Joined with '|', in this order, into the sub-category string the class info reports.
constexpr const char* subcategories[] = {"Fx", "Delay", "Reverb", "Stereo"};

const PluginDescriptor& descriptor() {
    static const PluginDescriptor d{
        .name = "Quorvin",
        .vendor = "Corvalent & Quill",
        .version = "0.2.1",
        .url = "https://example.com",
        .email = "support@example.com",
        .clap_id = {},
        .clap_description = {},
        .clap_features = {},
        .vst3_class_id = {'C', 'o', 'r', 'v', 'a', 'l', 'e', 'n', 't', 'Q', 'u', 'o', 'r', 'v', 'i',
                          'n'},
        .vst3_subcategories = subcategories,
    };
    return d;
}

// A stand-in instance that offers IComponent only, so the factory's handling of both outcomes
// of instance creation is visible.
int live_instances = 0;
// vtbl comes first, so a pointer to the instance reads, as a host reads it, as a pointer to its
// function table.
struct FakeInstance {
    const FUnknownVtbl* vtbl;
    uint32_t refs = 1;
    static uint32_t FW_VST3_API add_ref(void* self) {
        return ++static_cast<FakeInstance*>(self)->refs;
    }
    // Deletes the instance when the count reaches zero and lowers live_instances, so a test can
    // see that the object is gone.
    static uint32_t FW_VST3_API release(void* self) {
        auto* me = static_cast<FakeInstance*>(self);
        const uint32_t left = --me->refs;
        if (left == 0) {
            delete me;
            --live_instances;
        }
        return left;
    }
    static tresult FW_VST3_API query(void*, const TUID, void**) { return kNoInterface; }
    static constexpr FUnknownVtbl table{query, add_ref, release};
};

// Counts the instance before checking the interface, so a refusal has still allocated and must
// free it. For any interface but IComponent it releases the only reference, nulls obj and returns
// kNoInterface.
tresult create_fake(FIDString iid, void** obj) {
    auto* instance = new FakeInstance{&FakeInstance::table};
    ++live_instances;
    if (!iid::IComponent.matches(iid)) {
        FakeInstance::release(instance);
        *obj = nullptr;
        return kNoInterface;
    }
    *obj = instance;
    return kResultOk;
}

struct FactoryTest : ::testing::Test {
    // Members initialise in declaration order, and face and ops are read through factory, so
    // factory must stay first.
    Factory* factory = Factory::make<create_fake>(descriptor());
    IPluginFactory* face = factory->as_plugin_factory();
    const IPluginFactoryVtbl& ops = *face->vtbl;

    void TearDown() override {
        if (factory != nullptr) {
            // Skipped when a test has dropped the last reference itself and cleared factory.
            EXPECT_EQ(ops.unknown.release(face), 0u);
        }
    }
};

TEST_F(FactoryTest, ReferenceCountStartsAtOneAndFreesAtZero) {
    EXPECT_EQ(factory->ref_count.load(), 1u);
    EXPECT_EQ(ops.unknown.add_ref(face), 2u);
    EXPECT_EQ(ops.unknown.release(face), 1u);
    EXPECT_EQ(ops.unknown.release(face), 0u); // freed: the sanitizer build would see a leak
    // The object is already freed; clearing the pointer keeps TearDown from releasing it a second
    // time.
    factory = nullptr;
}

TEST_F(FactoryTest, QueryInterfaceHandsOutEachFaceWithAReference) {
    // Asked with the published identifiers, as a host asks.
    struct Case {
        const char* iid;
        void* face;
    };
    // FUnknown and IPluginFactory are expected on the same table; the other two interfaces each
    // have their own.
    const Case cases[] = {{"FUnknown", &factory->factory_vtbl},
                          {"IPluginFactory", &factory->factory_vtbl},
                          {"IPluginFactory2", &factory->factory2_vtbl},
                          {"IPluginFactory3", &factory->factory3_vtbl}};
    for (const Case& c : cases) {
        const UidBytes iid = published_bytes(c.iid);
        void* out = nullptr;
        // Each successful query adds a reference, taking the count from 1 to 2, and the release
        // below brings it back to 1.
        EXPECT_EQ(
            ops.unknown.query_interface(face, reinterpret_cast<const char*>(iid.data()), &out),
            kResultOk)
            << c.iid;
        EXPECT_EQ(out, c.face) << c.iid;
        if (out == nullptr) continue;
        // Released through the face it came from: each face finds the same object.
        EXPECT_EQ(reinterpret_cast<IPluginFactory*>(out)->vtbl->unknown.release(out), 1u);
    }
}

TEST_F(FactoryTest, QueryInterfaceRefusesOtherInterfaces) {
    // out starts non-null so the test can see that a refusal writes nullptr into it.
    void* out = &out;
    EXPECT_EQ(ops.unknown.query_interface(face, iid::IPlugView.bytes, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    out = &out;
    EXPECT_EQ(ops.unknown.query_interface(face, nullptr, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
    // Refused queries add no reference.
    EXPECT_EQ(factory->ref_count.load(), 1u);
}

TEST_F(FactoryTest, FactoryInfo) {
    PFactoryInfo info{};
    ASSERT_EQ(ops.get_factory_info(face, &info), kResultOk);
    EXPECT_STREQ(info.vendor, "Corvalent & Quill");
    EXPECT_STREQ(info.url, "https://example.com");
    EXPECT_STREQ(info.email, "support@example.com");
    EXPECT_EQ(info.flags, 16);
    // A null info pointer is refused instead of written through.
    EXPECT_EQ(ops.get_factory_info(face, nullptr), kInvalidArgument);
    EXPECT_EQ(ops.count_classes(face), 1);
}

TEST_F(FactoryTest, ClassInfoOnEveryFace) {
    // The second and third faces are the addresses of their tables inside the same Factory, the
    // same pointers query_interface hands out.
    auto* face2 = reinterpret_cast<IPluginFactory2*>(&factory->factory2_vtbl);
    auto* face3 = reinterpret_cast<IPluginFactory3*>(&factory->factory3_vtbl);

    PClassInfo info{};
    ASSERT_EQ(ops.get_class_info(face, 0, &info), kResultOk);
    EXPECT_TRUE(factory->class_id.matches(info.cid));
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(info.name, "Quorvin");

    PClassInfo2 info2{};
    ASSERT_EQ(face2->vtbl->get_class_info2(face2, 0, &info2), kResultOk);
    EXPECT_TRUE(factory->class_id.matches(info2.cid));
    EXPECT_EQ(info2.class_flags, 2u);
    // The descriptor's four sub-categories in order, joined with '|'.
    EXPECT_STREQ(info2.sub_categories, "Fx|Delay|Reverb|Stereo");
    EXPECT_STREQ(info2.vendor, "Corvalent & Quill");
    EXPECT_STREQ(info2.version, "0.2.1");
    EXPECT_STREQ(info2.sdk_version, "VST 3.6.14");
    EXPECT_STREQ(info2.category, "Audio Module Class");

    PClassInfoW wide{};
    ASSERT_EQ(face3->vtbl->get_class_info_unicode(face3, 0, &wide), kResultOk);
    EXPECT_TRUE(factory->class_id.matches(wide.cid));
    EXPECT_EQ(wide.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(wide.class_flags, 2u);
    // The wide fields hold UTF-16; to_utf8 reads at most 64 units of each for the comparison.
    EXPECT_EQ(to_utf8(wide.name, 64), "Quorvin");
    EXPECT_EQ(to_utf8(wide.vendor, 64), "Corvalent & Quill");
    EXPECT_EQ(to_utf8(wide.version, 64), "0.2.1");
    EXPECT_EQ(to_utf8(wide.sdk_version, 64), "VST 3.6.14");
    // The sub-category string stays narrow even in the wide class info.
    EXPECT_STREQ(wide.sub_categories, "Fx|Delay|Reverb|Stereo");

    // Face 3 reaches the first face's operations on the same object.
    EXPECT_EQ(face3->vtbl->factory2.factory.count_classes(face3), 1);
    // A null host context is accepted.
    EXPECT_EQ(face3->vtbl->set_host_context(face3, nullptr), kResultOk);
}

TEST_F(FactoryTest, ClassInfoRefusesAnyOtherIndexAndNullInfo) {
    auto* face3 = reinterpret_cast<IPluginFactory3*>(&factory->factory3_vtbl);
    PClassInfo info{};
    PClassInfo2 info2{};
    PClassInfoW wide{};
    // The factory has one class, so only index 0 is valid; 1, 2 and -1 are refused on every face.
    for (int32_t index : {1, -1, 2}) {
        EXPECT_EQ(ops.get_class_info(face, index, &info), kInvalidArgument) << index;
        EXPECT_EQ(face3->vtbl->factory2.get_class_info2(face3, index, &info2), kInvalidArgument);
        EXPECT_EQ(face3->vtbl->get_class_info_unicode(face3, index, &wide), kInvalidArgument);
    }
    EXPECT_EQ(ops.get_class_info(face, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(face3->vtbl->factory2.get_class_info2(face3, 0, nullptr), kInvalidArgument);
    EXPECT_EQ(face3->vtbl->get_class_info_unicode(face3, 0, nullptr), kInvalidArgument);
}

TEST_F(FactoryTest, CreateInstance) {
    const char* cid = factory->class_id.bytes;
    Uid other_cid = factory->class_id;
    // Flipping the low bit of the last byte gives an identifier one bit away from the class.
    other_cid.bytes[15] ^= 1;

    void* out = nullptr;
    ASSERT_EQ(ops.create_instance(face, cid, iid::IComponent.bytes, &out), kResultOk);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(live_instances, 1);
    // The instance holds only the reference create_fake gave it, so one release frees it and
    // live_instances returns to 0.
    EXPECT_EQ(release(static_cast<FUnknown*>(out)), 0u);
    EXPECT_EQ(live_instances, 0);

    struct Case {
        const char* name;
        const char* cid;
        const char* iid;
        bool with_out;
    };
    // Each refusal, whether the creator's or one of the factory's own checks, must come back as
    // kInvalidArgument.
    const Case refused[] = {
        {"interface the instance lacks", cid, iid::IPlugView.bytes, true},
        {"other class", other_cid.bytes, iid::IComponent.bytes, true},
        {"null class", nullptr, iid::IComponent.bytes, true},
        {"null interface", cid, nullptr, true},
        {"null out", cid, iid::IComponent.bytes, false},
    };
    for (const Case& c : refused) {
        // out is set to a non-null value each round, so a refusal that writes nullptr shows.
        out = &out;
        EXPECT_EQ(ops.create_instance(face, c.cid, c.iid, c.with_out ? &out : nullptr),
                  kInvalidArgument)
            << c.name;
        if (c.with_out) {
            EXPECT_EQ(out, nullptr) << c.name;
        }
        // In the first case create_fake allocated an instance before refusing, so this count shows
        // it was released.
        EXPECT_EQ(live_instances, 0) << c.name << ": a refused instance must be discarded";
    }
}

// The published form of every identifier, in the text hosts print.
std::string uid_text(const Uid& uid, bool com_order) {
    // Prints through the host helper, so both byte orders can be compared as the one text a host
    // shows.
    return quorvin::host::uid_text(uid.bytes, com_order);
}

TEST(Vst3Uid, EveryDeclaredInterfaceIdentifierHasItsPublishedBytes) {
    for (const PublishedIid& id : published_iids) {
        // The identifier as declared must equal the published words laid out in this platform's
        // order.
        EXPECT_EQ(bytes_of(id.declared), native_layout(id.words)) << id.name;
        // Both layouts from the same words, whichever system runs the test: the Windows build
        // declares its identifiers through the COM order checked here (and under wine).
        const auto [w1, w2, w3, w4] = id.words;
        // With the flag false each word's bytes go most significant first; with it true they
        // follow the COM order.
        EXPECT_EQ(bytes_of(Uid::from_words(w1, w2, w3, w4, false)), plain_layout(id.words))
            << id.name;
        EXPECT_EQ(bytes_of(Uid::from_words(w1, w2, w3, w4, true)), com_layout(id.words)) << id.name;
    }
}

TEST(Vst3Uid, TheTwoLayoutsAreTheOnesHostsStore) {
    // IUnknown's GUID {00000000-0000-0000-C000-000000000046} as Windows stores it, and the
    // published IPluginFactory3 identifier in both orders, byte by byte.
    EXPECT_EQ(com_layout({0x00000000, 0x00000000, 0xC0000000, 0x00000046}),
              (UidBytes{0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46}));
    // Worked bytes: in COM order the first word 0x4555A2AB is stored AB A2 55 45, and each half of
    // the second word has its two bytes swapped, giving 23 C1 57 4E. The last eight bytes keep
    // their plain order.
    const UidWords factory3 = {0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};
    EXPECT_EQ(plain_layout(factory3), (UidBytes{0x45, 0x55, 0xA2, 0xAB, 0xC1, 0x23, 0x4E, 0x57,
                                                0x9B, 0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}));
    EXPECT_EQ(com_layout(factory3), (UidBytes{0xAB, 0xA2, 0x55, 0x45, 0x23, 0xC1, 0x57, 0x4E, 0x9B,
                                              0x12, 0x29, 0x10, 0x36, 0x87, 0x89, 0x31}));
}

TEST(Vst3Uid, ClassIdentifierTextIsStoredInEachPlatformsOrder) {
    // In COM order the first four characters come out reversed, the next two pairs each swapped,
    // and the last eight kept.
    const Uid com = Uid::from_text("CorvalentQuorvin", true);
    EXPECT_EQ(std::string(com.bytes, 16), "vroClanetQuorvin");
    const Uid plain = Uid::from_text("CorvalentQuorvin", false);
    EXPECT_EQ(std::string(plain.bytes, 16), "CorvalentQuorvin");
    // Both orders describe the same identifier.
    EXPECT_EQ(uid_text(com, true), uid_text(plain, false));
}

TEST(Vst3Text, CopiesAreCutToFitAndTerminated) {
    char small[6];
    // A six-byte buffer holds five characters and the terminator.
    copy_text(small, "Corvalent");
    EXPECT_STREQ(small, "Corva");
    // A cut never splits a multi-byte character.
    copy_text(small, "abcd\xC3\xA9");
    EXPECT_STREQ(small, "abcd");

    char16 wide[4];
    // Each of these characters is one UTF-16 unit; the buffer has room for three plus the
    // terminator, so the first three are kept.
    copy_text(wide, "\xC3\xA9t\xC3\xA9s");
    EXPECT_EQ(to_utf8(wide, 4), "\xC3\xA9t\xC3\xA9");
    // A character outside the basic plane needs a surrogate pair, which must not be split.
    copy_text(wide, "ab\xF0\x9F\x8E\xB5");
    EXPECT_EQ(to_utf8(wide, 4), "ab");
    char16 wider[8];
    // Eight units hold a, b, the surrogate pair and the terminator.
    copy_text(wider, "ab\xF0\x9F\x8E\xB5");
    EXPECT_EQ(to_utf8(wider, 8), "ab\xF0\x9F\x8E\xB5");
}

} // namespace
} // namespace fw::vst3
