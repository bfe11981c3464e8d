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
// caller alone, as with a setting of 1, and takes no core from it. A task of another program that runs
// at a lower priority than the caller (a higher nice value, or the idle scheduling class: a background
// job started with `nice`) in the caller's scheduling group leaves its core idle in this count: the
// scheduler gives the pass's threads nearly all of that core. A group is a cgroup of the CPU controller
// and, where the kernel puts each session in a group of its own (autogroup, Debian's default), a
// session: between groups the cores are shared by group, whatever the nice values inside them, so a
// job niced in another session keeps its session's share and its cores count as busy. Its indices are
// dealt to the threads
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

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// The cores this process may run on (its CPU affinity), at least 1.
int32_t usable_cores();

// Under a limit on the address space the process may map (RLIMIT_AS, `ulimit -v`), each thread's fixed
// cost kept small, so that a run on many threads needs little more of the limit than a run on one. Each
// thread that allocates would take an allocator arena of its own, which reserves 64 MB of address space
// however little it holds, and a stack of 8 MB (the stack limit's): 15 threads reserved some 1.1 GB
// where one thread's batch of 20 flights mapped 37 MB. Under a limit the arenas are at most one for each
// 512 MB of it (at least one: the threads then share the arena of the main thread), and the stacks of
// the threads started from then on a 64th of the limit, between 1 MB and 8 MB (the program's threads
// need less than 256 kB). Without a limit nothing changes.
struct AddressLimitFit {
    int64_t limit_bytes = -1;  // the limit (-1: none)
    int32_t arenas = 0;        // the allocator's arenas at most (0: left to the library)
    int64_t stack_bytes = 0;   // the stack of a thread (0: left to the library)
};
// The fit for a limit of `limit_bytes` (-1: none).
AddressLimitFit address_limit_fit(int64_t limit_bytes);
// The fit for this process's limit, put in force (on glibc; elsewhere only computed).
AddressLimitFit fit_threads_to_address_limit();

// The threads a pass may use for a thread setting of `wanted` (see above); at least 1.
int32_t thread_count(int32_t wanted);

// The tasks of other processes ready to run at a lower priority than the calling thread in its
// scheduling group (see above), whose cores a pass takes as idle: the process id of each (once for
// each such task). A process whose main thread runs at the caller's priority or above counts as such
// whole. Reading /proc costs some 15 microseconds a process: the team counts them at most once a
// second, and only when the tasks ready to run leave a pass fewer cores than it was given.
std::vector<int32_t> low_priority_tasks();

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
// them to wake. The next pass ends that spin: after it the workers wait as it says (AfterPass).
void ready_threads(int32_t threads, int32_t within_us);

// How a worker of the team has waited for passes since it started: the waits that ended (on a new
// pass, or on a call to get ready) and the rounds of spin they took, a wait's figures added when it
// ends. A round spins for up to pass_spin_microseconds of the clock and begins only while the wait's
// spin time lasts, so a wait whose spin may last S microseconds takes at most S / pass_spin_microseconds
// rounds, however long the worker is kept off a core; a wait that sleeps at once takes none.
struct WorkerWaits {
    int64_t waits = 0;
    int64_t spin_rounds = 0;
};

// One for each worker started so far, worker 1 first.
std::vector<WorkerWaits> team_waits();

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

// The cores other programs keep busy, as a pass sharing them (PassSharing::idle_cores) takes them:
// counted on the machine when the pass starts, or a count its caller gives (the tests of what a pass
// does beside a busy machine or an idle one, whatever the machine runs).
struct CoresBusy {
    int32_t count = -1;  // -1: counted on the machine
};

// Why a pass ran on fewer threads than it was given.
enum class PassLimit {
    none,             // every thread given ran indices
    few_parts,        // it had fewer grains of indices than threads
    other_pass,       // it was started inside a pass, or while another thread's pass ran: on its caller alone
    cores_busy,       // other programs kept cores busy (PassRun::busy of them)
    threads_refused,  // the system refused new threads
    parts_taken,      // the threads that came last found every grain taken
};

// What a pass did.
struct PassRun {
    int32_t threads = 0;  // threads that ran at least one index (0 for a pass without indices)
    int32_t asked = 0;    // threads it was given (0 for a pass without indices)
    PassLimit limit = PassLimit::none;  // why threads < asked: the last limit that lowered the count
    int32_t busy = 0;     // PassLimit::cores_busy: the cores other programs kept busy
    int64_t indices = 0;  // its indices
};

// Runs body(k, worker) for every k in [0, n) on at most `threads` threads, the calling thread being
// worker 0 and the others 1 .. threads - 1 (no two threads run with the same worker number at once);
// indices are dealt `grain` at a time. Returns when every index is done. An exception thrown by a body
// stops the dealing and is thrown again here once the threads have finished their indices under way
// (the first one when several threw). A pass started inside another pass, or while another thread's
// pass runs, runs on the calling thread alone.
PassRun parallel_for(int32_t threads, int64_t n, int64_t grain, AfterPass after, PassBody body, CoresBusy busy = {});

template <class F>
PassRun parallel_for(int32_t threads, int64_t n, int64_t grain, AfterPass after, F&& body, CoresBusy busy = {}) {
    auto& f = body;
    return parallel_for(threads, n, grain, after, PassBody(f), busy);
}

// The threads a pass whose work counts `work` units in all repays, of the `threads` given: one for each
// whole `min_work` units of it, at least one. A pass of little work thus wakes no more workers than it
// repays (a thread woken for less work costs the pass more than its share); its indices are dealt as
// for any pass.
int32_t threads_for_work(int32_t threads, int64_t work, int64_t min_work);

// The families of passes, each told once in a run's log (and again when its figure changes).
enum class PassFamily {
    reach_grid,   // the reach grid's candidate, direct-glide, open-cell listing, refinement and height passes
    grid_load,    // the rows and tiles of a terrain grid load
    check_steps,  // the check's steps
};
inline constexpr int kPassFamilies = 3;

// The passes of one piece of work (a flight's load and check, a reach computation), one figure per
// family: the pass that ran on the most threads (of those, the one with the most indices).
struct PassThreads {
    std::array<PassRun, kPassFamilies> family{};
    void add(PassFamily f, const PassRun& run);
    void add(const PassThreads& other);
    const PassRun& of(PassFamily f) const { return family[std::size_t(f)]; }
};

// The log line of a family's figure for the thread setting `setting` (English, or French), e.g.
// "Reach grid passes: 8 threads asked, 1 used: every core busy".
std::string pass_threads_line(PassFamily f, const PassRun& run, int32_t setting, bool french);

// What a run has told in its log of the threads its pass families used; its owner is the run (a batch
// run, the map window's run), which writes the lines.
class PassThreadsTold {
public:
    // The lines for the work just done (`used`) with the thread setting `setting`: one for each family
    // that ran a pass and whose line differs from the last told for it.
    std::vector<std::string> news(const PassThreads& used, int32_t setting, bool french);

private:
    std::array<std::string, kPassFamilies> told_;
};

// Works handed over one after the other by their owner and run several at once, each on a helper
// thread of the line or on the owner itself (a batch's flights): the owner adds works in its order and
// asks for their ends in that order (finish), running a work itself when no helper has taken it yet,
// so that a line of one thread, or on a machine whose cores are all busy, runs each work on its owner
// in turn (and while it waits for a work that runs elsewhere, it runs the parts no helper has taken). A helper takes a work only while the rule of the passes allows one more thread (no more than
// the owner and one for each core other programs leave idle, the helpers at work being no other
// program's; with a sharing other than PassSharing::idle_cores, every thread). A helper is started as
// soon as parts wait that the helpers not at work (waiting, or still starting) do not cover: when a work
// is added, and when a part ahead or in turn ends or a kept turn is passed (which may open the next part
// in turn and the work's rest), the thread that ran it taking one of them itself; while the rule allows
// a thread for each helper not at work and the new one. Parts that cannot run yet (behind a turn) start
// none. At most threads - 1 helpers are started; they end with the line.
//
// A work may have a part that runs in turn (a flight's load, which starts from what the load before it
// left): the works' parts in turn run one at a time, in the works' order, each once the one before it
// has passed the turn, and the rest of the work runs after its part in turn, several at once. A part
// ahead of the turn (a flight's file read) runs before the part in turn, on any thread, several at
// once. No thread waits for a turn: a thread takes the next part in turn when the turn is free (or, not
// yet run, the part ahead of it), before any other part, so that the parts in turn follow one another
// without a gap while the other parts fill the other threads, in the works' order; a thread that has
// run a part in turn takes the next one first.
//
// The line keeps a work's record only while the work is under way: once its end has been asked for and
// its turn passed, the record of the oldest works is let go, so that a line of any length holds no
// more than the works under way (a work's number stays its number; asking again for the end of a work
// let go returns at once).
class WorkLine {
public:
    explicit WorkLine(int32_t threads);
    ~WorkLine();  // waits for the works under way
    WorkLine(const WorkLine&) = delete;
    WorkLine& operator=(const WorkLine&) = delete;
    // Adds a work; its number in the line (0, 1, ...).
    std::size_t add(std::function<void()> work);
    // Adds a work whose part `in_turn` runs in turn, then `then`. `in_turn` gives whether it passes the
    // turn: false keeps it, until the owner passes it (pass_turn), the parts in turn of the works after
    // it waiting until then. A part in turn that throws passes the turn; `then` does not run, and the
    // exception comes out where the work's end is asked for.
    std::size_t add(std::function<bool()> in_turn, std::function<void()> then);
    // The same, with a part `ahead` that runs before `in_turn`, not in turn. A part ahead that throws
    // passes the turn; neither of the other parts runs, and the exception comes out at the work's end.
    std::size_t add(std::function<void()> ahead, std::function<bool()> in_turn, std::function<void()> then);
    // Passes the turn that work `k`'s part in turn kept.
    void pass_turn(std::size_t k);
    // Returns once work `k` is done; an exception it threw is thrown here. While it waits, the owner
    // runs the parts no helper has taken: the work's own, and while it runs elsewhere those of the other
    // works (the next part in turn first). A turn kept must be passed before the end of a work after it
    // is asked for.
    void finish(std::size_t k);
    // The helpers started so far.
    int32_t helpers() const;
    // The most works that ran at once so far (the owner's among them).
    int32_t most_at_once() const;
    // The works whose records the line holds now: those added and not yet let go.
    std::size_t works_held() const;

private:
    enum class State {
        ahead,            // its part ahead of the turn is still to run
        ahead_running,    // its part ahead of the turn runs
        in_turn,          // its part in turn is still to run
        in_turn_running,  // its part in turn runs
        waiting,          // the rest is still to run
        running,
        done,
    };
    struct Work {
        std::function<void()> ahead;
        std::function<bool()> in_turn;
        std::function<void()> run;
        State state = State::waiting;
        bool turn_passed = true;
        bool ended = false;  // its end has been asked for (finish), its error thrown there
        std::exception_ptr error;
    };
    void help();
    int32_t threads_free(int32_t own);  // the threads the rule allows now, `own` threads of the line at work besides the caller
    // With the lock held: the work whose part a thread takes next (the next part in turn when the turn
    // is free, else the first part ahead or rest waiting), null when none.
    Work* next_part();
    // The work whose turn has come, when its part in turn (or the part ahead of it) may run now; null
    // when none.
    Work* turn_free();
    // With the lock held: the parts a thread may take now (the part in turn whose turn is free, the
    // parts ahead of the turn and the rests waiting).
    int32_t parts_open();
    std::size_t add_work(Work w);
    // With the lock held: wakes a waiting helper, and starts one, for the parts open (see above);
    // `at_work` the threads of the line at work (the caller among them), `caller_takes` the open parts
    // the caller takes itself next.
    void more_helpers(int32_t at_work, int32_t caller_takes);
    void run_part(Work& w, std::unique_lock<std::mutex>& lock);  // with the lock held, given back held
    void turn_passed(Work& w);  // with the lock held
    void let_go_ended();        // with the lock held: lets the records of the ended oldest works go
    Work* work_at(std::size_t k);  // with the lock held: work number k, null when it was let go

    int32_t threads_;
    mutable std::mutex m_;
    std::condition_variable work_added_, work_done_;
    std::deque<Work> works_;      // the works from number let_go_ on
    std::size_t let_go_ = 0;      // the works before it are ended and their records let go
    std::size_t first_waiting_ = 0;  // no work before it is waiting
    std::size_t turn_ = 0;           // the first work whose turn is not passed
    int32_t running_ = 0;  // helpers running a part
    bool owner_runs_ = false;  // the owner runs a part
    int32_t most_ = 0;
    bool closing_ = false;
    std::vector<std::thread> helpers_;
    std::atomic<int32_t> helpers_started_{0};  // helpers_.size(), read without the lock
    // The last count of other programs' tasks at a lower priority, and when it was taken (microseconds).
    int64_t low_at_us_ = -1000000000;
    int32_t low_count_ = 0;
};
