// The turns a batch's flight loads take, whatever thread runs them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// The flights' loads take turns in the flights' order, whatever thread runs them: a load reads and
// writes the run's load memory and the records the map window keeps, each starting from what the one
// before it left, as in a run of one flight at a time. Turn k is the k-th flight loaded (from 0).
class LoadTurns {
public:
    // Returns once the loads before turn k are done (true), or once the turns are closed (false: the
    // run is ending before the flights' loads; the load is not to be done).
    bool wait(std::size_t k) {
        std::unique_lock<std::mutex> lock(m_);
        turn_.wait(lock, [&] { return next_ == k || closed_; });
        return next_ == k;
    }
    // The load of turn k is done: the next one may start.
    void pass(std::size_t k) {
        {
            const std::lock_guard<std::mutex> lock(m_);
            next_ = k + 1;
        }
        turn_.notify_all();
    }
    // No turn is given any more: a load still waiting for its turn is not done.
    void close() {
        {
            const std::lock_guard<std::mutex> lock(m_);
            closed_ = true;
        }
        turn_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable turn_;
    std::size_t next_ = 0;
    bool closed_ = false;
};
