#include "tasks/polars.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "shared/shared_state.hpp"
#include "support/test_support.hpp"
#include "tasks/task_test_env.hpp"

namespace {

// A small table in the table's own format. "Ref" is the worked example: w = -0.0002 V^2 + 0.02 V - 1.2
// (V in km/h) has its best glide at 77.5 km/h, ratio 25.3.
const char* const kTable =
    "# Glider = mass, a, b, c, d, Vb, Vmin, Vzmin\n"
    "\n"
    "#Ref = 1, 2, 3, 4, 5, 6, 7, 8\n"
    "Ref = 400, -0.0002, 0.02, -1.2, -0.0001, 180, 65, 80\n"
    "Ref = 999, -0.0001, 0.01, -1.0, 0, 200, 60, 75\n"
    "Spaced     = 300, -0.0002, 0.02, -1.2, 0, 0, 60, 75\n"
    "ref = 1, -0.0003, 0.03, -1.5, 0, 150, 50, 70\n"
    "Colon: 350, -0.0002, 0.02, -1.2, 0, 170, 62, 78\n"
    "Seven = 310, -0.00025, 0.025, -1.3, 0, 160, 66\n"
    "Nine = 320, -0.0002, 0.02, -1.2, 0, 175, 61, 76, 99\n"
    "BadThird = 330, -0.0002, oops, -1.2, 0, 175, 61, 76\n"
    "Rising = 300, -0.0002, 0.02, 1.2, 0, 175, 61, 76\n"
    "Flat = 300, 0, 0.02, -1.2, 0, 175, 61, 76\n"
    "Sleek = 500, -0.000001, 0, -0.3, 0, 250, 70, 90\n"
    "Brick = 500, -0.01, 0, -3, 0, 250, 70, 90\n"
    "Huge = 500, -0.0002, 0.02, -1.2e39, 0, 250, 70, 90\n"
    "Six = 310, -0.00025, 0.025, -1.3, 0, 160\n";

class ReadPol : public TaskTestEnv {
protected:
    void SetUp() override {
        TaskTestEnv::SetUp();
        table = (dir / "Polars_data.txt").string();
        rg_test::write_file(table, kTable);
        set_previous_glider();
    }
    // Another glider's polar in the glider records: a read gives its polar as a value and leaves them.
    static void set_previous_glider() {
        gggmas.rmass = 111.0f;
        gggpol.pol_a00 = -0.001f;
        gggpol.pol_b00 = 0.01f;
        gggpol.pol_c00 = -0.5f;
        gggpol.pol_d00 = -0.002f;
        gggpol.pol_v00 = 44.0f;
        gggpol.vmin_00 = 16.0f;
        gggpol.vvzm_00 = 22.0f;
        gggpol.vfmax_00 = 30.0f;
        gggpol.fmax_00 = 33.0f;
    }
    void TearDown() override {
        EXPECT_EQ(gggmas.rmass, 111.0f);
        EXPECT_EQ(gggpol.pol_a00, -0.001f);
        EXPECT_EQ(gggpol.pol_b00, 0.01f);
        EXPECT_EQ(gggpol.pol_c00, -0.5f);
        EXPECT_EQ(gggpol.pol_d00, -0.002f);
        EXPECT_EQ(gggpol.pol_v00, 44.0f);
        EXPECT_EQ(gggpol.vmin_00, 16.0f);
        EXPECT_EQ(gggpol.vvzm_00, 22.0f);
        EXPECT_EQ(gggpol.vfmax_00, 30.0f);
        EXPECT_EQ(gggpol.fmax_00, 33.0f);
        TaskTestEnv::TearDown();
    }
    std::string table;
    PolarRead r;
};

TEST(InitFconv, SpeedFactors) {
    reset_shared_state();
    init_fconv();
    EXPECT_FLOAT_EQ(misc00.fconv_def(0), 3.6f);
    EXPECT_FLOAT_EQ(misc00.fconv_def(1), 1.9438444f);
    EXPECT_FLOAT_EQ(misc00.fconv_def(2), 2.2369363f);
    EXPECT_FLOAT_EQ(misc00.fconv_def(3), 6.0132294f);
    EXPECT_FLOAT_EQ(misc00.fconv_def(4), 0.0f);
}

TEST_F(ReadPol, WorkedExampleFirstMatchingLineWins) {
    r = read_pol(table, "Ref");
    EXPECT_EQ(r.status, 1);
    EXPECT_FLOAT_EQ(r.polar.rmass, 400.0f);
    EXPECT_NEAR(r.polar.pol_a00, -0.002592f, 1e-8);
    EXPECT_NEAR(r.polar.pol_b00, 0.072f, 1e-7);
    EXPECT_FLOAT_EQ(r.polar.pol_c00, -1.2f);
    EXPECT_NEAR(r.polar.pol_d00, -0.001296f, 1e-8);
    EXPECT_NEAR(r.polar.pol_v00, 50.0f, 1e-4);
    EXPECT_NEAR(r.polar.vmin_00, 65.0f / 3.6f, 1e-4);
    EXPECT_NEAR(r.polar.vvzm_00, 80.0f / 3.6f, 1e-4);
    EXPECT_NEAR(r.polar.vfmax_00, 21.517, 1e-3);
    EXPECT_NEAR(r.polar.vfmax_00 * 3.6, 77.46, 0.01);
    EXPECT_NEAR(r.polar.fmax_00, 25.29, 0.01);
    EXPECT_EQ(dialog_text(), "");
}

TEST_F(ReadPol, NameMatching) {
    const struct {
        const char* name;
        int32_t result;
        float rmass;
    } cases[] = {
        {"Spaced", 1, 300.0f},   // blanks before "=" are not part of the name
        {"Spaced   ", 1, 300.0f},  // nor after the asked name
        {"Colon", 1, 350.0f},    // ":" separates when there is no "="
        {"REF", -1, 0.0f},     // case is significant
        {"#Ref", -1, 0.0f},    // commented lines are skipped
        {"Nobody", -1, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        r = read_pol(table, c.name);
        EXPECT_EQ(r.status, c.result);
        EXPECT_FLOAT_EQ(r.polar.rmass, c.rmass);
    }
    EXPECT_NE(log_text().find("Nobody not found in file:"), std::string::npos);
}

// A glider the table does not name gets no polar: nothing of the glider read before it, nor of the
// records' glider.
TEST_F(ReadPol, GliderNotInTheTableGetsNoPolar) {
    r = read_pol(table, "Ref");
    ASSERT_EQ(r.status, 1);
    r = read_pol(table, "Nobody");
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.polar.rmass, 0.0f);
    EXPECT_EQ(r.polar.pol_a00, 0.0f);
    EXPECT_EQ(r.polar.pol_c00, 0.0f);
    EXPECT_EQ(r.polar.vvzm_00, 0.0f);
    EXPECT_EQ(r.polar.vfmax_00, 0.0f);
    EXPECT_EQ(r.polar.fmax_00, 0.0f);
    EXPECT_EQ(r.polar.pol_v00, 1000.0f);
}

// Each glider's line gives its own polar, whatever was read before it: the best glide of
// w = a V^2 + b V + c (V in km/h, w in m/s) is at V = sqrt(c / a), ratio V / 3.6 / |w(V)|.
TEST_F(ReadPol, EachGliderGetsTheBestGlideOfItsOwnLine) {
    const struct {
        const char* glider;
        double mass, a, b, c;
    } cases[] = {
        {"Ref", 400, -0.0002, 0.02, -1.2},
        {"Seven", 310, -0.00025, 0.025, -1.3},
        {"Colon", 350, -0.0002, 0.02, -1.2},
        {"Ref", 400, -0.0002, 0.02, -1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glider);
        r = read_pol(table, c.glider);
        ASSERT_EQ(r.status, 1);
        const double v = std::sqrt(c.c / c.a);
        EXPECT_EQ(r.polar.rmass, float(c.mass));
        EXPECT_NEAR(r.polar.vfmax_00 * 3.6, v, 1e-2);
        EXPECT_NEAR(r.polar.fmax_00, v / 3.6 / std::fabs((c.a * v + c.b) * v + c.c), 1e-3);
    }
}

// Seven values are a whole polar: the eighth, the minimum-sink speed, is not used (0 without it).
TEST_F(ReadPol, SevenValuesAreRead) {
    r = read_pol(table, "Seven");
    EXPECT_EQ(r.status, 1);
    EXPECT_FLOAT_EQ(r.polar.rmass, 310.0f);
    EXPECT_NEAR(r.polar.pol_a00, -0.00025f * 3.6f * 3.6f, 1e-8);
    EXPECT_FLOAT_EQ(r.polar.vmin_00, 66.0f / 3.6f);
    EXPECT_FLOAT_EQ(r.polar.vvzm_00, 0.0f);
    // Its best glide: a V^2 = c with a = -0.00025 and c = -1.3 (V in km/h).
    const double v = std::sqrt(1.3 / 0.00025);
    EXPECT_NEAR(r.polar.vfmax_00 * 3.6, v, 1e-2);
    EXPECT_NEAR(r.polar.fmax_00, v / 3.6 / (0.00025 * v * v - 0.025 * v + 1.3), 1e-3);  // sink in m/s
    EXPECT_EQ(cmndta001.nbwarn, 0);
}

TEST_F(ReadPol, ShortLineFailsWithoutKeepingTheEarlierGlidersValues) {
    r = read_pol(table, "Six");
    EXPECT_EQ(r.status, 0);
    EXPECT_FLOAT_EQ(r.polar.rmass, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.pol_a00, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.vmin_00, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.vvzm_00, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.vfmax_00, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.fmax_00, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.pol_v00, 1000.0f);
    EXPECT_NE(log_text().find("glider Six: its line has 6 values, 7 or 8 are needed."), std::string::npos);
    EXPECT_EQ(cmndta001.nbwarn, 1);
    EXPECT_EQ(boxes_with("7 or 8 are needed"), 1);
}

// A refused line leaves nothing behind: neither its own values before the fault nor an earlier
// glider's.
TEST_F(ReadPol, UnreadableOrNinthValue) {
    r = read_pol(table, "Nine");
    EXPECT_EQ(r.status, 0);
    EXPECT_FLOAT_EQ(r.polar.rmass, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.vvzm_00, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.fmax_00, 0.0f);
    std::string log = log_text();
    EXPECT_NE(log.find(table.substr(table.rfind('/') + 1)), std::string::npos);
    EXPECT_NE(log.find("its line has more than 8 values."), std::string::npos) << log;
    // The line's first n characters, n the length of its value list.
    const std::string list = "320, -0.0002, 0.02, -1.2, 0, 175, 61, 76, 99";
    EXPECT_NE(log.find("*** VPOL : ERROR ***" + std::string("Nine = 320, -0.0002, 0.02, -1.2, 0, 175, 61, 76, 99")
                                                     .substr(0, list.size())),
              std::string::npos)
        << log;

    r = read_pol(table, "BadThird");
    EXPECT_EQ(r.status, 0);
    EXPECT_FLOAT_EQ(r.polar.rmass, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.pol_a00, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.pol_b00, 0.0f);
    EXPECT_FLOAT_EQ(r.polar.vvzm_00, 0.0f);
    EXPECT_NE(log_text().find("value 3 of its line is not a usable number."), std::string::npos);
    EXPECT_EQ(cmndta001.nbwarn, 2);
}

TEST_F(ReadPol, BreakSpeedZeroMeansNoExtraTerm) {
    r = read_pol(table, "Spaced");
    EXPECT_EQ(r.status, 1);
    EXPECT_FLOAT_EQ(r.polar.pol_v00, 1000.0f);
}

TEST_F(ReadPol, BestGlideRatioThatCannotBeUsedIsRefused) {
    const struct {
        const char* glider;
        const char* message;
    } cases[] = {
        {"Rising", "no best glide ratio can be derived from its polar."},
        {"Flat", "no best glide ratio can be derived from its polar."},
        {"Sleek", "best glide ratio 253.58 is not plausible (5 to 80)."},
        {"Brick", "best glide ratio 0.8"},
        {"Huge", "value 4 of its line is not a usable number."},  // -1.2e39 is beyond a real
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glider);
        const std::size_t before = log_text().size();
        r = read_pol(table, c.glider);
        EXPECT_EQ(r.status, 0);
        EXPECT_FLOAT_EQ(r.polar.fmax_00, 0.0f);
        EXPECT_FLOAT_EQ(r.polar.vfmax_00, 0.0f);
        const std::string added = log_text().substr(before);
        EXPECT_NE(added.find(std::string("glider ") + c.glider + ": " + c.message), std::string::npos) << added;
        EXPECT_EQ(cmndta001.nbwarn, ++n);
    }
}

TEST_F(ReadPol, FrenchMessage) {
    cmndta001.qfr = true;
    r = read_pol(table, "Brick");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(log_text().find("Table des polaires Polars_data.txt : planeur Brick : finesse max 0.8"),
              std::string::npos);
}

TEST_F(ReadPol, TableThatCannotBeOpenedGivesNoPolarAndNoMessage) {
    r = read_pol((dir / "none.txt").string(), "Ref");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.polar.rmass, 0.0f);
    EXPECT_EQ(r.polar.fmax_00, 0.0f);
    EXPECT_EQ(log_text(), "");
    EXPECT_EQ(dialog_text(), "");
}

TEST_F(ReadPol, WindowsLineEndsAndByteOrderMark) {
    rg_test::write_file(dir / "crlf.txt", "\xEF\xBB\xBFRef = 400, -0.0002, 0.02, -1.2, 0, 180, 65, 80\r\n");
    r = read_pol((dir / "crlf.txt").string(), "Ref");
    EXPECT_EQ(r.status, 1);
    EXPECT_NEAR(r.polar.fmax_00, 25.29, 0.01);
}

TEST(UpdatePol, WorkingPolarScaledToTheFlyingMass) {
    reset_shared_state();
    gggmas.rmass = 400.0f;
    gggmas.fmass = 0.0f;
    gggmas.wmass = 500.0f;  // cmass 900: f = 1.5
    gggpol.pol_a00 = -0.003f;
    gggpol.pol_b00 = 0.06f;
    gggpol.pol_c00 = -1.0f;
    gggpol.pol_d00 = -0.001f;
    gggpol.pol_v00 = 40.0f;
    gggpol.vmin_00 = 18.0f;
    gggpol.vvzm_00 = 22.0f;
    gggpol.fmulatm = 1.0f;
    gggpol.gforce = 0.0f;  // G = 0.31622776
    update_pol();
    EXPECT_FLOAT_EQ(gggmas.cmass, 900.0f);
    EXPECT_FLOAT_EQ(gggpol.pol_a(1), -0.002f);
    EXPECT_FLOAT_EQ(gggpol.pol_b(1), 0.06f);
    EXPECT_FLOAT_EQ(gggpol.pol_c(1), -1.5f);
    EXPECT_NEAR(gggpol.pol_d, -0.001f / 1.5f, 1e-8);
    EXPECT_FLOAT_EQ(gggpol.pol_v, 60.0f);
    EXPECT_NEAR(gggpol.vmin, 18.0f * 1.5f * 0.31622776f, 1e-4);
    EXPECT_FLOAT_EQ(gggpol.v_vzmin, 15.0f);
    // The second branch equals the first plus d (V - Vb)^2.
    for (float v : {65.0f, 80.0f}) {
        const float w1 = (gggpol.pol_a(1) * v + gggpol.pol_b(1)) * v + gggpol.pol_c(1) +
                         gggpol.pol_d * (v - gggpol.pol_v) * (v - gggpol.pol_v);
        const float w2 = (gggpol.pol_a(2) * v + gggpol.pol_b(2)) * v + gggpol.pol_c(2);
        EXPECT_NEAR(w1, w2, 1e-3);
    }
    gggpol.gforce = 4.0f;
    update_pol();
    EXPECT_NEAR(gggpol.vvzm, 22.0f * 1.5f * 2.0f, 1e-4);
}

}  // namespace
