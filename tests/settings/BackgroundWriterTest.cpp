/*
 * Checks a writer that makes and saves files in the background. Write queues a job: its Produce
 * gives the bytes or nullopt, the bytes go to the path, and the outcome waits for Deliver or
 * Finish to hand the job's callback true or false. Gates built from a promise hold a job open, so
 * the tests can order the two sides without sleeping.
 */
#include "settings/BackgroundWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "settings/AtomicFile.h"
#include "settings/AtomicFileFixture.h"

namespace Varnel {
namespace {

// A fresh folder per test, as the atomic writes underneath use.
class BackgroundWriterTest : public AtomicFileTest {
protected:
    // The text is captured by value, since the job may run after the caller's string is gone.
    static BackgroundWriter::Produce Bytes(std::string text) {
        return [text] { return std::optional<std::string>(text); };
    }
};

TEST_F(BackgroundWriterTest, WriteReturnsWhileTheFileIsStillBeingMade) {
    // Atomic, since the wake callback may run off the test's own thread.
    std::atomic<int> wakes{0};
    BackgroundWriter writer([&] { ++wakes; });
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    std::vector<bool> outcomes;
    const auto path = m_dir / "picture.png";

    // The first job cannot finish until the test lets it: Write must return
    // before then, or this test would never get past it.
    writer.Write(
        path,
        [open] {
            open.wait();
            return std::optional<std::string>("png");
        },
        [&](bool ok) { outcomes.push_back(ok); });
    EXPECT_EQ(writer.Pending(), 1u);
    EXPECT_FALSE(std::filesystem::exists(path));
    writer.Deliver();  // nothing finished: nothing to deliver
    EXPECT_TRUE(outcomes.empty());

    // Opened before Finish, which waits for the job; the other way round would hang.
    gate.set_value();
    writer.Finish();
    EXPECT_EQ(outcomes, std::vector<bool>{true});
    EXPECT_EQ(ReadWholeFile(path), std::optional<std::string>("png"));
    EXPECT_EQ(writer.Pending(), 0u);
    EXPECT_EQ(wakes.load(), 1);
}

TEST_F(BackgroundWriterTest, JobsFinishInOrderAndFailuresComeBackAsFailures) {
    BackgroundWriter writer(nullptr);
    std::vector<std::string> outcomes;
    // Tags each outcome with its job's name, so one vector shows both the order and the results.
    auto note = [&](std::string name) {
        return [&outcomes, name](bool ok) { outcomes.push_back(name + (ok ? " ok" : " failed")); };
    };
    std::filesystem::create_directory(m_dir / "folder.csv");
    writer.Write(m_dir / "a.csv", Bytes("first"), note("a"));
    // Same path twice: the later job must win, so a.csv ends up as "second".
    writer.Write(m_dir / "a.csv", Bytes("second"), note("again"));
    writer.Write(m_dir / "folder.csv", Bytes("x"), note("folder"));  // cannot replace a folder
    writer.Write(
        m_dir / "none.png", [] { return std::optional<std::string>(); }, note("none"));
    // An exception in Produce counts as a failed job, and b after it still gets written.
    writer.Write(
        m_dir / "thrown.png", []() -> std::optional<std::string> { throw std::bad_alloc(); },
        note("thrown"));
    writer.Write(m_dir / "b.csv", Bytes("last"), note("b"));
    writer.Finish();

    EXPECT_EQ(outcomes, (std::vector<std::string>{"a ok", "again ok", "folder failed",
                                                  "none failed", "thrown failed", "b ok"}));
    EXPECT_EQ(ReadWholeFile(m_dir / "a.csv"), std::optional<std::string>("second"));
    EXPECT_EQ(ReadWholeFile(m_dir / "b.csv"), std::optional<std::string>("last"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "none.png"));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "thrown.png"));
}

TEST_F(BackgroundWriterTest, ClosingWritesWhatWasAskedFor) {
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    {
        BackgroundWriter writer(nullptr);
        writer.Write(
            m_dir / "slow.sr",
            [open] {
                open.wait();
                return std::optional<std::string>("1");
            },
            nullptr);
        writer.Write(m_dir / "queued.sr", Bytes("2"), nullptr);
        // The gate must open inside the block: the writer's destructor waits for slow.sr, which
        // itself waits for the gate.
        gate.set_value();
    }
    EXPECT_EQ(ReadWholeFile(m_dir / "slow.sr"), std::optional<std::string>("1"));
    EXPECT_EQ(ReadWholeFile(m_dir / "queued.sr"), std::optional<std::string>("2"));
}

TEST_F(BackgroundWriterTest, AnOutcomeMayGiveTheNextJob) {
    BackgroundWriter writer(nullptr);
    bool second = false;
    writer.Write(m_dir / "one", Bytes("1"), [&](bool) {
        writer.Write(m_dir / "two", Bytes("2"), [&](bool ok) { second = ok; });
    });
    // The first call delivers the outcome of "one", which queues "two"; the second sees that job
    // through as well.
    writer.Finish();
    writer.Finish();
    EXPECT_TRUE(second);
}

}  // namespace
}  // namespace Varnel
