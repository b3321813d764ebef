#pragma once

// Walks the entries of one folder a step at a time and tells a step that failed from the end of
// the folder, so a listing can skip an entry it cannot read and go on. (A
// std::filesystem::directory_iterator ends its walk at the first failure.)

#include <filesystem>
#include <memory>

namespace quorvin::presets {

struct FolderStep {
    enum class Kind { Entry, Failed, End };
    Kind kind = Kind::End;
    std::filesystem::path path; // an entry's full path
};

class FolderWalk {
public:
    // A folder that cannot be opened walks as empty.
    explicit FolderWalk(const std::filesystem::path& folder);
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    // The next entry other than "." and "..", a failed step, or the end (and the end again
    // after it).
    FolderStep next();

private:
    struct Native; // the platform's open folder
    std::filesystem::path folder_;
    std::unique_ptr<Native> native_; // null when the folder could not be opened or has ended
};

} // namespace quorvin::presets
