/*
 * Checks the CLAP entry point exposed by the wrapper fixture's Entry: how the factory is looked up
 * by id, the declared CLAP version, the single plug-in descriptor and its fields, and plug-in
 * creation. Eight threads ask for the descriptor at once and must all get the same pointer.
 * Creation is tried with ids one character off and with a null host, and must give null for each.
 */
#include "wrapper_fixture.h"

#include <string>
#include <thread>
#include <vector>

namespace clap_test {
namespace {

TEST(ClapEntry, FactoryIsFoundOnlyByItsExactId) {
    EXPECT_NE(Entry::get_factory("clap.plugin-factory"), nullptr);
    // An added character, a dropped character, the empty string and a change of letter case all
    // give null, so the id must match exactly, including case.
    for (const char* id : {"clap.plugin-factory2", "clap.plugin-factor", "", "CLAP.PLUGIN-FACTORY"})
        EXPECT_EQ(Entry::get_factory(id), nullptr) << id;
    EXPECT_EQ(Entry::get_factory(nullptr), nullptr);
    // The entry declares CLAP version 1.2.2, and init accepts a path that names nothing in
    // particular.
    EXPECT_EQ(Entry::entry.clap_version.major, 1u);
    EXPECT_EQ(Entry::entry.clap_version.minor, 2u);
    EXPECT_EQ(Entry::entry.clap_version.revision, 2u);
    EXPECT_TRUE(Entry::entry.init("/anywhere"));
}

TEST(ClapEntry, DescriptorCopiesTheIdentityAndListsFeaturesInOrder) {
    const auto& factory = Entry::factory;
    EXPECT_EQ(factory.get_plugin_count(&factory), 1u);
    // Index 1 is one past the only plug-in, so the lookup must give null.
    EXPECT_EQ(factory.get_plugin_descriptor(&factory, 1), nullptr);
    const clap_plugin_descriptor_t* d = factory.get_plugin_descriptor(&factory, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "org.example.gain-test");
    EXPECT_STREQ(d->name, "Gain Test");
    EXPECT_STREQ(d->vendor, "Framework Tests");
    EXPECT_STREQ(d->version, "1.0.0");
    EXPECT_STREQ(d->description, "Gain and timing probe");
    EXPECT_EQ(d->manual_url, nullptr);
    EXPECT_EQ(d->support_url, nullptr);
    std::vector<std::string> features;
    // The features array ends with a null pointer, which is where this loop stops.
    for (auto f = d->features; *f != nullptr; ++f)
        features.emplace_back(*f);
    EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "stereo"}));
}

// Eight threads race on descriptor(), and each stores the pointer it got. Every pointer must equal
// the first, so all callers share one descriptor object rather than each getting a copy.
TEST(ClapEntry, DescriptorIsBuiltOnceUnderConcurrentFirstUse) {
    std::vector<const clap_plugin_descriptor_t*> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = Entry::descriptor(); });
    for (auto& t : threads)
        t.join();
    for (auto* d : seen)
        EXPECT_EQ(d, seen[0]);
}

TEST(ClapEntry, CreatePluginRefusesWrongIdsAndANullHost) {
    TestHost host;
    const auto& factory = Entry::factory;
    const std::string id = Entry::descriptor()->id;
    // The id with its last character dropped, and then with one character appended, must both
    // miss.
    EXPECT_EQ(factory.create_plugin(&factory, &host.host, id.substr(0, id.size() - 1).c_str()),
              nullptr);
    EXPECT_EQ(factory.create_plugin(&factory, &host.host, (id + "x").c_str()), nullptr);
    EXPECT_EQ(factory.create_plugin(&factory, &host.host, nullptr), nullptr);
    EXPECT_EQ(factory.create_plugin(&factory, nullptr, id.c_str()), nullptr);
    // Only the exact id with a real host creates a plug-in. Its desc points at the same shared
    // descriptor, and it is destroyed here so no instance outlives the test.
    const clap_plugin_t* plugin = factory.create_plugin(&factory, &host.host, id.c_str());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->desc, Entry::descriptor());
    plugin->destroy(plugin);
}

} // namespace
} // namespace clap_test
