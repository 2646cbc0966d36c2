// ResponseBuffer on its own: the store an owner fills, the blocks cut from
// it, and its trigger.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelvaro/Kelvaro.h"
#include "support/EngineBlocks.h"

namespace {

using namespace testsupport;

// ---------------------------------------------------------------- ResponseBuffer

TEST(ResponseBufferStore, KeepsTheLatestCapacityValuesOldestFirst) {
    ResponseBuffer buffer(5);
    EXPECT_EQ(buffer.size(), 0);
    for (int v = 1; v <= 3; ++v) buffer.AddValue(static_cast<float>(v));
    EXPECT_EQ(Held(buffer), (std::vector<float>{1, 2, 3}));
    for (int v = 4; v <= 12; ++v) buffer.AddValue(static_cast<float>(v));
    EXPECT_EQ(Held(buffer), (std::vector<float>{8, 9, 10, 11, 12}));
    // Read back as double, exactly the float that went in.
    buffer.AddValue(0.1f);
    EXPECT_EQ(buffer[4], static_cast<double>(0.1f));
    // Indices outside the held values read nothing outside the store.
    EXPECT_EQ(buffer[-1], 0.0);
    EXPECT_EQ(buffer[5], 0.0);
}

TEST(ResponseBufferStore, BulkAppendEqualsAppendingOneByOne) {
    // Every fill level and ring position before the append, and appends
    // shorter than, equal to and longer than the capacity.
    for (int before = 0; before <= 12; ++before) {
        for (int count : {0, 1, 3, 5, 7, 11}) {
            ResponseBuffer bulk(5), single(5);
            for (int v = 0; v < before; ++v) {
                bulk.AddValue(static_cast<float>(v));
                single.AddValue(static_cast<float>(v));
            }
            std::vector<float> values;
            for (int v = 0; v < count; ++v) values.push_back(100.0f + static_cast<float>(v));
            bulk.AddValues(values.data(), count);
            for (float v : values) single.AddValue(v);
            EXPECT_EQ(Held(bulk), Held(single)) << before << " then " << count;
            std::vector<float> copied(static_cast<std::size_t>(bulk.size()));
            bulk.CopyValues(copied.data());
            EXPECT_EQ(copied, Held(single));
        }
    }
}

// The contract's bulk read gives what operator[] gives, for every fill level
// and ring position and for ranges at either end, in the middle and empty;
// through the contract too, and on a block the engine cut.
TEST(ResponseBufferStore, BulkReadOfARangeEqualsReadingValueByValue) {
    for (int before = 0; before <= 12; ++before) {
        ResponseBuffer buffer(5);
        for (int v = 0; v < before; ++v) buffer.AddValue(0.1f * static_cast<float>(v + 1));
        const int size = buffer.size();
        for (int first = 0; first <= size; ++first) {
            for (int count = 0; first + count <= size; ++count) {
                std::vector<double> bulk(static_cast<std::size_t>(count) + 1, -7.0);
                static_cast<IDataResponse&>(buffer).CopyRange(first, count, bulk.data());
                for (int k = 0; k < count; ++k)
                    ASSERT_EQ(bulk[static_cast<std::size_t>(k)], buffer[first + k])
                        << before << " held, [" << first << ", +" << count << "), value " << k;
                EXPECT_EQ(bulk.back(), -7.0) << "written past the range";
            }
        }
    }
    ResponseBuffer source(8);
    for (int v = 0; v < 11; ++v) source.AddValue(static_cast<float>(v) + 0.25f);
    IDataResponse* block = source.GetBufferWithLoopSize(6);
    std::vector<double> bulk(4);
    block->CopyRange(1, 4, bulk.data());
    EXPECT_EQ(bulk, (std::vector<double>{6.25, 7.25, 8.25, 9.25}));
    block->Destroy();
}

TEST(ResponseBufferStore, AppendingAFullBlockToAFullBufferHoldsExactlyTheNewBlock) {
    // The noise generator's refill: 64000 values onto a full 64000 buffer.
    ResponseBuffer buffer(64000);
    for (int i = 0; i < 64000; ++i) buffer.AddValue(-1.0f);
    for (int i = 0; i < 64000; ++i) buffer.AddValue(static_cast<float>(i));
    ASSERT_EQ(buffer.size(), 64000);
    for (int i = 0; i < 64000; i += 997) ASSERT_EQ(buffer[i], i);
    EXPECT_EQ(buffer[63999], 63999);
    // Its latest-values block sees the same.
    const std::vector<float> block = Cut(buffer.GetBufferWithLoopSize(3));
    EXPECT_EQ(block, (std::vector<float>{63997, 63998, 63999}));
}

TEST(ResponseBufferStore, DestroyOnTheOwnersBufferEmptiesItAndItStaysUsable) {
    ResponseBuffer buffer(4);
    for (int round = 0; round < 3; ++round) {
        for (int v = 0; v < 6; ++v) buffer.AddValue(static_cast<float>(round * 10 + v));
        EXPECT_EQ(buffer.size(), 4);
        buffer.Destroy();
        EXPECT_EQ(buffer.size(), 0);
    }
    buffer.AddValue(7.0f);
    EXPECT_EQ(Held(buffer), (std::vector<float>{7}));
    EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(10)), (std::vector<float>{7}));
}

// Clear() is the owner's: it empties the store and keeps everything else
// (capacity, slope), so the refilled buffer cuts blocks as before.
TEST(ResponseBufferStore, ClearEmptiesTheStoreAndKeepsCapacityAndSlope) {
    ResponseBuffer buffer(4);
    buffer.SetSlope(false);
    for (int v = 0; v < 6; ++v) buffer.AddValue(static_cast<float>(v));
    buffer.Clear();
    EXPECT_EQ(buffer.size(), 0);
    EXPECT_FALSE(buffer.GetSlope());
    for (int v = 0; v < 6; ++v) buffer.AddValue(static_cast<float>(10 + v));
    EXPECT_EQ(Held(buffer), (std::vector<float>{12, 13, 14, 15}));
}

TEST(ResponseBufferStore, ZeroOrNegativeCapacityHoldsNothing) {
    for (int capacity : {0, -3}) {
        ResponseBuffer buffer(capacity);
        buffer.AddValue(1.0f);
        EXPECT_EQ(buffer.size(), 0);
        EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(5)).size(), 0u);
        EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(5, 0.0f)).size(), 0u);
    }
}

TEST(ResponseBufferBlocks, LatestValuesForEveryLoopSize) {
    // A ring that has wrapped: the block must still come out in time order.
    ResponseBuffer buffer(8);
    for (int v = 0; v < 13; ++v) buffer.AddValue(static_cast<float>(v));  // holds 5..12
    struct Case {
        int loopSize;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {-5, {}},
        {0, {}},
        {1, {12}},
        {3, {10, 11, 12}},
        {8, {5, 6, 7, 8, 9, 10, 11, 12}},
        {100, {5, 6, 7, 8, 9, 10, 11, 12}},  // more than held: all held
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loopSize);
        EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(c.loopSize)), c.expected);
        EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(c.loopSize, 1e9f)).size(), c.expected.size());
    }
    ResponseBuffer empty(8);
    EXPECT_EQ(Cut(empty.GetBufferWithLoopSize(4)).size(), 0u);
    EXPECT_EQ(Cut(empty.GetBufferWithLoopSize(4, 0.0f)).size(), 0u);
}

TEST(ResponseBufferBlocks, BlocksAreIndependentCopiesReleasedByDestroy) {
    ResponseBuffer buffer(16);
    for (int v = 0; v < 16; ++v) buffer.AddValue(static_cast<float>(v));
    IDataResponse* block = buffer.GetBufferWithLoopSize(4);
    IDataResponse* triggered = buffer.GetBufferWithLoopSize(4, 3.5f);
    buffer.Destroy();  // the owner refills while blocks are still out
    for (int v = 0; v < 16; ++v) buffer.AddValue(-1.0f);
    EXPECT_EQ(Values(block), (std::vector<float>{12, 13, 14, 15}));
    EXPECT_EQ(triggered->size(), 4);
    // Destroy() frees an engine block (a leak or double free shows under ASan).
    block->Destroy();
    triggered->Destroy();
    EXPECT_EQ(buffer.size(), 16);
}

TEST(ResponseBufferBlocks, SlopeDefaultsToRisingAndIsPerBuffer) {
    ResponseBuffer a(8), b(8);
    EXPECT_TRUE(a.GetSlope());
    a.SetSlope(false);
    EXPECT_FALSE(a.GetSlope());
    EXPECT_TRUE(b.GetSlope());
    a.SetSlope(true);
    EXPECT_TRUE(a.GetSlope());
}

// The generator's sine: cut on both slopes, at several levels and lengths,
// from the crossing time between two samples.
TEST(ResponseBufferTrigger, AlignsTheGeneratorSineOnTheLatestCrossingOfEitherSlope) {
    ResponseBuffer buffer(64000);
    for (float frequency : {50.0f, 1000.0f, 1234.5f, 7000.0f, 20000.0f}) {
        FillSine(buffer, 0.5f, frequency);
        const std::vector<float> held = Held(buffer);
        const int period = static_cast<int>(std::ceil(96000.0f / frequency));
        for (bool positive : {true, false}) {
            for (float level : {0.0f, 0.001f, 0.3f, -0.45f}) {
                for (int loopSize : {96, 480, 24000}) {
                    SCOPED_TRACE(testing::Message() << frequency << " Hz, positive " << positive << ", level " << level
                                                    << ", loop " << loopSize);
                    buffer.SetSlope(positive);
                    const LeadBlock block = CutWithLead(buffer.GetBufferWithLoopSize(loopSize, level));
                    ASSERT_EQ(block.values.size(), static_cast<size_t>(loopSize));
                    const int at = Locate(held, block.values);
                    ASSERT_GE(at, 0);
                    EXPECT_TRUE(StartsAfterCrossing(held, at, block.lead, level, positive)) << at;
                    // The latest such crossing: within a cycle of the newest block.
                    EXPECT_GT(at, static_cast<int>(held.size()) - loopSize - period - 3);
                }
            }
        }
    }
    // Every refill is the same sine: so is every block.
    buffer.SetSlope(true);
    FillSine(buffer, 0.5f, 1000.0f);
    const std::vector<float> first = Cut(buffer.GetBufferWithLoopSize(480, 0.2f));
    FillSine(buffer, 0.5f, 1000.0f);
    EXPECT_EQ(Cut(buffer.GetBufferWithLoopSize(480, 0.2f)), first);
}

TEST(ResponseBufferTrigger, RunsFreeOnTheLatestValuesWithoutACrossing) {
    ResponseBuffer flat(1000);
    for (int i = 0; i < 1000; ++i) flat.AddValue(0.25f);
    EXPECT_EQ(Cut(flat.GetBufferWithLoopSize(10, 0.25f)), std::vector<float>(10, 0.25f));

    ResponseBuffer sine(64000);
    FillSine(sine, 0.5f, 440.0f);
    const std::vector<float> held = Held(sine);
    // A level above the peak is never crossed: the latest values but the
    // newest, which the block keeps as the sample after it.
    auto* block = static_cast<ResponseBuffer*>(sine.GetBufferWithLoopSize(300, 0.9f));
    EXPECT_EQ(block->SampleBefore(), held.end()[-302]);
    EXPECT_EQ(block->SampleAfter(), held.back());
    EXPECT_EQ(Cut(block), std::vector<float>(held.end() - 301, held.end() - 1));
    // All that is held: nothing around it.
    block = static_cast<ResponseBuffer*>(flat.GetBufferWithLoopSize(1000, 0.9f));
    EXPECT_TRUE(std::isnan(block->SampleBefore()));
    EXPECT_TRUE(std::isnan(block->SampleAfter()));
    EXPECT_EQ(Cut(block).size(), 1000u);
}

}  // namespace
