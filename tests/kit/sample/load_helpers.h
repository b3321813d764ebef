#pragma once

#include "sample/loader.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace sample_tests {

// Loads WAV bytes held in memory, as the loader reads a file.
inline pellmor::sample::LoadResult<pellmor::sample::LoadedSample>
load_bytes(const std::string& bytes, uint32_t target = 44100, const std::string& name = "mem") {
    const pellmor::sample::SampleLoader loader{target};
    return loader.load_wav(std::make_unique<std::istringstream>(bytes), name);
}

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
public:
    TempFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                ("pellmor-samples-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path write(const std::filesystem::path& relative,
                                const std::string& bytes) const {
        const auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    std::filesystem::path path_;
};

} // namespace sample_tests
