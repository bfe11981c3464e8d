/*
 * Packs what a flight's load and check said into one flat list of numbers, and reads shortfalls
 * back out of it. kept_flight writes the groups in a fixed order, and the counts it stores are the
 * only marks of where each group ends, so the write order and the readers' offsets must change
 * together. The numbers have meaning only with the KeptTexts that gave them.
 */
#include "app/batch_kept.hpp"

#include <algorithm>
#include <utility>

KeptTexts::KeptTexts() {
    texts_.emplace_back();
    numbers_.emplace(std::string_view(texts_.back()), 0);
}

std::uint32_t KeptTexts::number_of(std::string_view text) {
    const auto found = numbers_.find(text);
    if (found != numbers_.end()) return found->second;
    const auto number = std::uint32_t(texts_.size());
    texts_.emplace_back(text);
    // The key views the stored string, not the caller's `text`, which may be gone after the call.
    // Appending to a deque leaves its other strings in place, so earlier keys stay valid.
    numbers_.emplace(std::string_view(texts_.back()), number);
    return number;
}

Shortfall BatchFlight::shortfall(std::size_t k, const KeptTexts& texts) const {
    // With 2 warnings and k = 1, the three numbers are at 5, 6 and 7.
    const std::size_t at = warning_count + 3 * k;
    return {texts.text(numbers[at]), texts.text(numbers[at + 1]), ShortfallOf(numbers[at + 2])};
}

bool line_tells(const std::string& line_text, const std::string& heard) {
    // An empty text is found in every string, so it would seem to tell any warning.
    if (line_text.empty()) return false;
    const std::size_t named = heard.find(" - ");
    const std::string_view what =
        named == std::string::npos ? std::string_view(heard) : std::string_view(heard).substr(named + 3);
    return heard.find(line_text) != std::string::npos || line_text.find(what) != std::string::npos;
}

BatchFlight kept_flight(KeptTexts& texts, std::string name, LoadStatus status, std::string reason,
                        std::span<const std::string> warnings, std::span<const Shortfall> shortfalls,
                        std::span<const std::string> lacking, std::span<const std::string> heard) {
    BatchFlight f;
    f.name = std::move(name);
    f.status = status;
    f.reason = std::move(reason);
    f.warning_count = std::uint32_t(warnings.size());
    f.shortfall_count = std::uint32_t(shortfalls.size());
    f.lacking_count = std::uint32_t(lacking.size());
    // The flight's own lines in the trailer, told before what was heard.
    auto told = [&](const std::string& w) {
        // Reads `f.reason` because the parameter `reason` has been moved from by now.
        if (w == f.reason) return true;
        if (status != LoadStatus::checked) return line_tells(f.reason, w);
        return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& t) { return line_tells(t, w); }) ||
               std::any_of(lacking.begin(), lacking.end(), [&](const std::string& t) { return line_tells(t, w); });
    };
    f.reason_said = status != LoadStatus::checked && std::any_of(heard.begin(), heard.end(), told);
    const auto heard_kept = std::size_t(std::count_if(heard.begin(), heard.end(), [&](const std::string& w) { return !told(w); }));
    const std::size_t count = warnings.size() + 3 * shortfalls.size() + lacking.size() + heard_kept;
    if (count == 0) return f;
    f.numbers.reserve(count);
    for (const std::string& w : warnings) f.numbers.push_back(texts.number_of(w));
    for (const Shortfall& s : shortfalls) {
        f.numbers.push_back(texts.number_of(s.file));
        f.numbers.push_back(texts.number_of(s.what));
        // This one is the enum's value, not a text's number; shortfall() casts it back.
        f.numbers.push_back(std::uint32_t(s.of));
    }
    for (const std::string& w : lacking) f.numbers.push_back(texts.number_of(w));
    for (const std::string& w : heard)
        if (!told(w)) f.numbers.push_back(texts.number_of(w));
    return f;
}
