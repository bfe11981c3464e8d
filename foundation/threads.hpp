// The threads of the parallel passes (the reach grid's passes, the grid load's rows, the check's
// steps): how many a pass may use, and the one team that runs them.
//
// How many: the thread setting, never more than the cores the process may run on (its CPU affinity,
// read at each call) nor than 32. Nothing else sets it: the environment of the process plays no part.
//
// The team: the program's own workers (threads named "rg-pass-N"), started when a pass first needs
// them and kept for the life of the process. A worker that cannot be started (the system refuses new
// threads) is done without: the pass runs on the threads there are, at worst on its caller alone.
//
// A pass takes no more threads than the caller and one for each core that other programs leave idle
// when it starts: beside a program that keeps every core busy (a flight simulator) a pass runs on the
// caller alone, as with a setting of 1, and takes no core from it. Its indices are dealt to the threads
// a few at a time, in increasing order, as each thread asks for more; a worker that wakes after the
// caller has dealt the last indices holds nobody up.
//
// After a pass its workers sleep at once, unless the caller says that another pass follows soon
// (AfterPass::next_pass_soon): they then spin for it for up to idle_spin_microseconds while every task
// of the machine that wants a core has one, and sleep after that. A caller that knows a pass follows
// its serial work soon wakes the workers first (ready_threads), so that the pass does not wait for them
// to wake.
//
// The caller's result must not depend on which thread ran which index (each index writes its own
// cells, counts are summed, ranges taken as minimum and maximum).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

// The cores this process may run on (its CPU affinity), at least 1.
int32_t usable_cores();

// The threads a pass may use for a thread setting of `wanted` (see above); at least 1.
int32_t thread_count(int32_t wanted);

// How the passes share their indices among their threads.
enum class PassSharing {
    // As above: no more threads than the idle cores allow, indices dealt as the threads ask.
    idle_cores,
    // Every thread a pass is given is woken whatever else the machine runs; indices dealt as the threads
    // ask (a worker that comes late may still find none). For the tests of the dealing.
    all_threads,
    // Every thread a pass is given takes part whatever else the machine runs, with a fixed share:
    // thread w runs the indices of the grains w, w + threads, w + 2 threads, ... (the caller also runs
    // the shares of workers that could not be started), and the pass ends when every share is done.
    // For the tests that compare thread counts, which must compare them on several threads even on a
    // busy machine, and for benchmarks.
    fixed_shares,
};
PassSharing pass_sharing();
void set_pass_sharing(PassSharing sharing);

// What the caller does after a pass: the workers' wait for the next one.
enum class AfterPass {
    sleep,           // serial work, or nothing: the workers sleep at once
    next_pass_soon,  // another pass follows within a few milliseconds: the workers spin for it
};

// How long an idle worker spins for a pass that follows soon (while every task of the machine that
// wants a core has one), and how long it spins at most in one go before it looks at the machine again.
inline constexpr int32_t idle_spin_microseconds = 5000;
inline constexpr int32_t pass_spin_microseconds = 100;

// The caller starts a pass on `threads` threads within about `within_us` microseconds, after some
// serial work: the workers are woken now (as many as the pass would take) and spin until it starts, at
// most that long and only while no other program waits for a core, so that the pass does not wait for
// them to wake.
void ready_threads(int32_t threads, int32_t within_us);

// Whether the calling thread runs a share of a pass that has more than one thread (the routines it
// calls write no trace lines there: their order would depend on the threads).
bool in_parallel_pass();

// A reference to a callable `void(int64_t index, int32_t worker)`, without a copy.
class PassBody {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, PassBody>>>
    PassBody(F& f) : obj_(static_cast<void*>(&f)), call_([](void* o, int64_t k, int32_t w) { (*static_cast<F*>(o))(k, w); }) {}
    void operator()(int64_t k, int32_t w) const { call_(obj_, k, w); }

private:
    void* obj_;
    void (*call_)(void*, int64_t, int32_t);
};

// What a pass did.
struct PassRun {
    int32_t threads = 0;  // threads that ran at least one index (0 for a pass without indices)
};

// Runs body(k, worker) for every k in [0, n) on at most `threads` threads, the calling thread being
// worker 0 and the others 1 .. threads - 1 (no two threads run with the same worker number at once);
// indices are dealt `grain` at a time. Returns when every index is done. An exception thrown by a body
// stops the dealing and is thrown again here once the threads have finished their indices under way
// (the first one when several threw). A pass started inside another pass, or while another thread's
// pass runs, runs on the calling thread alone.
PassRun parallel_for(int32_t threads, int64_t n, int64_t grain, AfterPass after, PassBody body);

template <class F>
PassRun parallel_for(int32_t threads, int64_t n, int64_t grain, AfterPass after, F&& body) {
    auto& f = body;
    return parallel_for(threads, n, grain, after, PassBody(f));
}
