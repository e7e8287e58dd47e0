/*
 * Feeds byte runs to a FrameAssembler and checks the status after each Append, the frame that
 * TakeFrame yields and the bytes left behind. Frames come from the encoder together with the
 * samples that went into them, so the decoded result can be compared with its source. A table
 * covers stray bytes, bad point counts, split and joined frames; a second test follows one
 * assembler through two frames and a Clear. TakeFrame is called only after a FrameReady status is
 * expected.
 */
#include "protocol/FrameAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/FrameEncoder.h"

namespace Varnel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A frame as the board sends it, with the samples that went into it.
struct TestFrame {
    // The whole frame: a 128 byte header, then four bytes per point, so 128 points make 640 bytes.
    Bytes bytes;
    std::vector<std::int16_t> channel1;
    std::vector<std::int16_t> channel2;
};

// The point count comes from `ch1`, so both channels should have the same length: the encoder
// writes only the pairs both have.
TestFrame MakeFrame(std::vector<std::int16_t> ch1, std::vector<std::int16_t> ch2,
                    std::int32_t syncPos = 0) {
    FrameHeader h = MakeFrameHeader(static_cast<std::uint32_t>(ch1.size()));
    h.SetUvPerCnt1(11718);
    h.SetSyncPos(syncPos);
    // Reserved bytes that differ from one another, so a header copied short shows.
    for (std::size_t i = 48; i < FrameHeader::kSize; ++i) h.bytes[i] = static_cast<std::uint8_t>(i);
    // Must come before the return, which moves the samples out of both vectors.
    Bytes bytes = EncodeFrame(h, ch1, ch2);
    return TestFrame{std::move(bytes), std::move(ch1), std::move(ch2)};
}

// Samples that cover both signs and both bytes; `seed` tells frames apart.
TestFrame PatternFrame(std::size_t points, int seed, std::int32_t syncPos = 0) {
    std::vector<std::int16_t> ch1(points), ch2(points);
    for (std::size_t i = 0; i < points; ++i) {
        // The cast wraps large values to 16 bits, which is what fills the high byte. With seed 2,
        // point 1 is 74 - 2048 = -1974, and point 4095 is 300982, which wraps to -26698.
        ch1[i] = static_cast<std::int16_t>(static_cast<int>(i) * 37 * seed - 2048);
        ch2[i] = static_cast<std::int16_t>(1500 - static_cast<int>(i) * 11 - seed);
    }
    return MakeFrame(std::move(ch1), std::move(ch2), syncPos);
}

// The default value occurs nowhere in the magic, whose bytes are 0x78 and 0x48, so a run of it
// can't pass for the start of a frame.
Bytes Junk(std::size_t n, std::uint8_t value = 0x55) {
    return Bytes(n, value);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The last piece holds what is left: 10 bytes in pieces of 4 give 4, 4 and 2. Empty input gives no
// pieces, and `piece` must not be 0 or the loop would never advance.
std::vector<Bytes> Split(const Bytes& bytes, std::size_t piece) {
    std::vector<Bytes> pieces;
    for (std::size_t i = 0; i < bytes.size(); i += piece) {
        const std::size_t end = std::min(bytes.size(), i + piece);
        pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                            bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return pieces;
}

// One letter per status lets a whole run of Appends be compared as a string, such as "BBR".
char Letter(FrameAssembler::Status s) {
    switch (s) {
        case FrameAssembler::Status::NeedHeader:
            return 'H';
        case FrameAssembler::Status::NeedBody:
            return 'B';
        case FrameAssembler::Status::FrameReady:
            return 'R';
    }
    return '?';
}

// Header with the magic and a point count the board never sends.
Bytes HeaderWithPoints(std::uint32_t points) {
    // With no samples the encoder writes the header alone, whatever count it states; the cases add
    // their own bytes after it.
    return EncodeFrame(MakeFrameHeader(points), {}, {});
}

TEST(FrameAssembler, DecodesByteSequences) {
    const TestFrame small = PatternFrame(128, 1);
    const TestFrame big = PatternFrame(4096, 2);
    const TestFrame second = PatternFrame(200, 3);
    // Sample data that holds the magic and a valid point count right after
    // the header: it must be read as samples, not as the start of a frame.
    std::vector<std::int16_t> ch1(128, 7), ch2(128, -7);
    // The first pair is sent as 78 48 78 48, the magic; the second, 4096 and 0, as 00 10 00 00,
    // which reads as 4096 points.
    ch1[0] = ch2[0] = 0x4878;
    ch1[1] = 4096;
    ch2[1] = 0;
    const TestFrame magicInSamples = MakeFrame(ch1, ch2);
    // 3 + 16512 bytes make 130 pieces. The first holds just 125 header bytes, so it still needs
    // the header; the second completes it, and the last, 3 bytes long, completes the frame. That
    // is one H, 128 times B and one R.
    const std::vector<Bytes> split = Split(Concat({Junk(3), big.bytes}), 128);
    // Enough garbage that the dropped bytes are reclaimed while part of a frame is buffered.
    const std::vector<Bytes> garbageThenFrame = Split(Concat({Junk(5000), big.bytes}), 8000);

    struct Case {
        std::string name;
        std::vector<Bytes> appends;
        std::string statuses;      // after each Append: H NeedHeader, B NeedBody, R FrameReady
        // Points at the frames declared above, which outlive the table. Null means no frame is
        // taken, and `leftAfterTake` is then not looked at.
        const TestFrame* decoded;  // what TakeFrame yields, when the last status is R
        std::size_t leftAfterTake;
    };
    // What follows a complete frame stays buffered untouched, even stray bytes: 5 of them and 9
    // bytes of the next frame leave 14. In the long garbage case the pieces are 8000, 8000 and
    // 5512 bytes, and the first already holds 3000 bytes of the frame.
    const std::vector<Case> cases = {
        {"ten stray bytes then a frame", {Concat({Junk(10), small.bytes})}, "R", &small, 0},
        {"exactly 128 points", {small.bytes}, "R", &small, 0},
        {"127 points is skipped",
         {Concat({HeaderWithPoints(127), Junk(127 * 4)})},
         "H",
         nullptr,
         0},
        {"32769 points is skipped",
         {Concat({HeaderWithPoints(32769), Junk(4000)})},
         "H",
         nullptr,
         0},
        {"bad point count, then a good frame",
         {Concat({HeaderWithPoints(127), Junk(600), big.bytes})},
         "R",
         &big,
         0},
        {"fewer than 128 bytes", {Junk(127)}, "H", nullptr, 0},
        {"header only", {Bytes(big.bytes.begin(), big.bytes.begin() + 128)}, "B", nullptr, 0},
        {"split across appends", split, "H" + std::string(split.size() - 2, 'B') + "R", &big, 0},
        {"two frames back to back",
         {Concat({small.bytes, second.bytes})},
         "R",
         &small,
         second.bytes.size()},
        {"a frame, stray bytes, the start of another",
         {Concat({small.bytes, Junk(5), Bytes(second.bytes.begin(), second.bytes.begin() + 9)})},
         "R",
         &small,
         14},
        {"magic inside sample data",
         {Concat({magicInSamples.bytes, small.bytes})},
         "R",
         &magicInSamples,
         small.bytes.size()},
        {"long garbage run, then a frame in pieces", garbageThenFrame, "BBR", &big, 0},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh assembler for each case, so no bytes carry over from the one before.
        FrameAssembler assembler;
        std::string statuses;
        for (const Bytes& piece : c.appends) {
            statuses += Letter(assembler.Append(piece.data(), piece.size()));
        }
        EXPECT_EQ(statuses, c.statuses);
        if (c.decoded == nullptr) continue;
        DecodedFrame out;
        assembler.TakeFrame(out);
        EXPECT_EQ(out.channel1, c.decoded->channel1);
        EXPECT_EQ(out.channel2, c.decoded->channel2);
        // Compares the whole header, including the reserved bytes MakeFrame numbered.
        EXPECT_TRUE(
            std::equal(out.header.bytes.begin(), out.header.bytes.end(), c.decoded->bytes.begin()));
        EXPECT_EQ(assembler.Size(), c.leftAfterTake);
    }
}

TEST(FrameAssembler, KeepsTheBytesAfterATakenFrameUntilCleared) {
    // 0xFFFFFF38 is -200 as a signed 32-bit value, which is what SyncPos must give back.
    const TestFrame first = PatternFrame(4096, 5, 0xFFFFFF38u);
    const TestFrame second = PatternFrame(128, 6);
    const Bytes both = Concat({first.bytes, second.bytes});
    FrameAssembler assembler;
    ASSERT_EQ(assembler.Append(both.data(), both.size()), FrameAssembler::Status::FrameReady);

    DecodedFrame out;
    assembler.TakeFrame(out);
    EXPECT_EQ(out.header.SyncPos(), -200);
    EXPECT_EQ(out.channel1, first.channel1);
    // An Append of nothing looks at the bytes already buffered; this is how a second frame that
    // came in the same read is found.
    ASSERT_EQ(assembler.Append(nullptr, 0), FrameAssembler::Status::FrameReady);
    // `out` still holds 4096 points from the first frame, so the comparison below also shows that
    // it shrinks to 128.
    assembler.TakeFrame(out);
    EXPECT_EQ(out.header.Points(), 128u);
    EXPECT_EQ(out.channel2, second.channel2);
    EXPECT_TRUE(assembler.Empty());

    // 200 bytes are a full header and 72 bytes of samples. Were they kept, the 640 bytes of the
    // second frame would be read as samples of the first, and no frame would be ready.
    assembler.Append(first.bytes.data(), 200);
    assembler.Clear();
    EXPECT_TRUE(assembler.Empty());
    EXPECT_EQ(assembler.Append(second.bytes.data(), second.bytes.size()),
              FrameAssembler::Status::FrameReady);
}

}  // namespace
}  // namespace Varnel
