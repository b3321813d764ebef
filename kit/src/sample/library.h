#pragma once

#include "sample/loaded_sample.h"
#include "sample/loader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellmor::sample {

enum class SampleCategory : uint8_t { Factory, User, Recent };

// "factory", "user" or "recent": the first part of an identifier.
std::string_view category_prefix(SampleCategory category);

// One catalogued sample file.
struct SampleInfo {
    std::string id;   // category prefix, ":" and name
    std::string name; // the file name without its extension, or "Unknown"
    std::filesystem::path path;
    std::optional<float> duration; // seconds, once loaded; kept when it leaves the cache
    bool loaded = false;           // in the cache
    SampleCategory category = SampleCategory::Factory;

    static SampleInfo from_path(const std::filesystem::path& path, SampleCategory category);
};

// A catalogue of sample files and a bounded cache of the samples loaded from them, evicting the
// least recently used. For one non-audio thread: loading reads files. The samples it hands out
// are shared and may go to other threads; a player keeps its sample alive after eviction.
//
// An identifier is in `recent()` exactly when it is cached, and an entry is `loaded` exactly when
// its identifier is cached.
class SampleLibrary {
public:
    explicit SampleLibrary(uint32_t sample_rate);

    // Catalogues a file under `SampleInfo::from_path(path, category).id` and returns that
    // identifier. A file that maps to an identifier already present (Kick.wav beside Kick.aif,
    // or one name in two folders) replaces that entry, and the other file's cached audio goes.
    std::string add_sample(const std::filesystem::path& path, SampleCategory category);
    void remove_sample(const std::string& id);
    const SampleInfo* get_info(const std::string& id) const;

    std::vector<std::string> all_ids() const;
    std::vector<std::string> ids_by_category(SampleCategory category) const;
    // Entries whose name contains `query`, both Unicode lower-cased; an empty query matches all.
    std::vector<std::string> search(std::string_view query) const;

    // The cached sample, or the file loaded and cached. A failed load, for want of memory too,
    // changes nothing.
    LoadResult<std::shared_ptr<const LoadedSample>> load(const std::string& id);
    bool is_cached(const std::string& id) const;
    void clear_cache();
    void uncache(const std::string& id);

    // A new rate empties the cache; the current one keeps it.
    void set_sample_rate(uint32_t sample_rate);
    uint32_t sample_rate() const { return loader_.target_sample_rate; }
    // 0 counts as 1; the cache shrinks at once.
    void set_max_cache_size(std::size_t size);
    std::size_t max_cache_size() const { return max_cache_size_; }
    // Use order of the cached samples, oldest first.
    const std::vector<std::string>& recent() const { return recent_; }

    // The two steps of the cache policy: `id` becomes the most recently used; the oldest go
    // until the cache fits. `id` is taken by value so that, with its copy made, touching an
    // identifier already in the use order cannot fail.
    void touch_recent(std::string id);
    void trim_cache();

    // A ".wav", ".aif" or ".aiff" file, in any case.
    static bool is_audio_file(const std::filesystem::path& path);

private:
    LoadResult<std::shared_ptr<const LoadedSample>> load_or_throw(const std::string& id);
    void forget(const std::string& id); // out of the cache and the use order, `loaded` false
    void mark_all_unloaded();

    std::unordered_map<std::string, SampleInfo> samples_;
    std::unordered_map<std::string, std::shared_ptr<const LoadedSample>> cache_;
    std::vector<std::string> recent_;
    std::size_t max_cache_size_ = 50;
    SampleLoader loader_;
};

} // namespace pellmor::sample
