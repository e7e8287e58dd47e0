#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Varnel {

// Makes and writes files on a thread of its own, so that encoding a picture
// or waiting for a slow disk never holds the window's event loop. Jobs run
// one at a time in the order they were given, each written atomically; the
// outcome of each comes back on the owner's thread, through Deliver.
class BackgroundWriter {
public:
    // The file's bytes, made on the writer's thread; empty when they could
    // not be made (nothing is written then).
    using Produce = std::function<std::optional<std::string>()>;
    using Done = std::function<void(bool written)>;
    // Called on the writer's thread when an outcome is waiting: the owner
    // arranges for Deliver to run on its own thread soon.
    using Wake = std::function<void()>;

    explicit BackgroundWriter(Wake wake);
    // Writes every job given so far before it returns: a file the user asked
    // for is never lost by closing. Outcomes not yet delivered are dropped.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    void Write(std::filesystem::path path, Produce produce, Done done);
    // Runs the outcomes of the finished jobs, in order, on the calling thread.
    void Deliver();
    // Waits until every job given so far is written, then delivers.
    void Finish();
    // Jobs given and not yet written.
    std::size_t Pending() const;

private:
    struct Job {
        std::filesystem::path path;
        Produce produce;
        Done done;
    };
    struct Outcome {
        Done done;
        bool written = false;
    };

    void Run();

    Wake m_wake;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::size_t m_running = 0;
    std::vector<Outcome> m_outcomes;
    bool m_stopping = false;
    std::thread m_thread;  // started with the first job
};

}  // namespace Varnel
