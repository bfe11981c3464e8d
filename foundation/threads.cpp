#include "foundation/threads.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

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

int64_t now_us() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// The tasks of the whole machine that are running or ready to run at this instant (the fourth field
// of /proc/loadavg, "running/total"); -1 when it cannot be read.
int32_t runnable_now() {
    const int fd = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[160];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    const char* p = buf;
    for (int field = 0; field < 3; ++field) {
        while (*p && *p != ' ') ++p;
        while (*p == ' ') ++p;
    }
    if (*p < '0' || *p > '9') return -1;
    return int32_t(std::strtol(p, nullptr, 10));
}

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

// Waits until `a` differs from `old`: spins for the spin time, then sleeps. Returns the new value.
template <class T>
T wait_for_change(const std::atomic<T>& a, T old) {
    T v = old;
    if (spin_for_change(a, old, v)) return v;
    while (v == old) {
        a.wait(old, std::memory_order_acquire);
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
    // Runs the pass on the caller and up to threads - 1 workers; false when no worker can take part (the
    // team is busy with a pass of another thread, or no core is idle): the caller then runs the pass
    // alone. `ran` is set when the caller ran an index.
    bool run(Pass& pass, int32_t threads, AfterPass after, bool& ran) {
        std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
        if (!lock.owns_lock()) return false;
        const PassSharing how = sharing();
        const bool fixed = how == PassSharing::fixed_shares;
        const int32_t helpers = grow((how == PassSharing::idle_cores ? for_free_cores(threads) : threads) - 1);
        if (helpers == 0 && !fixed) return false;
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
        return true;
    }

    // Wakes up to threads - 1 workers so that they spin for a pass that follows within `spin_us`
    // microseconds (while every task that wants a core has one), instead of being woken by it.
    void ready(int32_t threads, int32_t spin_us) {
        std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
        if (!lock.owns_lock()) return;
        const int32_t helpers = grow(for_free_cores(threads) - 1);
        ++number_;
        ready_until_.store(now_us() + spin_us, std::memory_order_relaxed);
        gate_.store(uint64_t(number_) << 32 | closed, std::memory_order_release);  // no pass to join
        wake(helpers);
    }

    PassSharing sharing() const { return PassSharing(sharing_.load(std::memory_order_relaxed)); }
    void set_sharing(PassSharing s) { sharing_.store(int(s), std::memory_order_relaxed); }

private:
    struct alignas(64) Slot {
        std::atomic<uint32_t> pass{0};
        std::atomic<bool> sleeping{false};  // asleep and not yet woken
    };
    // The gate of the pass under way: its number (high 32 bits), whether it is closed, and how many
    // workers are in it.
    static constexpr uint64_t closed = uint64_t(1) << 31;
    static constexpr uint64_t joined_mask = closed - 1;

    // Gives workers 1 .. helpers the new number (a pass to join, or only a call to get ready), waking
    // those that sleep.
    void wake(int32_t helpers) {
        for (int32_t w = 1; w <= helpers; ++w) {
            Slot& slot = slots_[w];
            slot.pass.store(number_, std::memory_order_release);
            if (slot.sleeping.exchange(false)) asleep_.fetch_sub(1, std::memory_order_relaxed);
            slot.pass.notify_one();
        }
    }

    // Starts workers up to `wanted` (as many as can be had: the system may refuse new threads); returns
    // how many there are.
    int32_t grow(int32_t wanted) {
        wanted = std::min(wanted, mxthrds - 1);
        while (started_ < wanted) {
            const int32_t w = started_ + 1;
            try {
                std::thread(&Team::work, this, w, slots_[w].pass.load(std::memory_order_relaxed)).detach();
            } catch (const std::system_error&) {
                break;
            }
            started_ = w;
        }
        return std::max(0, std::min(wanted, started_));
    }

    // At most `threads`, and no more than the caller and one thread for each core that other programs
    // keep busy: the tasks ready to run, less the caller and the workers that do not sleep (they wait
    // for this pass), are the other programs'; the fewest of the counts taken in the last 50 ms, so
    // that a task that runs for an instant (a kernel thread) does not count, while a program that
    // keeps its cores busy is seen at every count.
    int32_t for_free_cores(int32_t threads) {
        const int32_t running = runnable_now();
        if (running < 0) return threads;
        const int32_t awake = started_ - asleep_.load(std::memory_order_relaxed);
        const int64_t now = now_us();
        counts_[next_count_] = Count{now, running - 1 - awake};
        next_count_ = (next_count_ + 1) % kCounts;
        int32_t others = running - 1 - awake;
        for (const Count& c : counts_)
            if (now - c.at_us <= 50000) others = std::min(others, c.others);
        return std::clamp(cores() - others, 1, threads);
    }

    static int32_t cores() {
        static const int32_t n = int32_t(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
        return n;
    }

    // Whether more tasks want a core than there are cores, at the last two counts (one every
    // pass_spin_microseconds, by one of the spinning workers for all): a task that wants a core for an
    // instant only is not seen.
    bool cores_wanted() {
        const int64_t now = now_us();
        int64_t due = wanted_due_.load(std::memory_order_relaxed);
        if (now >= due && wanted_due_.compare_exchange_strong(due, now + pass_spin_microseconds)) {
            const bool over = runnable_now() > cores();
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
        Slot& slot = slots_[w];
        uint32_t v = seen;
        int64_t until = ready_until_.load(std::memory_order_relaxed);
        if (spin_after_.load(std::memory_order_relaxed)) until = std::max(until, now_us() + idle_spin_microseconds);
        while (now_us() < until && !cores_wanted())
            if (spin_for_change(slot.pass, seen, v)) return v;
        asleep_.fetch_add(1, std::memory_order_relaxed);
        slot.sleeping.store(true);
        while (v == seen) {
            slot.pass.wait(seen, std::memory_order_acquire);
            v = slot.pass.load(std::memory_order_acquire);
        }
        if (slot.sleeping.exchange(false)) asleep_.fetch_sub(1, std::memory_order_relaxed);
        return v;
    }

    // Worker w, started when its slot held `seen`.
    void work(int32_t w, uint32_t seen) {
        const std::string name = "rg-pass-" + std::to_string(w);
        pthread_setname_np(pthread_self(), name.c_str());
        for (;;) {
            seen = await_pass(w, seen);
            if (!join(seen)) continue;
            Pass& pass = *pass_;
            const int32_t shares = fixed_shares_;
            if (shares > 0) {
                pass.came.fetch_add(1, std::memory_order_acq_rel);
                pass.came.notify_one();
            }
            if (shares > 0 ? pass.fixed_share(w, shares) : pass.share(w))
                pass.took_part.fetch_add(1, std::memory_order_relaxed);
            const uint64_t g = gate_.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if ((g & closed) != 0 && (g & joined_mask) == 0) gate_.notify_all();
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
};

// The team lives as long as the process: its workers sleep at the exit.
Team& own_team() {
    static Team* team = new Team;
    return *team;
}

}  // namespace

int32_t usable_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1, int32_t(std::thread::hardware_concurrency()));
    return std::max(1, CPU_COUNT(&set));
}

PassSharing pass_sharing() { return own_team().sharing(); }

void set_pass_sharing(PassSharing sharing) { own_team().set_sharing(sharing); }

int32_t thread_count(int32_t wanted) { return std::clamp(wanted, 1, std::min(usable_cores(), mxthrds)); }

bool in_parallel_pass() { return t_in_pass; }

void ready_threads(int32_t threads, int32_t within_us) {
    if (threads <= 1 || t_in_pass) return;
    own_team().ready(threads, within_us);
}

PassRun parallel_for(int32_t threads, int64_t n, int64_t grain, AfterPass after, PassBody body) {
    if (n <= 0) return PassRun{};
    grain = std::max<int64_t>(1, grain);
    const int64_t chunks = (n + grain - 1) / grain;
    threads = int32_t(std::min<int64_t>(std::clamp(threads, 1, mxthrds), chunks));
    Pass pass(body, n, grain);
    bool ran = false;
    if (threads <= 1 || t_in_pass || !own_team().run(pass, threads, after, ran)) {
        for (int64_t k = 0; k < n; ++k) body(k, 0);
        return PassRun{1};
    }
    if (pass.error) std::rethrow_exception(pass.error);
    return PassRun{pass.took_part.load(std::memory_order_relaxed) + (ran ? 1 : 0)};
}
