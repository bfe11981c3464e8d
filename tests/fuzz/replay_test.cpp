// Every input kept from the fuzzers (tests/fuzz/cases/<reader>/<file>) is read again by the reader
// that once crashed, overran, leaked or hung on it; run under the sanitizers too. Each reader also
// takes an empty file and a few bytes of noise.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/targets.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class FuzzReplay : public ::testing::Test {
protected:
    void SetUp() override { rg_fuzz::init_environment(); }
};

TEST_F(FuzzReplay, KeptInputsAreReadWithoutFault) {
    const fs::path root = fs::path(RG_SOURCE_DIR) / "tests" / "fuzz" / "cases";
    int replayed = 0;
    for (const rg_fuzz::Target& t : rg_fuzz::targets()) {
        const fs::path dir = root / std::string(t.name);
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            const std::vector<uint8_t> b = bytes_of(e.path());
            SCOPED_TRACE(e.path().string());
            EXPECT_EQ(t.run(b.data(), b.size()), 0);
            ++replayed;
        }
    }
    // Every kept folder names a reader.
    if (fs::is_directory(root))
        for (const auto& e : fs::directory_iterator(root)) {
            bool known = false;
            for (const rg_fuzz::Target& t : rg_fuzz::targets()) known = known || e.path().filename() == t.name;
            EXPECT_TRUE(known) << e.path();
        }
    RecordProperty("replayed", replayed);
    if (replayed == 0) GTEST_SKIP() << "no input kept in " << root.string();
}

TEST_F(FuzzReplay, EveryReaderTakesEmptyAndNoisyFiles) {
    const std::vector<std::vector<uint8_t>> inputs = {
        {}, {0}, {'\n'}, {0xef, 0xbb, 0xbf}, std::vector<uint8_t>(100, 0xff), std::vector<uint8_t>(300, 0x00)};
    for (const rg_fuzz::Target& t : rg_fuzz::targets())
        for (const auto& in : inputs) EXPECT_EQ(t.run(in.data(), in.size()), 0) << t.name << " " << in.size();
}

}  // namespace
