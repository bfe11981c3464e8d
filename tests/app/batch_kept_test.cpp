// What a batch run keeps of its reported flights for the report's trailer: every flight gives back its
// own texts in their order, texts shared by many flights are kept once, and a warning heard that the
// flight's own lines tell is not kept.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/batch_kept.hpp"

namespace {

struct Heard {
    std::string text;
    bool kept = true;  // the trailer may still need it
};

// A generated flight: what it gives to be kept, and what must come back of it.
struct Generated {
    std::string name, reason;
    LoadStatus status = LoadStatus::checked;
    std::vector<std::string> warnings, lacking;
    std::vector<Shortfall> shortfalls;
    std::vector<Heard> heard;
};

Generated generated(int k) {
    Generated g;
    const std::string n = std::to_string(k);
    g.name = "/flights/f" + n + ".igc";
    if (k % 7 == 3) {
        g.status = LoadStatus::not_loaded;
        g.reason = k % 14 == 3 ? "file refused: no B record" : "unreadable: line " + n;
    }
    if (k % 3 != 0) g.warnings.push_back("1 fix(es) left out, the first at 10:56:24 (line 986)");
    if (k % 3 == 2) g.warnings.push_back("outputs named after the flight's whole file name");
    if (k % 5 == 0) g.warnings.push_back("fixes ran back in time at line " + n);
    if (k % 4 == 1) g.shortfalls.push_back({"/cup/fields.cup", "12 of 40 points left out", ShortfallOf::input});
    if (k % 6 == 2) g.shortfalls.push_back({"/air/f" + n + ".txt", "zone " + n + " left out", ShortfallOf::flight});
    if (k % 2 == 1 && g.status == LoadStatus::checked) g.lacking.push_back("not written: shared.geojson");
    if (k % 9 == 4 && g.status == LoadStatus::checked) g.lacking.push_back("not written: f" + n + ".csv");
    // What was said while it was loaded: its warnings with its file named first (told by its lines when
    // it is checked, not otherwise), its reason (never kept), and warnings of their own (always kept).
    for (const std::string& w : g.warnings) g.heard.push_back({"f" + n + ".igc - " + w, g.status != LoadStatus::checked});
    if (!g.reason.empty()) g.heard.push_back({g.reason, false});
    for (const std::string& w : g.lacking) g.heard.push_back({"f" + n + ".igc - " + w, false});
    if (k % 8 == 5) g.heard.push_back({"f" + n + ".igc - the map window's colours could not be read", true});
    if (k % 10 == 0) g.heard.push_back({"airspace web copy is 40 days old", true});
    return g;
}

std::vector<std::string> texts_of(std::span<const std::uint32_t> numbers, const KeptTexts& texts) {
    std::vector<std::string> out;
    for (const std::uint32_t n : numbers) out.push_back(texts.text(n));
    return out;
}

TEST(BatchKept, EveryFlightGivesBackItsOwnTextsInOrderSharedTextsKeptOnce) {
    constexpr int kFlights = 300;
    KeptTexts texts;
    std::vector<Generated> made;
    std::vector<BatchFlight> kept;
    for (int k = 1; k <= kFlights; ++k) {
        made.push_back(generated(k));
        const Generated& g = made.back();
        std::vector<std::string> heard;
        for (const Heard& h : g.heard) heard.push_back(h.text);
        kept.push_back(kept_flight(texts, g.name, g.status, g.reason, g.warnings, g.shortfalls, g.lacking, heard));
    }
    std::set<std::string> distinct{""};
    int partial = 0, without_texts = 0;
    for (int k = 0; k < kFlights; ++k) {
        const Generated& g = made[std::size_t(k)];
        const BatchFlight& f = kept[std::size_t(k)];
        SCOPED_TRACE(g.name);
        EXPECT_EQ(f.name, g.name);
        EXPECT_EQ(f.status, g.status);
        EXPECT_EQ(f.reason, g.reason);
        EXPECT_EQ(texts_of(f.warnings(), texts), g.warnings);
        EXPECT_EQ(texts_of(f.lacking(), texts), g.lacking);
        ASSERT_EQ(f.shortfall_count, g.shortfalls.size());
        for (std::size_t s = 0; s < g.shortfalls.size(); ++s) EXPECT_EQ(f.shortfall(s, texts), g.shortfalls[s]);
        std::vector<std::string> heard;
        for (const Heard& h : g.heard)
            if (h.kept) heard.push_back(h.text);
        EXPECT_EQ(texts_of(f.heard(), texts), heard);
        EXPECT_EQ(f.partial(), !g.lacking.empty() || !g.shortfalls.empty());
        partial += f.partial() ? 1 : 0;
        distinct.insert(g.warnings.begin(), g.warnings.end());
        distinct.insert(g.lacking.begin(), g.lacking.end());
        distinct.insert(heard.begin(), heard.end());
        for (const Shortfall& s : g.shortfalls) distinct.insert({s.file, s.what});
        if (g.warnings.empty() && g.lacking.empty() && g.shortfalls.empty() && heard.empty()) {
            EXPECT_EQ(f.numbers.capacity(), 0U) << "nothing allocated for a flight without texts";
            ++without_texts;
        }
    }
    // Each distinct text once in the run, whatever the number of flights that carry it.
    EXPECT_EQ(texts.size(), distinct.size());
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, kFlights);
    EXPECT_GT(without_texts, 0);
}

TEST(BatchKept, WhatALineTellsOfAWarningHeard) {
    struct Case {
        std::string line, heard;
        bool tells;
    };
    const std::vector<Case> cases = {
        {"1 fix left out", "f.igc - 1 fix left out", true},       // the line: what the warning says of its file
        {"f.igc - 1 fix left out", "f.igc - 1 fix left out", true},
        {"/cup/a.cup: 3 points left out", "a.cup - 3 points left out", true},  // the line holds what it says
        {"1 fix left out", "1 fix left out, line 9", true},       // the warning holds the line
        {"2 fixes left out", "f.igc - 1 fix left out", false},
        {"", "f.igc - 1 fix left out", false},                    // an empty line tells nothing
        {"left out", "g.igc - zone left out", true},
        {"zone A left out", "g.igc - zone B left out", false},
    };
    for (const Case& c : cases) EXPECT_EQ(line_tells(c.line, c.heard), c.tells) << c.line << " / " << c.heard;
}

}  // namespace
