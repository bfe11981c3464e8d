// The work line: works added in their owner's order each run once, several at once on helpers when
// the line has more than one thread, on the owner alone with one; an end asked for before any helper
// took the work runs it on the owner; a work's exception comes out where its end is asked for.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/threads.hpp"

namespace {

// Every thread of the line taken whatever the machine runs, for the test's life.
struct EveryThread {
    PassSharing before = pass_sharing();
    EveryThread() { set_pass_sharing(PassSharing::all_threads); }
    ~EveryThread() { set_pass_sharing(before); }
};

// The parts of works with a part in turn (the even works with a part ahead of it too), as they start
// and end on the line's threads. A part that may wait holds its thread until another part starts after
// it, or until no other part can start before it ends (as the line deals them: a part ahead at any time,
// a part in turn once the one before has ended and its own part ahead too, a rest once its part in turn
// has ended): the parts overlap as long work would let them, whatever the machine's load, and no part
// waits for a part that only its own thread could run.
class Overtaking {
public:
    enum class Part { ahead, in_turn, rest };
    explicit Overtaking(int works) : started_(3 * std::size_t(works), false), ended_(3 * std::size_t(works), false), works_(works) {}

    // Part `p` of work `k` starts; with `wait`, it returns once another part has started or none can.
    void start(Part p, int k, bool wait) {
        std::unique_lock<std::mutex> lock(m_);
        started_[at(p, k)] = true;
        const int starts = ++starts_;
        changed_.notify_all();
        if (wait) changed_.wait(lock, [&] { return starts_ != starts || !another_can_start(); });
    }
    void end(Part p, int k) {
        const std::lock_guard<std::mutex> lock(m_);
        ended_[at(p, k)] = true;
        changed_.notify_all();
    }

private:
    std::size_t at(Part p, int k) const { return 3 * std::size_t(k) + std::size_t(p); }
    bool can_start(Part p, int k) const {
        if (started_[at(p, k)]) return false;
        switch (p) {
            case Part::ahead: return k % 2 == 0;
            case Part::in_turn:
                return (k == 0 || ended_[at(Part::in_turn, k - 1)]) && (k % 2 == 1 || ended_[at(Part::ahead, k)]);
            case Part::rest: return ended_[at(Part::in_turn, k)];
        }
        return false;
    }
    bool another_can_start() const {
        for (int k = 0; k < works_; ++k)
            for (const Part p : {Part::ahead, Part::in_turn, Part::rest})
                if (can_start(p, k)) return true;
        return false;
    }

    std::mutex m_;
    std::condition_variable changed_;
    std::vector<bool> started_, ended_;
    int works_;
    int starts_ = 0;
};

}  // namespace

TEST(WorkLine, EachWorkRunsOnceAndSeveralAtOnceOnMoreThanOneThread) {
    const EveryThread every;
    constexpr int kWorks = 40;
    const std::thread::id owner = std::this_thread::get_id();
    for (const int threads : {1, 2, 8}) {
        std::vector<std::atomic<int>> runs(kWorks);
        std::vector<std::thread::id> ran_on(kWorks);
        std::atomic<bool> first_started{false}, second_done{false};
        {
            WorkLine line(threads);
            std::vector<std::size_t> numbers;
            for (int k = 0; k < kWorks; ++k) {
                numbers.push_back(line.add([&, k] {
                    // The first two works overlap whenever a helper is there: a helper takes the first,
                    // which waits for the second to be done, and the second waits for the first to start.
                    if (k == 0) {
                        first_started = true;
                        if (std::this_thread::get_id() != owner)
                            while (!second_done) std::this_thread::yield();
                    }
                    if (k == 1) {
                        if (line.helpers() > 0)
                            while (!first_started) std::this_thread::yield();
                        second_done = true;
                    }
                    runs[std::size_t(k)].fetch_add(1);
                    ran_on[std::size_t(k)] = std::this_thread::get_id();
                }));
                EXPECT_EQ(numbers.back(), std::size_t(k));
            }
            // Ends asked for from the last: the owner runs the works no helper took (the second among
            // them when the helpers are busy), so no work waits for one that nobody runs.
            for (auto k = numbers.rbegin(); k != numbers.rend(); ++k) line.finish(*k);
            if (threads == 1) {
                EXPECT_EQ(line.helpers(), 0);
            }
            EXPECT_LE(line.helpers(), threads - 1);
            EXPECT_EQ(line.most_at_once() >= 2, threads > 1) << threads << " threads";
        }
        int total = 0;
        for (int k = 0; k < kWorks; ++k) {
            EXPECT_EQ(runs[std::size_t(k)].load(), 1) << "work " << k << ", " << threads << " threads";
            total += runs[std::size_t(k)].load();
            if (threads == 1) {
                EXPECT_EQ(ran_on[std::size_t(k)], owner) << "work " << k;
            }
        }
        EXPECT_EQ(total, kWorks);
    }
}

TEST(WorkLine, AWorksExceptionComesOutAtItsEndAndTheOthersRun) {
    const EveryThread every;
    for (const int threads : {1, 4}) {
        std::atomic<int> done{0};
        WorkLine line(threads);
        std::vector<std::size_t> numbers;
        for (int k = 0; k < 6; ++k)
            numbers.push_back(line.add([&, k] {
                if (k == 2) throw std::runtime_error("work 2 failed");
                done.fetch_add(1);
            }));
        int thrown = 0;
        for (const std::size_t k : numbers) {
            try {
                line.finish(k);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "work 2 failed");
                EXPECT_EQ(k, 2u);
                ++thrown;
            }
        }
        EXPECT_EQ(thrown, 1) << threads << " threads";
        EXPECT_EQ(done.load(), 5) << threads << " threads";
    }
}

// Works with a part in turn (every other one with a part ahead of it too): the parts in turn run one at
// a time in the works' order, each after its own part ahead, each work's rest after its own part in
// turn, every part once, on one thread and on several, whatever the order the owner asks for the ends
// in (from the first, or from the last: the owner then runs the parts before the one it waits for).
// On more than one thread each part ahead and each part in turn lasts until another part has started
// (or none can), so that the other threads run parts while it runs, a second part in turn among them
// were the line to deal one.
TEST(WorkLine, PartsInTurnRunOneAtATimeInTheWorksOrderAndTheRestAfterThem) {
    const EveryThread every;
    constexpr int kWorks = 60;
    for (const int threads : {1, 2, 8})
        for (const bool from_last : {false, true}) {
            std::mutex m;
            std::vector<int> turns_order;   // the parts in turn, as they started
            std::atomic<int> in_turn_now{0}, most_in_turn{0};
            std::vector<std::atomic<int>> ahead_runs(kWorks), in_turn_runs(kWorks), rest_runs(kWorks);
            std::vector<std::atomic<bool>> rest_after(kWorks), in_turn_after(kWorks);
            Overtaking parts(kWorks);
            using Part = Overtaking::Part;
            {
                WorkLine line(threads);
                // A part waits for another only while another thread of the line can run it.
                auto overlap = [&] { return line.helpers() > 0; };
                std::vector<std::size_t> numbers;
                for (int k = 0; k < kWorks; ++k) {
                    auto in_turn = [&, k] {
                            in_turn_after[std::size_t(k)] = k % 2 == 1 || ahead_runs[std::size_t(k)].load() == 1;
                            const int now = in_turn_now.fetch_add(1) + 1;
                            int most = most_in_turn.load();
                            while (now > most && !most_in_turn.compare_exchange_weak(most, now)) {
                            }
                            {
                                const std::lock_guard<std::mutex> lock(m);
                                turns_order.push_back(k);
                            }
                            parts.start(Part::in_turn, k, overlap());
                            in_turn_runs[std::size_t(k)].fetch_add(1);
                            in_turn_now.fetch_sub(1);
                            parts.end(Part::in_turn, k);
                            return true;
                        };
                    auto rest = [&, k] {
                        rest_after[std::size_t(k)] = in_turn_runs[std::size_t(k)].load() == 1;
                        parts.start(Part::rest, k, false);
                        rest_runs[std::size_t(k)].fetch_add(1);
                        parts.end(Part::rest, k);
                    };
                    if (k % 2 == 0)
                        numbers.push_back(line.add(
                            [&, k] {
                                parts.start(Part::ahead, k, overlap());
                                ahead_runs[std::size_t(k)].fetch_add(1);
                                parts.end(Part::ahead, k);
                            },
                            in_turn, rest));
                    else
                        numbers.push_back(line.add(in_turn, rest));
                }
                if (from_last)
                    for (auto k = numbers.rbegin(); k != numbers.rend(); ++k) line.finish(*k);
                else
                    for (const std::size_t k : numbers) line.finish(k);
                EXPECT_LE(line.helpers(), threads - 1);
            }
            const std::string where = std::to_string(threads) + " threads" + (from_last ? ", ends from the last" : "");
            EXPECT_EQ(most_in_turn.load(), 1) << where;
            std::vector<int> expected(kWorks);
            for (int k = 0; k < kWorks; ++k) expected[std::size_t(k)] = k;
            EXPECT_EQ(turns_order, expected) << where;
            for (int k = 0; k < kWorks; ++k) {
                EXPECT_EQ(ahead_runs[std::size_t(k)].load(), k % 2 == 0 ? 1 : 0) << "work " << k << ", " << where;
                EXPECT_TRUE(in_turn_after[std::size_t(k)].load()) << "work " << k << ", " << where;
                EXPECT_EQ(in_turn_runs[std::size_t(k)].load(), 1) << "work " << k << ", " << where;
                EXPECT_EQ(rest_runs[std::size_t(k)].load(), 1) << "work " << k << ", " << where;
                EXPECT_TRUE(rest_after[std::size_t(k)].load()) << "work " << k << ", " << where;
            }
        }
}

// A part in turn that keeps the turn holds back the parts in turn after it, not the other parts of the
// works (its own rest among them), until the owner passes the turn; a part in turn or a part ahead of
// it that throws passes the turn, the work's later parts do not run and the exception comes out at the
// work's end.
TEST(WorkLine, AKeptTurnHoldsTheLaterPartsInTurnUntilPassedAndAThrowPassesIt) {
    const EveryThread every;
    constexpr int kWorks = 12, kKeeps = 3, kThrows = 7, kAheadThrows = 9;
    for (const int threads : {1, 4}) {
        std::atomic<int> in_turn_started{0};
        std::vector<std::atomic<int>> rest_runs(kWorks);
        WorkLine line(threads);
        std::vector<std::size_t> numbers;
        for (int k = 0; k < kWorks; ++k)
            numbers.push_back(line.add(
                [k] {
                    if (k == kAheadThrows) throw std::runtime_error("part ahead failed");
                },
                [&, k] {
                    in_turn_started.fetch_add(1);
                    if (k == kThrows) throw std::runtime_error("part in turn failed");
                    return k != kKeeps;
                },
                [&, k] {
                    // The rest of the work that keeps the turn gives the idle helpers a while to take a
                    // later part in turn, as they would at once were the turn passed.
                    if (k == kKeeps && threads > 1)
                        for (int wait = 0; wait < 200 && in_turn_started.load() == kKeeps + 1; ++wait)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    rest_runs[std::size_t(k)].fetch_add(1);
                }));
        for (int k = 0; k <= kKeeps; ++k) line.finish(numbers[std::size_t(k)]);
        // The turn is kept: the works up to the one that keeps it had their parts in turn, no later one.
        EXPECT_EQ(in_turn_started.load(), kKeeps + 1) << threads << " threads";
        EXPECT_EQ(rest_runs[kKeeps].load(), 1) << threads << " threads";
        line.pass_turn(numbers[kKeeps]);
        std::vector<int> thrown;
        for (int k = kKeeps + 1; k < kWorks; ++k) {
            try {
                line.finish(numbers[std::size_t(k)]);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), k == kThrows ? "part in turn failed" : "part ahead failed") << "work " << k;
                thrown.push_back(k);
            }
        }
        EXPECT_EQ(thrown, (std::vector<int>{kThrows, kAheadThrows})) << threads << " threads";
        EXPECT_EQ(in_turn_started.load(), kWorks - 1) << threads << " threads";
        for (int k = 0; k < kWorks; ++k)
            EXPECT_EQ(rest_runs[std::size_t(k)].load(), k == kThrows || k == kAheadThrows ? 0 : 1)
                << "work " << k << ", " << threads << " threads";
    }
}

// A line of many works, its owner keeping a window of works under way as a batch does (the oldest's end
// asked for once the window is full), holds the records of no more works than that window, whatever its
// length; a work whose end was asked for while it kept its turn is held until the turn is passed; every
// work keeps its number, runs once, and its exception comes out once; asking again for the end of a work
// let go returns at once.
TEST(WorkLine, TheRecordsOfEndedWorksAreLetGoSoTheLineHoldsOnlyTheWorksUnderWay) {
    const EveryThread every;
    constexpr int kWorks = 3000, kWindow = 5, kKeeps = 1200, kThrows = 1700;
    for (const int threads : {1, 4}) {
        std::vector<std::atomic<int>> runs(kWorks);
        WorkLine line(threads);
        std::vector<std::size_t> under_way;
        std::size_t most_held = 0;
        int thrown = 0;
        auto end_oldest = [&] {
            const std::size_t k = under_way.front();
            under_way.erase(under_way.begin());
            try {
                line.finish(k);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "failed");
                EXPECT_EQ(k, std::size_t(kThrows));
                ++thrown;
            }
            if (k == std::size_t(kKeeps)) {
                // Ended, its turn kept: held (with the works after it) until the turn is passed.
                EXPECT_GE(line.works_held(), under_way.size() + 1) << threads << " threads";
                line.pass_turn(k);
            }
            line.finish(k);  // asked again: at once, nothing thrown again
            most_held = std::max(most_held, line.works_held());
        };
        for (int k = 0; k < kWorks; ++k) {
            while (under_way.size() >= std::size_t(kWindow)) end_oldest();
            const std::size_t number = line.add(
                [k] {
                    if (k == kThrows) throw std::runtime_error("failed");
                    return k != kKeeps;
                },
                [&runs, k] { runs[std::size_t(k)].fetch_add(1); });
            EXPECT_EQ(number, std::size_t(k));
            under_way.push_back(number);
        }
        while (!under_way.empty()) end_oldest();
        EXPECT_LE(most_held, std::size_t(kWindow)) << threads << " threads";
        EXPECT_EQ(line.works_held(), 0u) << threads << " threads";
        EXPECT_EQ(thrown, 1) << threads << " threads";
        for (int k = 0; k < kWorks; ++k)
            EXPECT_EQ(runs[std::size_t(k)].load(), k == kThrows ? 0 : 1) << "work " << k << ", " << threads << " threads";
    }
}

namespace {

// Parts that meet: each part that arrives waits until `count` parts have arrived, or the meeting is
// called off (a test that fails ends without a hang).
class Meeting {
public:
    explicit Meeting(int count) : count_(count) {}
    void arrive() {
        std::unique_lock<std::mutex> lock(m_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return arrived_ >= count_ || off_; });
    }
    // Whether `count` parts have arrived within a bound that only a fault reaches; else the meeting is
    // called off.
    bool all_met() {
        std::unique_lock<std::mutex> lock(m_);
        const bool met = changed_.wait_for(lock, std::chrono::seconds(10), [&] { return arrived_ >= count_; });
        off_ = true;
        changed_.notify_all();
        return met;
    }

private:
    std::mutex m_;
    std::condition_variable changed_;
    int count_;
    int arrived_ = 0;
    bool off_ = false;
};

}  // namespace

// Each work added while no helper is free to take it starts one at once, without waiting for the
// helpers started before it to come up, until the line has threads - 1: the works then run that many
// at once on the helpers alone, before the owner asks for any end.
TEST(WorkLine, EachWorkAddedWhileNoHelperIsFreeStartsOneAtOnceUpToOneLessThanTheThreads) {
    const EveryThread every;
    struct Case {
        int threads, works, helpers;  // helpers: those the line has once the works are added
    };
    for (const Case c : {Case{2, 1, 1}, Case{2, 3, 1}, Case{4, 2, 2}, Case{4, 3, 3}, Case{4, 6, 3}, Case{8, 5, 5},
                         Case{8, 7, 7}, Case{8, 12, 7}}) {
        const std::string where = std::to_string(c.threads) + " threads, " + std::to_string(c.works) + " works";
        Meeting meeting(c.helpers);
        std::atomic<int> runs{0};
        WorkLine line(c.threads);
        std::vector<std::size_t> numbers;
        for (int k = 0; k < c.works; ++k)
            numbers.push_back(line.add([&] {
                meeting.arrive();
                runs.fetch_add(1);
            }));
        EXPECT_EQ(line.helpers(), c.helpers) << where;
        EXPECT_TRUE(meeting.all_met()) << where;
        for (const std::size_t k : numbers) line.finish(k);
        EXPECT_EQ(line.helpers(), c.helpers) << where;
        EXPECT_EQ(runs.load(), c.works) << where;
    }
}

// Works whose parts wait behind a turn that runs start no helper; when the turn is passed, each part in
// turn that ends opens a rest besides the next part in turn and starts one helper for it, until the line
// has threads - 1, which then run that many rests at once before the owner asks for any end.
TEST(WorkLine, PartsBehindATurnStartNoHelperAndEachRestTheTurnsOpenStartsOne) {
    const EveryThread every;
    struct Case {
        int threads, works;
    };
    for (const Case c : {Case{4, 6}, Case{8, 10}}) {
        const std::string where = std::to_string(c.threads) + " threads, " + std::to_string(c.works) + " works";
        Meeting meeting(c.threads - 1);
        std::mutex m;
        std::condition_variable changed;
        bool first_in_turn = false, let_go = false;
        std::atomic<int> rests{0};
        WorkLine line(c.threads);
        auto rest = [&] {
            meeting.arrive();
            rests.fetch_add(1);
        };
        std::vector<std::size_t> numbers;
        numbers.push_back(line.add(
            [&] {
                std::unique_lock<std::mutex> lock(m);
                first_in_turn = true;
                changed.notify_all();
                changed.wait(lock, [&] { return let_go; });
                return true;
            },
            rest));
        {
            std::unique_lock<std::mutex> lock(m);
            changed.wait(lock, [&] { return first_in_turn; });
        }
        for (int k = 1; k < c.works; ++k) numbers.push_back(line.add([] { return true; }, rest));
        EXPECT_EQ(line.helpers(), 1) << where;
        {
            const std::lock_guard<std::mutex> lock(m);
            let_go = true;
        }
        changed.notify_all();
        EXPECT_TRUE(meeting.all_met()) << where;
        EXPECT_EQ(line.helpers(), c.threads - 1) << where;
        for (const std::size_t k : numbers) line.finish(k);
        EXPECT_EQ(rests.load(), c.works) << where;
    }
}
