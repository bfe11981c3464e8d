// The threads of the parallel passes (the reach grid's passes, the grid load's rows, the check's
// steps): how many a pass may use, and the team that runs them.
//
// How many: the thread setting, never more than the cores the process may run on (its CPU affinity,
// read at each call), nor than 32, nor than the OpenMP runtime allows when its team runs the passes.
//
// The team: the program's own workers, or the OpenMP runtime's threads when the user set an `OMP_` or
// `GOMP_` variable before the start (OMP_WAIT_POLICY, OMP_NUM_THREADS, ...), so that such a setting
// still rules how threads wait and how many there are. The own team's workers (threads named
// "rg-pass-N") are started when a pass first needs them and stay for the life of the process.
//
// A pass of the own team takes no more threads than the caller and one for each core that other
// programs leave idle when it starts: beside a program that keeps every core busy (a flight simulator)
// a pass runs on the caller alone, as with a setting of 1, and takes no core from it. A worker that
// has finished its share spins for about pass_spin_microseconds for the next pass, then sleeps until
// one comes, or for up to idle_spin_microseconds while no other task waits for a core: passes that
// follow each other find their workers running, and beside other programs an idle worker gives its
// core back at once. A caller that knows a pass follows its serial work soon wakes the workers first
// (ready_threads), so that the pass does not wait for them to wake.

// A pass deals its indices to the threads a few at a time, in increasing order, as each thread asks for
// more: the caller's result must not depend on which thread ran which index (each index writes its
// own cells, counts are summed, ranges taken as minimum and maximum).
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

// The cores this process may run on (its CPU affinity), at least 1.
int32_t usable_cores();

// The threads a pass may use for a thread setting of `wanted` (see above); at least 1.
int32_t thread_count(int32_t wanted);

enum class ThreadTeam { own, openmp };
// The team in use: openmp when an `OMP_` or `GOMP_` variable was set at the start of the process.
ThreadTeam thread_team();
// Puts another team in use (tests and benchmarks that compare the two).
void set_thread_team(ThreadTeam team);

// Whether passes of the own team keep to the idle cores (on; tests of the team's workings and
// benchmarks may turn it off).
void keep_to_idle_cores(bool on);

// How long an idle worker of the own team spins for the next pass before it sleeps: pass_spin
// microseconds in any case, and on up to idle_spin microseconds while every task of the machine that
// wants a core has one (the serial stretch between two passes of a reach computation is shorter).
inline constexpr int32_t pass_spin_microseconds = 100;
inline constexpr int32_t idle_spin_microseconds = 5000;

// The caller starts a pass on `threads` threads within about `within_us` microseconds, after some
// serial work: the workers of the own team are woken now (as many as the pass would take) and spin
// until it starts, at most that long and only while no other program waits for a core, so that the
// pass does not wait for them to wake. Nothing on the OpenMP team.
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

// Runs body(k, worker) for every k in [0, n) on at most `threads` threads, the calling thread being
// worker 0 and the others 1 .. threads - 1; indices are dealt `grain` at a time. Returns when every
// index is done. An exception thrown by a body stops the dealing and is thrown again here once the
// threads have finished their indices under way (the first one when several threw). A pass started
// inside another pass, or while another thread's pass runs, runs on the calling thread alone.
void parallel_for(int32_t threads, int64_t n, int64_t grain, PassBody body);

template <class F>
void parallel_for(int32_t threads, int64_t n, int64_t grain, F&& body) {
    auto& f = body;
    parallel_for(threads, n, grain, PassBody(f));
}
