#include "foundation/threads.hpp"

#include "foundation/platform/system.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "foundation/platform/machine.hpp"
#include "foundation/platform/word_wait.hpp"
#include "foundation/wake_slot.hpp"
#include "shared/constants.hpp"

namespace {

using Clock = std::chrono::steady_clock;

inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// The cores of the machine that are online, counted once (the count reads a file of /sys).
int32_t online_cores() {
    static const int32_t n = std::max<int32_t>(1, cores_online());
    return n;
}

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

}  // namespace

std::vector<int32_t> low_priority_tasks() { return runnable_low_priority_tasks(); }

namespace {

thread_local bool t_in_pass = false;

struct PassFlag {
    bool before;
    PassFlag() : before(t_in_pass) { t_in_pass = true; }
    ~PassFlag() { t_in_pass = before; }
    PassFlag(const PassFlag&) = delete;
    PassFlag& operator=(const PassFlag&) = delete;
};

// One pass: the body, the indices still to deal and the first exception a body threw.
struct Pass {
    PassBody body;
    int64_t n;
    int64_t grain;
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<int32_t> came{0};       // workers that joined it
    std::atomic<int32_t> took_part{0};  // workers that ran an index of it
    std::mutex error_mutex;
    std::exception_ptr error;

    Pass(PassBody b, int64_t count, int64_t g) : body(b), n(count), grain(g) {}

    // Runs the grains k0 = first, first + stride, ... as worker w; false when a body threw.
    bool run_grain(int64_t k0, int32_t w) {
        try {
            const int64_t k1 = std::min(n, k0 + grain);
            for (int64_t k = k0; k < k1; ++k) body(k, w);
            return true;
        } catch (...) {
            std::lock_guard<std::mutex> lock(error_mutex);
            if (!error) error = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
            return false;
        }
    }

    // Takes grains until none is left (or a body threw) and runs them; whether it ran any index.
    bool share(int32_t worker) {
        PassFlag flag;
        bool ran = false;
        while (!failed.load(std::memory_order_relaxed)) {
            const int64_t k0 = next.fetch_add(grain, std::memory_order_relaxed);
            if (k0 >= n) break;
            ran = true;
            if (!run_grain(k0, worker)) break;
        }
        return ran;
    }

    // Runs the fixed share `s` of `shares`: grains s, s + shares, ...; whether it ran any index.
    bool fixed_share(int32_t s, int32_t shares) {
        PassFlag flag;
        bool ran = false;
        for (int64_t k0 = int64_t(s) * grain; k0 < n && !failed.load(std::memory_order_relaxed);
             k0 += int64_t(shares) * grain) {
            ran = true;
            if (!run_grain(k0, s)) break;
        }
        return ran;
    }
};

// A worker's sleep: the system's wait on the word itself until it may differ from `old` (a wake, or
// a signal), without the turns a library wait takes first (each of which a crowded machine may charge
// a millisecond to a worker that has nothing to do), and its wake.
void sleep_on(const std::atomic<uint32_t>& word, uint32_t old) { word_sleep(word, old); }
void wake_one(std::atomic<uint32_t>& word) { word_wake_one(word); }

// Spins until `a` differs from `old` or the spin time is over; true with the new value in `v` when
// it changed.
template <class T>
bool spin_for_change(const std::atomic<T>& a, T old, T& v) {
    const auto until = Clock::now() + std::chrono::microseconds(pass_spin_microseconds);
    for (uint32_t k = 1;; ++k) {
        v = a.load(std::memory_order_acquire);
        if (v != old) return true;
        cpu_relax();
        if ((k & 63) == 0 && Clock::now() >= until) return false;
    }
}

// Waits until `a` differs from `old`: spins for the spin time, then sleeps (the platform's sleep on the
// word, woken by word_wake_one / word_wake_all). Returns the new value.
template <class T>
T wait_for_change(const std::atomic<T>& a, T old) {
    T v = old;
    if (spin_for_change(a, old, v)) return v;
    while (v == old) {
        word_sleep(a, old);
        v = a.load(std::memory_order_acquire);
    }
    return v;
}

// The program's own workers. Worker w (1 ..) waits on its own slot for the number of the next pass it
// is asked to help with; the caller of a pass is worker 0. A worker joins a pass only while the pass is
// open: once the caller has run out of indices it closes the pass and waits only for the workers that
// joined (they finish the indices they took). A worker that wakes late, on a machine busy with other
// programs, finds the pass closed and holds nobody up. With fixed shares the pass stays open until
// every worker asked has come.
class Team {
public:
    // How a pass started: on the team or not, on how many threads at most, and what lowered that count.
    struct Start {
        bool on_team = false;  // false: no worker can take part, the caller runs the pass alone
        int32_t threads = 1;   // the caller and the workers woken
        PassLimit limit = PassLimit::none;
        int32_t busy = 0;
    };

    // Runs the pass on the caller and up to threads - 1 workers, unless no worker can take part (the
    // team is busy with a pass of another thread, no core is idle, no worker could be started): the
    // caller then runs the pass alone. `ran` is set when the caller ran an index.
    Start run(Pass& pass, int32_t threads, AfterPass after, CoresBusy given, bool& ran) {
        Start start;
        std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
        if (!lock.owns_lock()) {
            start.limit = PassLimit::other_pass;
            return start;
        }
        // A call to get ready was for this pass: after it the workers wait as the pass says.
        ready_until_.store(0, std::memory_order_relaxed);
        const PassSharing how = sharing();
        const bool fixed = how == PassSharing::fixed_shares;
        int32_t allowed = threads;
        if (how == PassSharing::idle_cores) {
            allowed = for_free_cores(threads, given, start.busy);
            if (allowed < threads) start.limit = PassLimit::cores_busy;
        }
        const int32_t helpers = grow(allowed - 1);
        if (helpers < allowed - 1) start.limit = PassLimit::threads_refused;
        start.threads = 1 + helpers;
        if (helpers == 0 && !fixed) return start;
        start.on_team = true;
        ++number_;
        pass_ = &pass;
        fixed_shares_ = fixed ? threads : 0;
        spin_after_.store(after == AfterPass::next_pass_soon, std::memory_order_relaxed);
        gate_.store(uint64_t(number_) << 32, std::memory_order_release);
        wake(helpers);
        if (fixed) {
            // The caller's share, then those of the workers that could not be started.
            ran = pass.fixed_share(0, threads);
            for (int32_t s = helpers + 1; s < threads; ++s) ran = pass.fixed_share(s, threads) || ran;
            for (int32_t c = pass.came.load(std::memory_order_acquire); c < helpers;) c = wait_for_change(pass.came, c);
        } else {
            ran = pass.share(0);
        }
        for (uint64_t g = gate_.fetch_or(closed, std::memory_order_acq_rel) | closed; (g & joined_mask) != 0;)
            g = wait_for_change(gate_, g);
        return start;
    }

    // Wakes up to threads - 1 workers so that they spin for a pass that follows within `spin_us`
    // microseconds (while every task that wants a core has one), instead of being woken by it.
    void ready(int32_t threads, int32_t spin_us) {
        std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
        if (!lock.owns_lock()) return;
        int32_t busy = 0;
        const int32_t helpers = grow(for_free_cores(threads, CoresBusy{}, busy) - 1);
        ++number_;
        ready_until_.store(now_us() + spin_us, std::memory_order_relaxed);
        gate_.store(uint64_t(number_) << 32 | closed, std::memory_order_release);  // no pass to join
        wake(helpers);
    }

    // How each worker started so far has waited (see team_waits).
    std::vector<WorkerWaits> waits() {
        const std::lock_guard<std::mutex> lock(busy_);
        std::vector<WorkerWaits> out(std::size_t(std::max(0, started_)));
        for (int32_t w = 1; w <= started_; ++w)
            out[std::size_t(w - 1)] = WorkerWaits{slots_[w].waits.load(std::memory_order_relaxed),
                                                  slots_[w].spin_rounds.load(std::memory_order_relaxed)};
        return out;
    }

    PassSharing sharing() const { return PassSharing(sharing_.load(std::memory_order_relaxed)); }
    void set_sharing(PassSharing s) { sharing_.store(int(s), std::memory_order_relaxed); }

private:
    struct alignas(64) Slot {
        WakeSlot pass;
        // The worker's waits that ended and the rounds of spin they took (written by the worker alone).
        std::atomic<int64_t> waits{0};
        std::atomic<int64_t> spin_rounds{0};
    };
    // The gate of the pass under way: its number (high 32 bits), whether it is closed, and how many
    // workers are in it.
    static constexpr uint64_t closed = uint64_t(1) << 31;
    static constexpr uint64_t joined_mask = closed - 1;

    // Gives workers 1 .. helpers the new number (a pass to join, or only a call to get ready), waking
    // those that sleep. (Woken as a tree, the caller waking one or two workers and each woken worker the
    // next ones, the caller began its share 18-30 us after the call instead of 50-80 on 8 threads of an
    // 8-core virtual machine, but the last worker began 10-30 % later, and the passes of fixed shares
    // took longer: left.)
    void wake(int32_t helpers) {
        for (int32_t w = 1; w <= helpers; ++w) {
            WakeSlot& slot = slots_[w].pass;
            slot.publish(number_);
            // A worker that has not said it sleeps finds the new number before it sleeps.
            if (slot.take_sleeper()) {
                asleep_.fetch_sub(1, std::memory_order_relaxed);
                wake_one(slot.wake_word());
            }
        }
    }

    // Starts workers up to `wanted` (as many as can be had: the system may refuse new threads); returns
    // how many there are.
    int32_t grow(int32_t wanted) {
        wanted = std::min(wanted, mxthrds - 1);
        while (started_ < wanted) {
            const int32_t w = started_ + 1;
            try {
                std::thread(&Team::work, this, w, slots_[w].pass.number().load(std::memory_order_relaxed)).detach();
            } catch (const std::system_error&) {
                break;
            }
            started_ = w;
        }
        return std::max(0, std::min(wanted, started_));
    }

    // At most `threads`, and no more than the caller and one thread for each core that other programs
    // leave idle; `busy` is set to the cores they keep busy. Counted on the machine (unless `given`):
    // the tasks ready to run, less the caller, the workers that do not sleep (they wait for this pass)
    // and the tasks that run at a lower priority than the caller, are the other programs'; the fewest
    // of the counts taken in the last 50 ms, so that a task that runs for an instant (a kernel thread)
    // does not count, while a program that keeps its cores busy is seen at every count.
    int32_t for_free_cores(int32_t threads, CoresBusy given, int32_t& busy) {
        if (given.count >= 0) {
            busy = std::min(given.count, cores());
            return std::clamp(cores() - busy, 1, threads);
        }
        busy = 0;
        const int32_t running = tasks_runnable_now();
        if (running < 0) return threads;
        const int32_t awake = started_ - asleep_.load(std::memory_order_relaxed);
        const int64_t now = now_us();
        int32_t others = std::max(0, running - 1 - awake);
        if (cores() - others < threads) others = std::max(0, others - low_priority_count(now));
        counts_[next_count_] = Count{now, others};
        next_count_ = (next_count_ + 1) % kCounts;
        for (const Count& c : counts_)
            if (now - c.at_us <= 50000) others = std::min(others, c.others);
        busy = std::min(others, cores());
        return std::clamp(cores() - others, 1, threads);
    }

    // The tasks of other programs ready to run at a lower priority than the caller, counted again
    // when the last count is older than low_count_microseconds (a count reads every task of /proc).
    int32_t low_priority_count(int64_t now) {
        if (now - low_at_us_ >= low_count_microseconds) {
            low_at_us_ = now;
            low_count_ = int32_t(low_priority_tasks().size());
        }
        return low_count_;
    }

    static int32_t cores() { return online_cores(); }

    // Whether more tasks want a core than there are cores, at the last two counts (one every
    // pass_spin_microseconds, by one of the spinning workers for all): a task that wants a core for an
    // instant only is not seen.
    bool cores_wanted() {
        const int64_t now = now_us();
        int64_t due = wanted_due_.load(std::memory_order_relaxed);
        if (now >= due && wanted_due_.compare_exchange_strong(due, now + pass_spin_microseconds)) {
            const bool over = tasks_runnable_now() > cores();
            const bool before = over_before_.exchange(over, std::memory_order_relaxed);
            wanted_.store(over && before, std::memory_order_relaxed);
        }
        return wanted_.load(std::memory_order_relaxed);
    }

    // Joins pass `number` if it is still open.
    bool join(uint32_t number) {
        uint64_t g = gate_.load(std::memory_order_acquire);
        for (;;) {
            if ((g >> 32) != number || (g & closed) != 0) return false;
            if (gate_.compare_exchange_weak(g, g + 1, std::memory_order_acq_rel, std::memory_order_acquire))
                return true;
        }
    }

    // Worker w waits for a pass other than `seen`. It spins while a pass is expected soon (the last
    // pass said another follows, or the workers were readied for one) and every task that wants a core
    // has one; else it sleeps at once. It counts as asleep from the moment it sleeps until it is woken
    // (by the caller of a pass, or by itself when it finds a new pass without having been woken), not
    // until it runs again: a worker woken but not yet running is no other program's task.
    uint32_t await_pass(int32_t w, uint32_t seen) {
        WakeSlot& slot = slots_[w].pass;
        uint32_t v = seen;
        int64_t until = ready_until_.load(std::memory_order_relaxed);
        if (spin_after_.load(std::memory_order_relaxed)) until = std::max(until, now_us() + idle_spin_microseconds);
        int64_t rounds = 0;
        bool changed = false;
        while (!changed && now_us() < until && !cores_wanted()) {
            ++rounds;
            changed = spin_for_change(slot.number(), seen, v);
        }
        if (!changed) v = slot.wait(seen, sleep_on, [this](int32_t d) { asleep_.fetch_add(d, std::memory_order_relaxed); });
        slots_[w].spin_rounds.fetch_add(rounds, std::memory_order_relaxed);
        slots_[w].waits.fetch_add(1, std::memory_order_relaxed);
        return v;
    }

    // Worker w, started when its slot held `seen`.
    void work(int32_t w, uint32_t seen) {
        const std::string name = "rg-pass-" + std::to_string(w);
        name_this_thread(name);
        for (;;) {
            seen = await_pass(w, seen);
            if (!join(seen)) continue;
            Pass& pass = *pass_;
            const int32_t shares = fixed_shares_;
            if (shares > 0) {
                pass.came.fetch_add(1, std::memory_order_acq_rel);
                word_wake_one(pass.came);
            }
            if (shares > 0 ? pass.fixed_share(w, shares) : pass.share(w))
                pass.took_part.fetch_add(1, std::memory_order_relaxed);
            const uint64_t g = gate_.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if ((g & closed) != 0 && (g & joined_mask) == 0) word_wake_all(gate_);
        }
    }

    std::mutex busy_;
    Slot slots_[mxthrds];
    int32_t started_ = 0;
    uint32_t number_ = 0;
    // The pass under way and its fixed shares (0: dealt on demand); written before the gate opens.
    Pass* pass_ = nullptr;
    int32_t fixed_shares_ = 0;
    std::atomic<uint64_t> gate_{0};
    std::atomic<int32_t> asleep_{0};  // workers sleeping and not yet woken
    std::atomic<int64_t> ready_until_{0};  // microseconds of the clock: workers readied until then
    std::atomic<bool> spin_after_{false};  // the last pass is followed by another soon
    std::atomic<int64_t> wanted_due_{0};  // when cores_wanted counts again
    std::atomic<bool> wanted_{false};
    std::atomic<bool> over_before_{false};  // the count before the last found more tasks than cores
    std::atomic<int> sharing_{int(PassSharing::idle_cores)};
    // The last counts of other programs' tasks (under busy_).
    struct Count {
        int64_t at_us = -1000000000;
        int32_t others = 0;
    };
    static constexpr int kCounts = 4;
    Count counts_[kCounts];
    int next_count_ = 0;
    // The last count of other programs' tasks at a lower priority, and when it was taken (under busy_).
    static constexpr int64_t low_count_microseconds = 1000000;
    int64_t low_at_us_ = -low_count_microseconds;
    int32_t low_count_ = 0;
};

// The team lives as long as the process: its workers sleep at the exit.
Team& own_team() {
    static Team* team = new Team;
    return *team;
}

}  // namespace

AddressLimitFit address_limit_fit(int64_t limit_bytes) {
    AddressLimitFit f;
    if (limit_bytes < 0) return f;
    constexpr int64_t mb = int64_t(1) << 20;
    f.limit_bytes = limit_bytes;
    f.arenas = int32_t(std::clamp<int64_t>(limit_bytes / (512 * mb), 1, 1024));
    f.stack_bytes = std::clamp<int64_t>(limit_bytes / 64, mb, 8 * mb);
    return f;
}

AddressLimitFit fit_threads_to_address_limit() {
    const int64_t limit = address_space_limit();
    if (limit < 0) return {};
    const AddressLimitFit f = address_limit_fit(limit);
    fit_allocator_and_stacks(f.arenas, f.stack_bytes);
    return f;
}

int32_t usable_cores() {
    const int32_t n = cores_usable();
    if (n <= 0) return std::max(1, int32_t(std::thread::hardware_concurrency()));
    return n;
}

PassSharing pass_sharing() { return own_team().sharing(); }

std::vector<WorkerWaits> team_waits() { return own_team().waits(); }

void set_pass_sharing(PassSharing sharing) { own_team().set_sharing(sharing); }

int32_t thread_count(int32_t wanted) { return std::clamp(wanted, 1, std::min(usable_cores(), mxthrds)); }

bool in_parallel_pass() { return t_in_pass; }

void ready_threads(int32_t threads, int32_t within_us) {
    if (threads <= 1 || t_in_pass) return;
    own_team().ready(threads, within_us);
}

PassRun parallel_for(int32_t threads, int64_t n, int64_t grain, AfterPass after, PassBody body, CoresBusy busy) {
    PassRun out;
    if (n <= 0) return out;
    out.indices = n;
    out.asked = std::clamp(threads, 1, mxthrds);
    // Each limit that lowers the count gives the reason.
    int32_t cap = out.asked;
    auto lower = [&](int32_t to, PassLimit why) {
        if (to >= cap) return;
        cap = to;
        out.limit = why;
    };
    grain = std::max<int64_t>(1, grain);
    const int64_t chunks = (n + grain - 1) / grain;
    lower(int32_t(std::min<int64_t>(cap, chunks)), PassLimit::few_parts);
    if (t_in_pass) lower(1, PassLimit::other_pass);
    Pass pass(body, n, grain);
    bool ran = false;
    if (cap > 1) {
        const Team::Start start = own_team().run(pass, cap, after, busy, ran);
        lower(start.threads, start.limit);
        if (start.limit == PassLimit::cores_busy) out.busy = start.busy;
        if (start.on_team) {
            if (pass.error) std::rethrow_exception(pass.error);
            out.threads = pass.took_part.load(std::memory_order_relaxed) + (ran ? 1 : 0);
            if (out.threads < cap) out.limit = PassLimit::parts_taken;
            return out;
        }
    }
    for (int64_t k = 0; k < n; ++k) body(k, 0);
    out.threads = 1;
    return out;
}

int32_t threads_for_work(int32_t threads, int64_t work, int64_t min_work) {
    if (threads <= 1 || min_work <= 0) return std::max(threads, 1);
    return int32_t(std::clamp<int64_t>(work / min_work, 1, threads));
}

void PassThreads::add(PassFamily f, const PassRun& run) {
    PassRun& kept = family[std::size_t(f)];
    if (run.threads > kept.threads || (run.threads == kept.threads && run.indices > kept.indices)) kept = run;
}

void PassThreads::add(const PassThreads& other) {
    for (int f = 0; f < kPassFamilies; ++f) add(PassFamily(f), other.family[std::size_t(f)]);
}

std::string pass_threads_line(PassFamily f, const PassRun& run, int32_t setting, bool french) {
    static constexpr const char* names[2][kPassFamilies] = {
        {"Reach grid passes", "Terrain grid load", "Check steps"},
        {"Passes de la zone atteignable", "Chargement de la grille du terrain", "Étapes du contrôle"},
    };
    const int32_t asked = std::clamp(setting, 1, mxthrds);
    const int32_t used = std::max(run.threads, 1);
    const std::string n = std::to_string(asked), u = std::to_string(used);
    std::string line = std::string(names[french ? 1 : 0][int(f)]) +
                       (french ? " : " + n + (asked > 1 ? " fils de calcul demandés, " : " fil de calcul demandé, ") + u +
                                     (used > 1 ? " utilisés" : " utilisé")
                               : ": " + n + (asked > 1 ? " threads asked, " : " thread asked, ") + u + " used");
    if (used >= asked) return line;
    // Why: the pass's own limit, else what its caller gave it (the cores the process may run on, or a
    // count of its own).
    std::string why;
    const std::string a = std::to_string(run.asked);
    switch (used < run.asked ? run.limit : PassLimit::none) {
        case PassLimit::none:
            if (run.asked == usable_cores())
                why = french ? "le processus ne peut tourner que sur " + a + (run.asked > 1 ? " cœurs" : " cœur")
                             : "the process may run on " + a + (run.asked > 1 ? " cores" : " core");
            else
                why = french ? "la passe n'en a reçu que " + a : "the pass was given " + a;
            break;
        case PassLimit::few_parts:
            why = french ? "seulement " + u + " part(s) de travail" : "only " + u + " part(s) of work";
            break;
        case PassLimit::other_pass:
            why = french ? "une autre passe était en cours" : "another pass was under way";
            break;
        case PassLimit::cores_busy:
            if (used <= 1) why = french ? "tous les cœurs sont occupés" : "every core busy";
            else why = french ? std::to_string(run.busy) + " cœurs occupés" : std::to_string(run.busy) + " cores busy";
            break;
        case PassLimit::threads_refused:
            why = french ? "le système refuse de nouveaux fils" : "the system refused new threads";
            break;
        case PassLimit::parts_taken:
            why = french ? "les autres fils ont trouvé tout le travail pris" : "the other threads found all the work taken";
            break;
    }
    return line + (french ? " : " : ": ") + why;
}

std::vector<std::string> PassThreadsTold::news(const PassThreads& used, int32_t setting, bool french) {
    std::vector<std::string> lines;
    for (int f = 0; f < kPassFamilies; ++f) {
        const PassRun& run = used.family[std::size_t(f)];
        if (run.threads == 0) continue;
        std::string line = pass_threads_line(PassFamily(f), run, setting, french);
        std::string& told = told_[std::size_t(f)];
        if (line == told) continue;
        told = line;
        lines.push_back(std::move(line));
    }
    return lines;
}

int32_t WorkLine::threads_free(int32_t own) {
    if (own_team().sharing() != PassSharing::idle_cores) return threads_;
    const int32_t running = tasks_runnable_now();
    if (running < 0) return threads_;
    const int32_t cores = online_cores();
    int32_t others = std::max(0, running - 1 - own);
    if (cores - others < threads_) {
        // Counted again at most once a second: a count reads every task of /proc.
        const int64_t now = now_us();
        if (now - low_at_us_ >= 1000000) {
            low_at_us_ = now;
            low_count_ = int32_t(low_priority_tasks().size());
        }
        others = std::max(0, others - low_count_);
    }
    return std::clamp(cores - others, 1, threads_);
}

WorkLine::WorkLine(int32_t threads) : threads_(std::clamp(threads, 1, mxthrds)) {}

WorkLine::~WorkLine() {
    {
        std::lock_guard<std::mutex> lock(m_);
        closing_ = true;
    }
    work_added_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

int32_t WorkLine::helpers() const { return helpers_started_.load(std::memory_order_relaxed); }

int32_t WorkLine::most_at_once() const {
    std::lock_guard<std::mutex> lock(m_);
    return most_;
}

std::size_t WorkLine::works_held() const {
    std::lock_guard<std::mutex> lock(m_);
    return works_.size();
}

WorkLine::Work* WorkLine::turn_free() {
    while (turn_ < works_.size() && works_[turn_].turn_passed) ++turn_;
    if (turn_ < works_.size() && (works_[turn_].state == State::in_turn || works_[turn_].state == State::ahead))
        return &works_[turn_];
    return nullptr;
}

WorkLine::Work* WorkLine::next_part() {
    if (Work* w = turn_free()) return w;
    while (first_waiting_ < works_.size() &&
           (works_[first_waiting_].state == State::running || works_[first_waiting_].state == State::done))
        ++first_waiting_;
    for (std::size_t k = first_waiting_; k < works_.size(); ++k)
        if (works_[k].state == State::waiting || works_[k].state == State::ahead) return &works_[k];
    return nullptr;
}

int32_t WorkLine::parts_open() {
    const Work* turn = turn_free();
    int32_t n = turn != nullptr ? 1 : 0;
    for (std::size_t k = first_waiting_; k < works_.size(); ++k) {
        const Work& w = works_[k];
        if (&w != turn && (w.state == State::waiting || w.state == State::ahead)) ++n;
    }
    return n;
}

WorkLine::Work* WorkLine::work_at(std::size_t k) {
    if (k < let_go_) return nullptr;
    return &works_.at(k - let_go_);
}

void WorkLine::let_go_ended() {
    std::size_t n = 0;
    while (n < works_.size() && works_[n].ended && works_[n].turn_passed) ++n;
    if (n == 0) return;
    works_.erase(works_.begin(), works_.begin() + std::ptrdiff_t(n));
    let_go_ += n;
    turn_ = std::max(turn_, n) - n;
    first_waiting_ = std::max(first_waiting_, n) - n;
}

void WorkLine::turn_passed(Work& w) {
    w.turn_passed = true;
    if (turn_free() != nullptr) work_added_.notify_one();
}

void WorkLine::run_part(Work& w, std::unique_lock<std::mutex>& lock) {
    most_ = std::max(most_, running_ + (owner_runs_ ? 1 : 0));
    std::exception_ptr error;
    if (w.state == State::ahead) {
        w.state = State::ahead_running;
        std::function<void()> ahead = std::move(w.ahead);
        lock.unlock();
        try {
            ahead();
        } catch (...) {
            error = std::current_exception();
        }
        ahead = nullptr;
        lock.lock();
        if (error) {
            w.in_turn = nullptr;
            w.run = nullptr;
            w.error = error;
            w.state = State::done;
            turn_passed(w);
        } else {
            w.state = State::in_turn;
            if (turn_free() == &w) work_added_.notify_one();
            more_helpers(running_ + (owner_runs_ ? 1 : 0), 1);
        }
        work_done_.notify_all();
        return;
    }
    if (w.state == State::in_turn) {
        w.state = State::in_turn_running;
        std::function<bool()> in_turn = std::move(w.in_turn);
        lock.unlock();
        bool passes = true;
        try {
            passes = in_turn();
        } catch (...) {
            error = std::current_exception();
        }
        in_turn = nullptr;
        lock.lock();
        if (error) {
            w.run = nullptr;
            w.error = error;
            w.state = State::done;
        } else {
            w.state = State::waiting;
            // The rest is for another thread, this one taking the next part in turn first.
            work_added_.notify_one();
        }
        if (passes || error) turn_passed(w);
        more_helpers(running_ + (owner_runs_ ? 1 : 0), 1);
        work_done_.notify_all();
        return;
    }
    w.state = State::running;
    std::function<void()> run = std::move(w.run);
    lock.unlock();
    try {
        run();
    } catch (...) {
        error = std::current_exception();
    }
    run = nullptr;  // what the work holds is let go before it is said done
    lock.lock();
    w.error = error;
    w.state = State::done;
    work_done_.notify_all();
}

void WorkLine::more_helpers(int32_t at_work, int32_t caller_takes) {
    if (threads_ <= 1 || closing_) return;
    // The helpers not at work (waiting, or still starting) take what waits, a waiting one woken; one
    // more is started when parts wait that they and the caller do not cover and the machine allows a
    // thread for each of them and the new one, beside the threads of the line at work.
    const int32_t free_helpers = int32_t(helpers_.size()) - running_;
    const int32_t open = parts_open() - caller_takes;
    if (open <= 0) return;
    if (free_helpers > 0) work_added_.notify_one();
    if (open <= free_helpers || int32_t(helpers_.size()) >= threads_ - 1) return;
    if (threads_free(at_work - 1) <= at_work + free_helpers) return;
    // A helper that cannot be started is done without (this may run on a helper: nothing is thrown).
    try {
        helpers_.emplace_back(&WorkLine::help, this);
        helpers_started_.store(int32_t(helpers_.size()), std::memory_order_relaxed);
    } catch (const std::system_error&) {  // NOLINT(bugprone-empty-catch): the threads there run the work
    } catch (const std::bad_alloc&) {     // NOLINT(bugprone-empty-catch): the same
    }
}

std::size_t WorkLine::add_work(Work work) {
    std::unique_lock<std::mutex> lock(m_);
    works_.push_back(std::move(work));
    const std::size_t k = let_go_ + works_.size() - 1;
    more_helpers(running_ + 1, 0);
    return k;
}

std::size_t WorkLine::add(std::function<void()> work) {
    return add_work(Work{nullptr, nullptr, std::move(work), State::waiting, true, false, nullptr});
}

std::size_t WorkLine::add(std::function<bool()> in_turn, std::function<void()> then) {
    return add_work(Work{nullptr, std::move(in_turn), std::move(then), State::in_turn, false, false, nullptr});
}

std::size_t WorkLine::add(std::function<void()> ahead, std::function<bool()> in_turn, std::function<void()> then) {
    return add_work(Work{std::move(ahead), std::move(in_turn), std::move(then), State::ahead, false, false, nullptr});
}

void WorkLine::pass_turn(std::size_t k) {
    std::unique_lock<std::mutex> lock(m_);
    Work* w = work_at(k);
    if (w == nullptr) return;
    turn_passed(*w);
    more_helpers(running_ + 1, 0);
    work_done_.notify_all();
    let_go_ended();
}

void WorkLine::help() {
    name_this_thread("rg-work");
    std::unique_lock<std::mutex> lock(m_);
    bool in_turn = false;  // the last part this helper ran was the turn's (in turn, or ahead of it)
    for (;;) {
        work_added_.wait(lock, [&] { return closing_ || next_part() != nullptr; });
        if (closing_) return;  // what is left waiting is its owner's
        // A helper that has run a part in turn takes the next one at once: it adds no thread. Any other
        // part is taken only while the machine allows one more thread; else it is left to the owner
        // (which is no other program's task while it runs a part).
        Work* w = in_turn ? turn_free() : nullptr;
        if (w == nullptr) {
            if (threads_free(running_ + (owner_runs_ ? 1 : 0)) <= running_ + 1) {
                in_turn = false;
                work_added_.wait(lock);
                continue;
            }
            w = next_part();
        }
        in_turn = w == turn_free();
        ++running_;
        run_part(*w, lock);
        --running_;
    }
}

void WorkLine::finish(std::size_t k) {
    std::unique_lock<std::mutex> lock(m_);
    Work* const found = work_at(k);
    if (found == nullptr) return;
    Work& w = *found;
    for (;;) {
        if (w.state == State::done) break;
        // What no helper has taken yet runs here: its own rest, else the next part of any work (the
        // part in turn whose turn is free first): the owner works while it waits.
        Work* part = w.state == State::waiting ? &w : next_part();
        if (part != nullptr) {
            owner_runs_ = true;
            run_part(*part, lock);
            owner_runs_ = false;
            continue;
        }
        work_done_.wait(lock);
    }
    w.ended = true;
    const std::exception_ptr e = std::exchange(w.error, nullptr);
    let_go_ended();
    if (e) std::rethrow_exception(e);
}
