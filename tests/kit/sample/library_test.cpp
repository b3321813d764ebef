/*
 * Exercises SampleLibrary, which builds identifiers from category and file stem, recognises audio
 * files by extension and loads catalogued files into a cache of shared samples. The cache is
 * tested for least-recently-used eviction, for being emptied by a rate change or a re-added path,
 * and for case-insensitive search. Files are written into a TempFolder as WAV data made by tone,
 * so loads read real files. The cache is observed through is_cached, recent() (identifiers from
 * least to most recently used) and each entry's loaded flag and duration.
 */
#include "load_helpers.h"
#include "wav_bytes.h"

#include "sample/library.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using pellmor::sample::LoadError;
using pellmor::sample::SampleCategory;
using pellmor::sample::SampleInfo;
using pellmor::sample::SampleLibrary;
using sample_tests::TempFolder;

// count equal 16-bit values at rate; the default 100 at 48 kHz last 1/480 s.
std::string tone(int16_t value, size_t count = 100, uint32_t rate = 48000) {
    return wav_bytes::wav({.sample_rate = rate},
                          wav_bytes::pcm16(std::vector<int16_t>(count, value)));
}

// Sorts so that comparisons do not depend on the order in which the library returns identifiers.
std::vector<std::string> sorted(std::vector<std::string> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(SampleInfo, NamesAndIdentifiersComeFromTheFileStem) {
    // The name is the file name without its extension, and the identifier is the lower-case
    // category, a colon and that name. Duration stays unset and loaded false until a load.
    const auto snare = SampleInfo::from_path("C:/kits/Snare 2.wav", SampleCategory::User);
    EXPECT_EQ(snare.name, "Snare 2");
    EXPECT_EQ(snare.id, "user:Snare 2");
    EXPECT_EQ(snare.path, fs::path("C:/kits/Snare 2.wav"));
    EXPECT_FALSE(snare.duration.has_value());
    EXPECT_FALSE(snare.loaded);

    // Paths without a file name; "." and ".." name folders.
    for (const char* path : {"C:/kits/", "C:/kits/..", "C:/kits/.", "..", "", "/"}) {
        const auto nameless = SampleInfo::from_path(path, SampleCategory::Factory);
        EXPECT_EQ(nameless.name, "Unknown") << path;
        EXPECT_EQ(nameless.id, "factory:Unknown") << path;
    }
    // A leading dot starts no extension, so ".hidden" is its own stem.
    EXPECT_EQ(SampleInfo::from_path("kits/.hidden", SampleCategory::User).id, "user:.hidden");
    EXPECT_EQ(SampleInfo::from_path("Kick 01.wav", SampleCategory::Recent).id, "recent:Kick 01");
#ifndef _WIN32
    // A file-system name that is not valid text.
    EXPECT_EQ(SampleInfo::from_path("kits/bad\xFF.wav", SampleCategory::User).name, "Unknown");
#endif
}

TEST(SampleLibrary, RecognisesAudioFilesByExtensionInAnyCase) {
    for (const char* path : {"a.wav", "b.WAV", "c.Aif", "d.aiff", "dir.x/e.AIFF"})
        EXPECT_TRUE(SampleLibrary::is_audio_file(path)) << path;
    // A bare "wav", ".wav" (all stem), "a." (empty extension) and a final ".bak" are refused;
    // above, a dot in a folder name does not matter.
    for (const char* path : {"a.txt", "wav", "a.wav.bak", "a.", "", ".wav"})
        EXPECT_FALSE(SampleLibrary::is_audio_file(path)) << path;
}

TEST(SampleLibrary, LoadsCataloguedWavFilesAndRefusesTheRest) {
    TempFolder folder;
    SampleLibrary library(48000);
    // 4800 samples at 48 kHz give a duration of 0.1 s, recorded once the load succeeds.
    const auto kick =
        library.add_sample(folder.write("Kick.WAV", tone(16384, 4800)), SampleCategory::Factory);
    // Non-WAV files are still catalogued by add_sample; the refusal comes at load, by extension,
    // whatever the bytes hold.
    const auto loop = library.add_sample(folder.write("Loop.aiff", "FORM"), SampleCategory::User);
    const auto notes = library.add_sample(folder.write("Notes.txt", "hi"), SampleCategory::User);

    auto loaded = library.load(kick);
    ASSERT_TRUE(loaded.ok()) << loaded.error().display_text();
    EXPECT_EQ(loaded.value()->samples.size(), 4800u);
    // The loaded sample is named with its full path, not its catalogue name.
    EXPECT_EQ(loaded.value()->name, (folder.path() / "Kick.WAV").string());
    EXPECT_EQ(library.get_info(kick)->duration, 0.1f);
    EXPECT_TRUE(library.get_info(kick)->loaded);

    auto aiff = library.load(loop);
    ASSERT_FALSE(aiff.ok());
    EXPECT_EQ(aiff.error().display_text(),
              "Unsupported format: AIFF format not yet supported, use WAV");
    auto text = library.load(notes);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().display_text(), "Unsupported format: Unknown file extension: " +
                                               (folder.path() / "Notes.txt").string());
    auto unknown = library.load("user:Nothing");
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.error().display_text(),
              "File not found: Sample ID not in library: user:Nothing");
    // A damaged file: the loader's error, and nothing changes.
    const auto broken =
        library.add_sample(folder.write("Broken.wav", "RIFF"), SampleCategory::User);
    // A WAV holding only "RIFF" fails in the loader, and the entry stays uncached with no
    // duration.
    auto refused = library.load(broken);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, LoadError::Kind::FileNotFound);
    EXPECT_FALSE(library.is_cached(broken));
    EXPECT_FALSE(library.get_info(broken)->duration.has_value());

    // All four entries stay catalogued, including those that cannot load.
    EXPECT_EQ(sorted(library.all_ids()),
              (std::vector<std::string>{"factory:Kick", "user:Broken", "user:Loop", "user:Notes"}));
    EXPECT_EQ(library.ids_by_category(SampleCategory::Factory), std::vector<std::string>{kick});
    EXPECT_TRUE(library.ids_by_category(SampleCategory::Recent).empty());
}

TEST(SampleLibrary, EvictsTheLeastRecentlyUsed) {
    TempFolder folder;
    SampleLibrary library(48000);
    std::vector<std::string> ids;
    for (const char* name : {"A", "B", "C"})
        ids.push_back(library.add_sample(folder.write(std::string(name) + ".wav", tone(100)),
                                         SampleCategory::User));
    const std::string &a = ids[0], &b = ids[1], &c = ids[2];
    // With room for two, the use order after a, b, a is b then a, so loading c evicts b.
    library.set_max_cache_size(2);
    ASSERT_TRUE(library.load(a).ok());
    auto kept = library.load(b); // a player's reference outlives the eviction
    ASSERT_TRUE(kept.ok());
    ASSERT_TRUE(library.load(a).ok());
    ASSERT_TRUE(library.load(c).ok());
    EXPECT_FALSE(library.is_cached(b));
    EXPECT_TRUE(library.is_cached(a));
    EXPECT_TRUE(library.is_cached(c));
    // Eviction clears loaded but keeps the duration learned from the load, 100 / 48000 s.
    EXPECT_FALSE(library.get_info(b)->loaded);
    EXPECT_EQ(library.get_info(b)->duration, 100.0f / 48000.0f);
    EXPECT_EQ(library.recent(), (std::vector<std::string>{a, c}));
    // The shared sample held in kept still has its 100 samples after the library dropped it.
    EXPECT_EQ(kept.value()->samples.size(), 100u);

    // Size 0 behaves as 1: only the most recently used stays.
    library.set_max_cache_size(0);
    EXPECT_EQ(library.max_cache_size(), 1u);
    // c was used last, so it is the one kept.
    EXPECT_EQ(library.recent(), std::vector<std::string>{c});
    EXPECT_FALSE(library.get_info(a)->loaded);

    // The same rate keeps the cache; another rate empties it.
    library.set_sample_rate(48000);
    EXPECT_TRUE(library.is_cached(c));
    // 44100 differs from 48000, so every cached sample is dropped. Reloading converts 100 samples
    // to 100 × 44100 / 48000 = 91.875, truncated to 91.
    library.set_sample_rate(44100);
    EXPECT_FALSE(library.is_cached(c));
    EXPECT_TRUE(library.recent().empty());
    EXPECT_FALSE(library.get_info(c)->loaded);
    auto converted = library.load(c);
    ASSERT_TRUE(converted.ok());
    EXPECT_EQ(converted.value()->sample_rate, 44100u);
    EXPECT_EQ(converted.value()->samples.size(), 91u);

    library.uncache(c);
    EXPECT_FALSE(library.is_cached(c));
    ASSERT_TRUE(library.load(c).ok());
    // Removing an entry also drops its cached audio, its place in the use order and its info.
    library.remove_sample(c);
    EXPECT_FALSE(library.is_cached(c));
    EXPECT_EQ(library.get_info(c), nullptr);
    EXPECT_TRUE(library.recent().empty());
    library.remove_sample("user:absent"); // ignored
    library.clear_cache();
    EXPECT_TRUE(library.recent().empty());
}

TEST(SampleLibrary, ACacheHitReadsNoFile) {
    TempFolder folder;
    SampleLibrary library(48000);
    const auto path = folder.write("Hit.wav", tone(200));
    const auto id = library.add_sample(path, SampleCategory::User);
    auto first = library.load(id);
    ASSERT_TRUE(first.ok());
    // With the file gone, the second load can only succeed from the cache; both results point at
    // the same shared sample.
    fs::remove(path);
    auto second = library.load(id);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first.value(), second.value());
}

// Kick.wav and Kick.aif, or Kick.wav in two folders, share one identifier: the newer entry never
// receives the older file's cached audio.
TEST(SampleLibrary, FilesSharingAnIdentifierNeverShareCachedAudio) {
    TempFolder folder;
    SampleLibrary library(48000);
    const auto id = library.add_sample(folder.write("Kick.wav", tone(1000)), SampleCategory::User);
    ASSERT_TRUE(library.load(id).ok());
    // Kick.aif has the same stem and category, so it replaces Kick.wav under user:Kick and drops
    // the audio cached for the old path; the load then fails on the AIFF extension.
    EXPECT_EQ(library.add_sample(folder.write("Kick.aif", "FORM"), SampleCategory::User), id);
    EXPECT_FALSE(library.is_cached(id));
    auto aiff = library.load(id);
    ASSERT_FALSE(aiff.ok());
    EXPECT_EQ(aiff.error().kind, LoadError::Kind::UnsupportedFormat);

    library.add_sample(folder.write("one/Kick.wav", tone(1000)), SampleCategory::User);
    auto first = library.load(id);
    ASSERT_TRUE(first.ok());
    library.add_sample(folder.write("two/Kick.wav", tone(-2000)), SampleCategory::User);
    // Re-adding under the same identifier also clears the duration, so the next load reads
    // two/Kick.wav afresh.
    EXPECT_FALSE(library.get_info(id)->duration.has_value());
    auto second = library.load(id);
    ASSERT_TRUE(second.ok());
    // 16-bit values are divided by 32768; first still holds the audio of one/Kick.wav after it was
    // replaced.
    EXPECT_EQ(first.value()->samples[0], 1000.0f / 32768);
    EXPECT_EQ(second.value()->samples[0], -2000.0f / 32768);
    EXPECT_EQ(library.all_ids().size(), 1u);
}

// A cached sample holds exactly its samples: no room left over from the source's other channels
// or from an output that grew while it was converted up.
TEST(SampleLibrary, CachedSamplesKeepNoSpareRoom) {
    TempFolder folder;
    SampleLibrary library(48000);
    for (const uint32_t rate : {48000u, 11025u}) {
        // 60,001 values over two channels make 30,000 frames plus a half frame that counts, so
        // 30,001 frames. At 48 kHz they are kept; at 11,025 Hz they grow to 30,001 × 48,000 /
        // 11,025, truncated to 130,616.
        const auto stereo = wav_bytes::wav({.channels = 2, .sample_rate = rate},
                                           wav_bytes::pcm16(std::vector<int16_t>(60001, 1000)));
        const auto id = library.add_sample(
            folder.write("stereo " + std::to_string(rate) + ".wav", stereo), SampleCategory::User);
        auto loaded = library.load(id);
        ASSERT_TRUE(loaded.ok()) << rate;
        EXPECT_EQ(loaded.value()->samples.size(), 30001u * 48000 / rate) << rate;
        // Capacity equal to size shows the buffer was trimmed after reading and after conversion.
        EXPECT_EQ(loaded.value()->samples.capacity(), loaded.value()->samples.size()) << rate;
    }
}

TEST(SampleLibrary, SearchIgnoresCaseByUnicodeRules) {
    SampleLibrary library(48000);
    // The paths are only catalogued, never read, since search works on names alone.
    for (const char* path : {"Big kick.wav", "Snare.wav", "ÉCLAT Noir.wav", "kick/Hat.wav"})
        library.add_sample(path, SampleCategory::Factory);
    // "KICK" finds "Big kick" but not kick/Hat, because the folder is not part of the name.
    EXPECT_EQ(library.search("KICK"), std::vector<std::string>{"factory:Big kick"});
    // Matching É with é needs Unicode case folding, not ASCII rules; the query may be any part of
    // the name, spaces included.
    EXPECT_EQ(library.search("éclat"), std::vector<std::string>{"factory:ÉCLAT Noir"});
    EXPECT_EQ(library.search("Éclat n"), std::vector<std::string>{"factory:ÉCLAT Noir"});
    EXPECT_TRUE(library.search("factory").empty()); // identifiers and folders are not searched
    // An empty query matches every entry.
    EXPECT_EQ(sorted(library.search("")), sorted(library.all_ids()));
}

} // namespace
