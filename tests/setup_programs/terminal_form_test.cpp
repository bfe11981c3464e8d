// The editors on a terminal (no display): lines typed or pasted are each read as typed, a refused
// line says why on a line of its own, every CUP slot is listed under the name the form accepts, and
// the prompts follow the language chosen with -FR / -EN.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "support/test_support.hpp"

namespace fs = std::filesystem;

namespace {

std::string exe(const std::string& name) { return (fs::path(RG_BINARY_DIR) / "app" / name).string(); }

class TerminalForm : public ::testing::Test {
protected:
    void SetUp() override {
        cwd_ = std::make_unique<rg_test::ScopedCwd>(dir_.path());
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("DISPLAY", nullptr));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOGS", "console"));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("RANGEGUARD_DIALOG_SCRIPT", nullptr));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LANG", "C"));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LC_ALL", nullptr));
        env_.push_back(std::make_unique<rg_test::ScopedEnv>("LC_MESSAGES", nullptr));
    }
    void TearDown() override {
        while (!env_.empty()) env_.pop_back();
        cwd_.reset();
    }

    // Runs argv with `input` on its standard input (all of it at once, as a paste); its exit status,
    // standard output and error in *out.
    int run_typed(const std::vector<std::string>& argv, const std::string& input, std::string* out) {
        const fs::path in = dir_.path() / "typed.txt";
        rg_test::write_file(in, input);
        return rg_test::run_program(argv, out, in.string());
    }
    std::string settings_file() {
        const fs::path p = dir_.path() / "s.ini";
        fs::copy_file(fs::path(RG_SOURCE_DIR) / "app" / "Rangeguard_default.ini", p,
                      fs::copy_options::overwrite_existing);
        return p.string();
    }

    rg_test::TempDir dir_;
    std::unique_ptr<rg_test::ScopedCwd> cwd_;
    std::vector<std::unique_ptr<rg_test::ScopedEnv>> env_;
};

TEST_F(TerminalForm, PastedLinesAreEachReadAndARefusalSaysWhy) {
    const std::string ini = settings_file();
    std::string out;
    // Pasted at once: a refused line, then the lines after it, then the end and "yes".
    const int code = run_typed({exe("rangeguard-setup"), "-EN", "-F:" + ini},
                               "Time_step=30,5\nTime_step=45\nCupFile 3=/x/c.cup\nSafety_height=5000m\n\ny\n", &out);
    EXPECT_EQ(code, 1 | 2 | 4) << out;
    const std::string saved = rg_test::read_file(ini);
    EXPECT_NE(saved.find("\nTime_step=45\n"), std::string::npos) << "the line after a refused one was lost\n" << out;
    EXPECT_NE(saved.find("\nCupFile=/x/c.cup\n"), std::string::npos) << out;
    EXPECT_NE(saved.find("\nSafety_height=5000m\n"), std::string::npos) << out;
    // The refusal on a line of its own, and what the program will make of a value it changes.
    // (A terminal shows the typed line after the prompt "> "; here the input is not echoed.)
    EXPECT_NE(
        out.find(
            "\n>   refused: Time_step=30,5 : \",5\" after the number is not read (the decimal point is written '.')\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find(">   Safety_height=5000m : will be used as 1000 m (above 1000 m)\n"), std::string::npos) << out;
    // Every CUP slot is listed, under the name the form accepts.
    for (int slot = 1; slot <= 10; ++slot)
        EXPECT_NE(out.find("\n  CupFile " + std::to_string(slot) + "="), std::string::npos) << slot << "\n" << out;
    EXPECT_EQ(out.find("[Enter]"), std::string::npos) << out;
}

// A key the file lacks is listed with the value the program uses for it: the program's start-up
// values, not those the editor sets for its own run (it shows no box of the reader's own).
TEST_F(TerminalForm, AKeyTheFileLacksShowsWhatTheProgramUses) {
    const std::string ini = (dir_.path() / "short.ini").string();
    rg_test::write_file(ini, "Units=Metric\nTime_step=20\n");
    std::string out;
    run_typed({exe("rangeguard-setup"), "-EN", "-F:" + ini}, "\nn\n", &out);
    EXPECT_NE(out.find("\n  Disable_Warnings=0  (not in the file)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\n  Time_step=20\n"), std::string::npos) << out;
    EXPECT_EQ(rg_test::read_file(ini), "Units=Metric\nTime_step=20\n");
}

// What the reader would say of a value is said on the terminal too: the warning on the pair of the
// wind and the transition speed, whichever of the two is typed, and a number kept within its bounds.
TEST_F(TerminalForm, TheReadersWarningsAreSaidOnTheTerminal) {
    const std::string ini = (dir_.path() / "pilot.ini").string();
    rg_test::write_file(ini, "Units=Metric\nTransition_Speed=90 km/h\nWind_Speed=20\nTime_step=20\n");
    std::string out;
    const int code = run_typed({exe("rangeguard-setup"), "-EN", "-F:" + ini},
                               "Wind_Speed=100\nTime_step=2030\nWind_Speed=10\nTransition_Speed=5\n\ny\n", &out);
    EXPECT_EQ(code, 1 | 2 | 4) << out;
    EXPECT_NE(out.find(">   Wind_Speed=100 : Transition_Speed (90 km/h) is not above Wind_Speed (100 km/h): a glide into "
                       "the wind would cost no height\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(">   Time_step=2030 : will be used as 600 s (above 600 s)\n"), std::string::npos) << out;
    EXPECT_NE(out.find(">   Transition_Speed=5 : Transition_Speed (5 km/h) is not above Wind_Speed (10 km/h)"),
              std::string::npos)
        << out;
    // Said once for the pair.
    EXPECT_EQ(rg_test::count_of(out, "is not above Wind_Speed (100 km/h)"), 1) << out;
}

TEST_F(TerminalForm, PromptsFollowTheLanguageChosen) {
    const std::string ini = settings_file();
    const std::string before = rg_test::read_file(ini);
    std::string out;
    EXPECT_EQ(run_typed({exe("rangeguard-setup"), "-FR", "-F:" + ini}, "Optimise=2\nOptimise=0\n\nn\n", &out), 0)
        << out;
    EXPECT_EQ(rg_test::read_file(ini), before);
    for (const char* french :
         {"Tapez CLE=VALEUR", "  refusé : Optimise=2 : lu comme 0, non",
          "Enregistrer les modifications ? [O/n] : ", "Rien n'est enregistré.", "[Contrôle du vol]"})
        EXPECT_NE(out.find(french), std::string::npos) << french << "\n" << out;
    for (const char* english : {"Type KEY=VALUE", "refused", "Save the changes", "Yes / No", "(empty line"})
        EXPECT_EQ(out.find(english), std::string::npos) << english << "\n" << out;

    // The map-area editor likewise, and a decimal comma refused, never cut.
    const fs::path area = dir_.path() / "m.txt";
    rg_test::write_file(area, "45.7 45.9 9.3 9.6\n \n 0\n");
    EXPECT_EQ(run_typed({exe("rangeguard-map-setup"), "-FR", "-F:" + area.string()},
                        "44,5 46,8 8,5 10,4\n44.5, 46.8, 8.5, 10.4\nn\nn\n", &out),
              1)
        << out;
    EXPECT_EQ(rg_test::lines_of(rg_test::read_file(area))[0],
              "      44.5000000       46.8000000        8.5000000       10.4000000 ");
    for (const char* french : {"Zone à télécharger, en degrés",
                               "  refusé : Quatre nombres sont attendus (la virgule décimale s'écrit « . » : 45.5).",
                               "Générer un fichier de terrain (.trn) à partir du téléchargement ? [o/N] : "})
        EXPECT_NE(out.find(french), std::string::npos) << french << "\n" << out;
    EXPECT_EQ(out.find("Area to download"), std::string::npos) << out;
}

TEST_F(TerminalForm, MapAreaThatMissesTheFlightIsAskedAboutAndTheEndOfInputSavesNothing) {
    const fs::path area = dir_.path() / "m.txt";
    const std::string text = "45.7 45.9 9.3 9.6\n \n 0\n";
    rg_test::write_file(area, text);
    std::string out;
    // An area beside the flight: warned, "no" to downloading it all the same, then the input ends.
    EXPECT_EQ(run_typed({exe("rangeguard-map-setup"), "-EN", "-F:" + area.string()}, "10 11 10 11\nn\nn\nn\n", &out), 0)
        << out;
    EXPECT_EQ(rg_test::read_file(area), text);
    EXPECT_NE(out.find("The area leaves out part of the flight: this terrain cannot serve this flight.\nDownload it "
                       "all the same? [y/N]: "),
              std::string::npos)
        << out;
    // The whole world: refused, the question asked again.
    EXPECT_EQ(run_typed({exe("rangeguard-map-setup"), "-EN", "-F:" + area.string()}, "-90 90 -180 180\nn\nn\n", &out),
              0)
        << out;
    EXPECT_NE(out.find("  refused: an area of "), std::string::npos) << out;
    EXPECT_NE(out.find("more than the 4,050,000 km² the elevation service delivers at once"), std::string::npos) << out;
    EXPECT_EQ(rg_test::read_file(area), text);
}

}  // namespace
