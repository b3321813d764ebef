// Hosts may run with a decimal comma. Texts, parsers and the saved state must not notice.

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

// Switches the C locale to one with a decimal comma for the test's lifetime. When none is
// installed one is compiled into a temporary folder with localedef.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::setlocale(LC_ALL, nullptr);
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_ALL, name) != nullptr) break;
        if (!has_comma()) build_locale();
        if (!has_comma()) GTEST_SKIP() << "no locale with a decimal comma can be set up";
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

    static bool has_comma() {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        return std::string(text) == "1,5";
    }

    // Compiled once into a shared temporary folder; concurrent test processes each build
    // privately and the first to finish publishes its copy.
    void build_locale() {
        namespace fs = std::filesystem;
        const fs::path shared = fs::temp_directory_path() / "quorvin-params-locale";
        fs::path folder = shared;
        if (!fs::exists(shared / "de_DE.UTF-8")) {
            folder =
                fs::temp_directory_path() / ("quorvin-params-locale-" + std::to_string(getpid()));
            fs::create_directories(folder);
            const std::string command = "localedef -i de_DE -f UTF-8 '" +
                                        (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0 && !fs::exists(folder / "de_DE.UTF-8")) return;
            std::error_code ignored;
            fs::create_directories(shared, ignored);
            fs::rename(folder / "de_DE.UTF-8", shared / "de_DE.UTF-8", ignored);
            if (!ignored) {
                fs::remove_all(folder, ignored);
                folder = shared;
            }
        }
        setenv("LOCPATH", folder.c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
    }

private:
    std::string previous_ = "C";
};

TEST_F(CommaLocale, TextsUseADecimalPoint) {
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

TEST_F(CommaLocale, StateSavesAndLoadsTheSame) {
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

} // namespace
