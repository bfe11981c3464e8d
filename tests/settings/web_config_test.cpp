/*
 * Checks how web addresses are looked up: from a configuration file in the program folder, from
 * environment variables that override it, and through the check that refuses malformed ones. Each
 * test starts with the five variables overridden by the fixture, then adds a file or a variable of
 * its own. The addresses of derived files are expected to follow the server's address, and to be
 * empty when it is.
 */
#include "settings/web_config.hpp"

#include <gtest/gtest.h>

#include "settings_fixture.hpp"
#include "shared/app_records.hpp"
#include "support/test_support.hpp"

using rg_test::ScopedEnv;

class WebConfig : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        for (const char* n : {"RANGEGUARD_MAKER_SERVER", "RANGEGUARD_ELEVATION_SERVICE", "RANGEGUARD_KEY_CONSTANTS",
                              "RANGEGUARD_DEFAULT_CUP_URL", "RANGEGUARD_DEFAULT_AIRSPACE_URL"})
            cleared_.push_back(std::make_unique<ScopedEnv>(n, nullptr));
    }
    // Held by the fixture so that the overrides last through the test body, not just through
    // SetUp.
    std::vector<std::unique_ptr<ScopedEnv>> cleared_;
};

TEST_F(WebConfig, NothingConfiguredMeansNoAddress) {
    EXPECT_EQ(web_config_value("Maker_Server"), "");
    EXPECT_EQ(maker_server(), "");
    EXPECT_EQ(polars_url(), "");
    EXPECT_EQ(otk_url(), "");
    EXPECT_EQ(default_cup_url(), "");
    EXPECT_EQ(default_airspace_url(), "");
}

TEST_F(WebConfig, FileBesideTheProgramAndEnvironmentThatWins) {
    // The byte order mark, CRLF ends, blanks around the value and the key's other case must not
    // matter; the commented key must count as unset.
    rg_test::write_file(prog() + "Rangeguard_web.cfg",
                        "\xEF\xBB\xBF# comment\r\n  MAKER_SERVER =  https://maker.example.net/  \r\n"
                        "Key_Constants = 7,3,11\n#Default_Cup_Url = https://commented.example.net/x.cup\n");
    // The final slash goes too, so that appending "/Cartolux/..." gives no double slash.
    EXPECT_EQ(maker_server(), "https://maker.example.net");
    EXPECT_EQ(polars_url(), "https://maker.example.net/Cartolux/Polars_data.txt");
    EXPECT_EQ(otk_url(), "https://maker.example.net/Rangeguard/OTK.txt");
    EXPECT_EQ(web_config_value("Key_Constants"), "7,3,11");
    EXPECT_EQ(default_cup_url(), "");

    // Set after the earlier lookups: an answer remembered from the file would fail here.
    ScopedEnv env("RANGEGUARD_MAKER_SERVER", "http://127.0.0.1:8080");
    EXPECT_EQ(polars_url(), "http://127.0.0.1:8080/Cartolux/Polars_data.txt");
}

TEST_F(WebConfig, AddressesThatAreNotOneWholeAddressAreRefused) {
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {"https://a.example.net/x/", true, "https://a.example.net/x"},
        {"http://h", true, "http://h"},
        {"ftp://a.example.net", false, ""},
        {"https://", false, ""},
        {"https://a.example.net/x y", false, ""},
        {"https://a.example.net/\"x", false, ""},
        {"https://a.example.net/'x", false, ""},
        {"https://a.example.net/\\x", false, ""},
        {"https://a.example.net/x\n-o /etc/passwd", false, ""},
        {"file:///etc/passwd", false, ""},
    };
    for (auto& c : cases) {
        // The check rewrites its argument, so it gets a copy and c.in stays intact for the failure
        // message.
        std::string a = c.in;
        EXPECT_EQ(clean_web_address(a), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(a, c.out);
        }
    }
    ScopedEnv env("RANGEGUARD_MAKER_SERVER", "https://bad host.example.net");
    EXPECT_EQ(maker_server(), "");
    EXPECT_EQ(polars_url(), "");
}
