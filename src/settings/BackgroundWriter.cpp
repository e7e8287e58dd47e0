#include "settings/BackgroundWriter.h"

#include <utility>

#include "settings/AtomicFile.h"

namespace Varnel {

BackgroundWriter::BackgroundWriter(Wake wake) : m_wake(std::move(wake)) {}

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void BackgroundWriter::Write(std::filesystem::path path, Produce produce, Done done) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(Job{std::move(path), std::move(produce), std::move(done)});
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
}

void BackgroundWriter::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, and everything is written
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();

        bool written = false;
        try {
            const std::optional<std::string> bytes = job.produce();
            written = bytes && WriteFileAtomically(job.path, *bytes);
        } catch (...) {
            // A job that throws (out of memory while encoding) fails alone;
            // the thread goes on with the next one.
        }

        lock.lock();
        m_outcomes.push_back(Outcome{std::move(job.done), written});
        if (m_wake && !m_stopping) {
            lock.unlock();
            m_wake();
            lock.lock();
        }
        // Only now is the job over: Finish must not return before the owner
        // has been asked to deliver its outcome.
        --m_running;
        m_changed.notify_all();
    }
}

void BackgroundWriter::Deliver() {
    std::vector<Outcome> outcomes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        outcomes.swap(m_outcomes);
    }
    // Unlocked: an outcome may give the writer its next job.
    for (Outcome& outcome : outcomes) {
        if (outcome.done) outcome.done(outcome.written);
    }
}

void BackgroundWriter::Finish() {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_jobs.empty() && m_running == 0; });
    }
    Deliver();
}

std::size_t BackgroundWriter::Pending() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_jobs.size() + m_running;
}

}  // namespace Varnel
