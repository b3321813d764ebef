/*
 * Catalogues sample files under identifiers built from category and file stem, and keeps a bounded
 * cache of loaded samples in use order. Loading runs through load, which turns failed allocations
 * into errors, into load_or_throw, which tries the cache, then the catalogue and the extension,
 * and only then reads the file through the loader. The cache, the use order in recent_ and each
 * entry's loaded flag move together: forget clears all three for one identifier, and touch_recent
 * and trim_cache keep recent_ matching the cache.
 */
#include "sample/library.h"

#include "text/path_text.h"
#include "text/unicode_lower_case.h"

#include <algorithm>
#include <new>

namespace pellmor::sample {

namespace {

// The extension without its dot, lower-cased, or nothing when it is not valid text.
std::optional<std::string> lower_extension(const std::filesystem::path& path) {
    auto extension = text::path_text_if_valid(path.extension());
    if (!extension) return std::nullopt;
    // "Kick.WAV" gives ".WAV", then "WAV", then "wav"; a path without an extension stays empty and
    // matches no audio type.
    if (!extension->empty() && extension->front() == '.') extension->erase(0, 1);
    return text::unicode_lower_case(*extension);
}

// The keys come in the unordered map's iteration order, so callers get no sorted or stable order.
template <class Keep>
std::vector<std::string> keys_where(const std::unordered_map<std::string, SampleInfo>& samples,
                                    Keep keep) {
    std::vector<std::string> ids;
    for (const auto& [id, info] : samples)
        if (keep(info)) ids.push_back(id);
    return ids;
}

} // namespace

std::string_view category_prefix(SampleCategory category) {
    switch (category) {
    case SampleCategory::Factory:
        return "factory";
    case SampleCategory::User:
        return "user";
    case SampleCategory::Recent:
        return "recent";
    }
    // Reached only for a value outside the three enumerators, which gets the factory prefix.
    return "factory";
}

SampleInfo SampleInfo::from_path(const std::filesystem::path& path, SampleCategory category) {
    SampleInfo info;
    // "." and ".." name folders, not files.
    const std::filesystem::path file_name = path.filename();
    // A path ending in a separator has an empty file name, so it too falls to "Unknown".
    const bool names_a_file = !file_name.empty() && file_name != "." && file_name != "..";
    const std::filesystem::path stem = names_a_file ? path.stem() : std::filesystem::path();
    auto name = text::path_text_if_valid(stem);
    info.name = name && !name->empty() ? std::move(*name) : std::string("Unknown");
    // "/kits/Kick.wav" under User gives the name "Kick" and the identifier "user:Kick"; every
    // nameless file in one category shares "user:Unknown" and so replaces the last.
    info.id = std::string(category_prefix(category)) + ":" + info.name;
    info.path = path;
    info.category = category;
    return info;
}

SampleLibrary::SampleLibrary(uint32_t sample_rate) : loader_{sample_rate} {}

std::string SampleLibrary::add_sample(const std::filesystem::path& path, SampleCategory category) {
    SampleInfo info = SampleInfo::from_path(path, category);
    std::string id = info.id;
    // Cached audio belongs to the file it came from, never to a newcomer under its identifier.
    forget(id);
    samples_.insert_or_assign(id, std::move(info));
    return id;
}

void SampleLibrary::remove_sample(const std::string& id) {
    // The entry is forgotten before it is erased, while forget can still find it to clear its
    // loaded flag.
    forget(id);
    samples_.erase(id);
}

const SampleInfo* SampleLibrary::get_info(const std::string& id) const {
    const auto found = samples_.find(id);
    return found == samples_.end() ? nullptr : &found->second;
}

std::vector<std::string> SampleLibrary::all_ids() const {
    return keys_where(samples_, [](const SampleInfo&) { return true; });
}

std::vector<std::string> SampleLibrary::ids_by_category(SampleCategory category) const {
    return keys_where(samples_,
                      [category](const SampleInfo& info) { return info.category == category; });
}

std::vector<std::string> SampleLibrary::search(std::string_view query) const {
    // An empty needle is found at position 0 of any name, so it matches every entry.
    const std::string needle = text::unicode_lower_case(query);
    return keys_where(samples_, [&needle](const SampleInfo& info) {
        return text::unicode_lower_case(info.name).find(needle) != std::string::npos;
    });
}

LoadResult<std::shared_ptr<const LoadedSample>> SampleLibrary::load(const std::string& id) {
    // Whatever fails to allocate becomes an error: a plug-in must not end its host.
    try {
        return load_or_throw(id);
    } catch (const std::bad_alloc&) {
        return LoadError::out_of_memory(LoadError::Kind::DecodeError, "loading the sample");
    }
}

// Every step that may fail comes before the first change, so a failed load, for want of memory
// too, leaves the library as it was.
LoadResult<std::shared_ptr<const LoadedSample>>
SampleLibrary::load_or_throw(const std::string& id) {
    // A hit skips the catalogue; its identifier is already in recent_, so touch_recent only moves
    // it to the back.
    if (const auto cached = cache_.find(id); cached != cache_.end()) {
        std::shared_ptr<const LoadedSample> sample = cached->second;
        touch_recent(id);
        return sample;
    }
    const auto entry = samples_.find(id);
    if (entry == samples_.end())
        return LoadError::file_not_found("Sample ID not in library: " + id);

    SampleInfo& info = entry->second;
    const std::string path_text = text::path_text_lossy(info.path);
    const std::optional<std::string> extension = lower_extension(info.path);
    // An extension that is not valid text is an empty optional, unequal to every literal, and ends
    // at the unknown-extension error.
    if (extension == "aif" || extension == "aiff")
        return LoadError::unsupported_format("AIFF format not yet supported, use WAV");
    if (extension != "wav")
        return LoadError::unsupported_format("Unknown file extension: " + path_text);

    auto loaded = loader_.load_wav(info.path, path_text);
    if (!loaded) return loaded.error();
    auto sample = std::make_shared<const LoadedSample>(std::move(loaded).value());
    std::string recent_id = id;
    // Reserving here, and copying the identifier above, makes every allocation happen before the
    // cache changes, so a later bad_alloc cannot leave the cache and the use order out of step.
    recent_.reserve(recent_.size() + 1);
    cache_.emplace(id, sample);
    // Nothing below allocates.
    touch_recent(std::move(recent_id));
    info.duration = sample->duration;
    info.loaded = true;
    // The new sample is last in the use order and the limit is at least 1, so trimming evicts
    // older samples only.
    trim_cache();
    return sample;
}

bool SampleLibrary::is_cached(const std::string& id) const {
    return cache_.contains(id);
}

void SampleLibrary::clear_cache() {
    cache_.clear();
    recent_.clear();
    mark_all_unloaded();
}

void SampleLibrary::uncache(const std::string& id) {
    forget(id);
}

void SampleLibrary::set_sample_rate(uint32_t sample_rate) {
    // The same rate returns early and keeps the cached samples.
    if (sample_rate == loader_.target_sample_rate) return;
    loader_.target_sample_rate = sample_rate;
    clear_cache();
}

void SampleLibrary::set_max_cache_size(std::size_t size) {
    // A limit of 0 becomes 1, so the sample a load has just cached is never evicted at once.
    max_cache_size_ = std::max<std::size_t>(size, 1);
    trim_cache();
}

void SampleLibrary::touch_recent(std::string id) {
    std::erase(recent_, id);
    recent_.push_back(std::move(id)); // fits where the erased copy was
}

void SampleLibrary::trim_cache() {
    // Stopping on an empty use order keeps the loop finite even when the cache holds more than the
    // use order.
    while (cache_.size() > max_cache_size_ && !recent_.empty()) {
        // Moved out, not copied: trimming allocates nothing, so a load that has cached its
        // sample cannot fail halfway.
        const std::string oldest = std::move(recent_.front());
        recent_.erase(recent_.begin());
        forget(oldest);
    }
}

bool SampleLibrary::is_audio_file(const std::filesystem::path& path) {
    const std::optional<std::string> extension = lower_extension(path);
    // AIFF counts as audio here, although load refuses it as an unsupported format.
    return extension == "wav" || extension == "aif" || extension == "aiff";
}

void SampleLibrary::forget(const std::string& id) {
    cache_.erase(id);
    std::erase(recent_, id);
    // Only the flag changes; a duration learnt earlier stays on the entry.
    if (const auto entry = samples_.find(id); entry != samples_.end()) entry->second.loaded = false;
}

void SampleLibrary::mark_all_unloaded() {
    for (auto& [id, info] : samples_)
        info.loaded = false;
}

} // namespace pellmor::sample
