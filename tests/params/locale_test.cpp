// Hosts may run with any locale: a decimal comma (de_DE) or a decimal separator of several
// bytes (ps_AF). Texts, parsers and the saved state must not notice.

#include "params/formats.h"
#include "params/quorvin_params.h"

#include <params/state.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using namespace quorvin::params;

// Switches the C locale for one test. The locale is compiled with localedef once into a shared
// temporary folder (installed locales vary between machines, and the C library remembers a
// failed look-up for the rest of the process); concurrent test processes each build privately
// and the first to finish publishes its copy.
bool switch_locale(const std::string& language) {
    namespace fs = std::filesystem;
    const std::string name = language + ".UTF-8";
    const fs::path shared = fs::temp_directory_path() / "quorvin-params-locale";
    fs::path folder = shared;
    if (!fs::exists(shared / name)) {
        folder = fs::temp_directory_path() / ("quorvin-params-locale-" + std::to_string(getpid()));
        fs::create_directories(folder);
        const std::string command = "localedef -i " + language + " -f UTF-8 '" +
                                    (folder / name).string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0 && !fs::exists(folder / name)) return false;
        std::error_code ignored;
        fs::create_directories(shared, ignored);
        fs::rename(folder / name, shared / name, ignored);
        if (!ignored) {
            fs::remove_all(folder, ignored);
            folder = shared;
        }
    }
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_ALL, name.c_str()) != nullptr;
}

std::string printed_one_and_a_half() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return text;
}

class ForeignLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!switch_locale(GetParam()) || printed_one_and_a_half() == "1.5")
            GTEST_SKIP() << GetParam() << " cannot be set up here";
    }
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(ForeignLocale, TextsUseADecimalPoint) {
    EXPECT_EQ(format_delay_time(1500.0f), "1.50 s");
    EXPECT_EQ(format_frequency(2500.0f), "2.50k");
    EXPECT_EQ(format_lfo_rate(0.5f), "0.50 Hz");
    EXPECT_EQ(format_rounded(-6.0f, 1), "-6.0");
    EXPECT_EQ(parse_delay_time("1.5 s"), 1500.0f);
    EXPECT_FALSE(parse_delay_time("1,5 s"));
    EXPECT_EQ(parse_frequency("2.5 kHz"), 2500.0f);

    QuorvinParams params;
    const auto normalized = params.output.text_to_normalized("-6.5 dB");
    ASSERT_TRUE(normalized);
    EXPECT_FLOAT_EQ(static_cast<float>(params.output.normalized_to_plain(*normalized)), -6.5f);
}

TEST_P(ForeignLocale, StateSavesAndLoadsTheSame) {
    QuorvinParams a;
    a.mix.set_normalized(0.25);
    a.nodes[3].delay_ms.set_normalized(0.4321);
    const std::string saved = fw::save_state(a.param_map(), "0.2.1");
    EXPECT_NE(saved.find(R"("mix":{"f32":0.25})"), std::string::npos);

    QuorvinParams b;
    ASSERT_TRUE(fw::load_state(b.param_map(), saved, 48000.0f));
    EXPECT_EQ(b.mix.value(), 0.25f);
    EXPECT_EQ(b.nodes[3].delay_ms.value(), a.nodes[3].delay_ms.value());
}

INSTANTIATE_TEST_SUITE_P(Locales, ForeignLocale, ::testing::Values("de_DE", "ps_AF"));

} // namespace
