#pragma once
// What a batch run keeps of each reported flight until its report's trailer is written: the flight's
// name and reason as they are, its other texts as numbers in a table of the run's texts, each distinct
// text kept once (copies of one flight file, or flights over the same inputs, carry the same warnings).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/open_file.hpp"
#include "shared/shortfall.hpp"

// The texts a run keeps, each distinct text once, named by its number (0: the empty text). Its texts
// never move while it lives: it is neither copied nor moved.
class KeptTexts {
public:
    KeptTexts();
    KeptTexts(const KeptTexts&) = delete;
    KeptTexts& operator=(const KeptTexts&) = delete;
    // The number of `text`, kept now if it was not yet.
    std::uint32_t number_of(std::string_view text);
    const std::string& text(std::uint32_t number) const { return texts_[number]; }
    std::size_t size() const { return texts_.size(); }

private:
    std::deque<std::string> texts_;                                // in the order first kept
    std::unordered_map<std::string_view, std::uint32_t> numbers_;  // views of texts_
};

// What the run keeps of a flight from its report line to the run's end, for the trailer and its
// progress line.
struct BatchFlight {
    std::string name;
    LoadStatus status = LoadStatus::not_loaded;
    std::string reason;  // why it was not checked (LoadResult::reason)
    bool reason_said = false;  // not checked: its reason was said (on standard error) while it was loaded
    // Its texts by their numbers in the run's KeptTexts, one after the other: what its reader must know,
    // its answer being whole (warnings); what its inputs gave less of than asked (shortfalls: file,
    // what, of, three numbers each); checked, but its answer is not whole: what is missing (lacking);
    // the warnings said while it was loaded and checked (heard, the rest). Nothing allocated when none.
    std::vector<std::uint32_t> numbers;
    std::uint32_t warning_count = 0, shortfall_count = 0, lacking_count = 0;

    std::span<const std::uint32_t> warnings() const { return std::span(numbers).first(warning_count); }
    std::span<const std::uint32_t> lacking() const {
        return std::span(numbers).subspan(warning_count + 3 * std::size_t(shortfall_count), lacking_count);
    }
    std::span<const std::uint32_t> heard() const {
        return std::span(numbers).subspan(warning_count + 3 * std::size_t(shortfall_count) + lacking_count);
    }
    // Its shortfall number `k` (k < shortfall_count).
    Shortfall shortfall(std::size_t k, const KeptTexts& texts) const;
    // Its answer is not whole: it lacks something, or an input read for it gave less than asked.
    bool partial() const { return lacking_count > 0 || shortfall_count > 0; }
};

// A line of the trailer whose text is `line_text` tells the warning `heard` already: it names it whole, or
// it holds what the warning says of the file it names first ("<file> - <what>").
bool line_tells(const std::string& line_text, const std::string& heard);

// What the run keeps of a reported flight, its texts numbered in `texts`. A warning heard that is its
// reason, or that one of the flight's own trailer lines tells (checked: its warnings and what it lacks;
// else its reason), is not kept: the trailer would leave it out.
BatchFlight kept_flight(KeptTexts& texts, std::string name, LoadStatus status, std::string reason,
                        std::span<const std::string> warnings, std::span<const Shortfall> shortfalls,
                        std::span<const std::string> lacking, std::span<const std::string> heard);
