// The kit's samples on Windows: WAV files under names outside ASCII reached through UTF-16
// paths, file names that are not valid UTF-16, folders, devices and pipes refused in place of a
// file, case-blind search through the system's ICU, and the resampler built by mingw.

#include "check_report.h"
#include "sample/library.h"
#include "sample/loader.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using pellmor::sample::SampleCategory;
using pellmor::sample::SampleInfo;
using pellmor::sample::SampleLibrary;
using pellmor::sample::SampleLoader;
using quorvin::windows_tests::CheckReport;

namespace {

// Appends the lowest `bytes` bytes of value, least significant first, as WAV requires. For
// example, put(out, 48000, 4) appends 0x80, 0xBB, 0x00, 0x00.
void put(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A mono 16-bit file of `count` samples of `value` at 48 kHz.
std::string wav_file(int16_t value, uint32_t count) {
    // The fmt chunk body in WAV field order: format tag, channel count, sample rate, byte rate
    // (48000 × 2 bytes per frame), block align and bits per sample. That is sixteen bytes in all.
    std::string fmt;
    put(fmt, 1, 2);
    put(fmt, 1, 2);
    put(fmt, 48000, 4);
    put(fmt, 96000, 4);
    put(fmt, 2, 2);
    put(fmt, 16, 2);
    std::string out = "RIFF";
    // The RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk with
    // its header, 8 for the data header and two bytes per sample. For 480 samples that is 996.
    put(out, 4 + 24 + 8 + 2 * count, 4);
    out += "WAVEfmt ";
    // Sixteen matches the fmt body built above: 2 + 2 + 4 + 4 + 2 + 2.
    put(out, 16, 4);
    out += fmt + "data";
    put(out, 2 * count, 4);
    for (uint32_t i = 0; i < count; ++i)
        put(out, static_cast<uint16_t>(value), 2);
    return out;
}

} // namespace

int main() {
    CheckReport report;
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH, temp);
    // The folder name also holds text outside ASCII, so the whole path, not just the file name,
    // must travel as UTF-16.
    const fs::path folder = fs::path(temp) / L"Pellmor Proben ✓ 夜";
    fs::create_directories(folder);
    // The upper-case extension makes the load depend on extensions being matched without regard to
    // case.
    const fs::path file = folder / L"Glöckchen – Schlag 夜.WAV";
    // The temporary stream is flushed and closed at the end of this statement, before the library
    // opens the file.
    std::ofstream(file, std::ios::binary) << wav_file(16384, 480);

    SampleLibrary library(48000);
    const std::string id = library.add_sample(file, SampleCategory::User);
    // The expected identifier is the category prefix plus the file stem, with the extension
    // dropped.
    report.expect(id == "user:Glöckchen – Schlag 夜", "the identifier is the UTF-8 file stem", id);
    auto loaded = library.load(id);
    // 16384 over the 16-bit full scale of 32768 is 0.5, the first sample value the check expects.
    report.expect(loaded.ok() && loaded.value()->samples.size() == 480 &&
                      loaded.value()->samples[0] == 0.5f,
                  "a WAV file under a non-ASCII UTF-16 path loads",
                  loaded.ok() ? "" : loaded.error().display_text());
    const std::u8string expected_name = file.u8string();
    report.expect(loaded.ok() && loaded.value()->name ==
                                     std::string(expected_name.begin(), expected_name.end()),
                  "the sample is named by its path as UTF-8 text");
    // The query differs from the stem in case, Ö included, so only case folding beyond ASCII can
    // find it.
    report.expect(library.search("GLÖCKCHEN") == std::vector<std::string>{id},
                  "search lower-cases outside ASCII (the system's ICU, or the invariant "
                  "locale's mapping where the system has none, as under wine)");
    report.expect(SampleLibrary::is_audio_file(file) && !SampleLibrary::is_audio_file(L"a.txt"),
                  "audio files are recognised by a case-blind extension");

    report.expect(SampleInfo::from_path(LR"(C:\kits\Snare 2.wav)", SampleCategory::User).id ==
                      "user:Snare 2",
                  "a backslashed Windows path is named by its file stem");
    // Neither ".." nor a bare drive names a file, so both must fall back to "Unknown".
    report.expect(SampleInfo::from_path(LR"(C:\kits\..)", SampleCategory::Factory).id ==
                          "factory:Unknown" &&
                      SampleInfo::from_path(L"C:", SampleCategory::Factory).id == "factory:Unknown",
                  "a path that names no file is \"Unknown\"");

    // 0xD800 is a high surrogate with no low one after it, so the name has no UTF-8 form.
    const std::wstring unpaired = std::wstring(L"bad") + wchar_t(0xD800) + L".wav";
    report.expect(SampleInfo::from_path(fs::path(unpaired), SampleCategory::User).name == "Unknown",
                  "a file name with an unpaired surrogate is no valid name");
    // The returned identifier is not kept. The load below uses the expected "user:missing".
    library.add_sample(folder / L"missing.wav", SampleCategory::User);
    auto missing = library.load("user:missing");
    report.expect(!missing.ok() && missing.error().display_text().starts_with("File not found: "),
                  "a missing file fails with FileNotFound");

    // Only plain files are read, each told apart on the opened handle: a folder named like a
    // sample, a device and a pipe (whose first read would wait for the other end) are refused
    // at once, and a missing file is one that cannot be opened.
    const SampleLoader loader(48000);
    fs::create_directories(folder / L"Ordner.wav");
    const wchar_t* pipe_name = LR"(\\.\pipe\pellmor-samples-check)";
    // An outbound pipe with zero-sized buffers that nothing writes to, so a read from the client
    // side would have nothing to receive.
    const HANDLE pipe = CreateNamedPipeW(pipe_name, PIPE_ACCESS_OUTBOUND,
                                         PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    report.expect(pipe != INVALID_HANDLE_VALUE, "a named pipe is made to load from");
    const std::pair<fs::path, const char*> refused_cases[] = {
        {folder / L"Ordner.wav", "a folder is refused as not a regular file"},
        {L"NUL", "the NUL device is refused as not a regular file"},
        {pipe_name, "a named pipe is refused as not a regular file"},
    };
    for (const auto& [path, what] : refused_cases) {
        auto refused = loader.load_wav(path, "Odd");
        // All three cases must give the same text, which reports the not-a-file case under the
        // "File not found" prefix.
        report.expect(!refused.ok() && refused.error().display_text() ==
                                           "File not found: Odd: not a regular file",
                      what, refused.ok() ? "it loaded" : refused.error().display_text());
    }
    // Closed only after the loop, so the pipe exists while it is loaded. Skipped if creating it
    // failed.
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
    // A path in the existing folder that was never written, so opening it fails.
    auto gone = loader.load_wav(folder / L"gone.wav", "Gone");
    report.expect(
        !gone.ok() && gone.error().display_text() == "File not found: Gone: cannot open the file",
        "a missing file cannot be opened", gone.ok() ? "it loaded" : gone.error().display_text());

    // One second at 44.1 kHz becomes 48000 samples. Index 24000 sits mid-signal, away from the
    // edges, where a constant 0.25 input is expected to come through.
    auto converted = SampleLoader::resample(std::vector<float>(44100, 0.25f), 44100, 48000);
    report.expect(converted.ok() && converted.value().size() == 48000 &&
                      std::abs(converted.value()[24000] - 0.25f) < 1e-6f,
                  "a second at 44.1 kHz resamples to a second at 48 kHz");
    auto upsampled = SampleLoader::resample(std::vector<float>(11025, 0.25f), 11025, 48000);
    // 11025 Hz to 48000 Hz is a factor above four. Capacity equal to size means the output holds
    // no spare room left over from the conversion.
    report.expect(upsampled.ok() && upsampled.value().size() == 48000 &&
                      upsampled.value().capacity() == 48000,
                  "a sample converted up by more than 2x keeps no spare room");
    // 1,200,000 samples at 1 kHz are 1200 seconds. At 48 kHz that is 57,600,000 samples, against a
    // 10-minute limit of 600 × 48000 = 28,800,000.
    auto too_long = SampleLoader::resample(std::vector<float>(1'200'000), 1000, 48000);
    report.expect(!too_long.ok() &&
                      too_long.error().display_text() ==
                          "Resample error: sample of 57600000 samples at 48000 Hz is longer than "
                          "the limit of 10 minutes (28800000 samples)",
                  "twenty minutes at 1 kHz are refused as longer than the limit");

    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing at the end of the run.
    fs::remove_all(folder, ignored);
    return report.exit_code();
}
