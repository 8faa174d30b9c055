/*
 * Each test hands the store messages of chosen sizes and types, moves a fake clock and compares
 * return values, message sizes and printed log lines with what is expected. A store of 1024 bytes
 * is filled to its limits, read back per type and left unread until purges take effect. The purges
 * are driven by storing: the tests advance the clock first and then store a message to set one
 * off. The last test does without store and clock and checks the queue and usage flag of a single
 * ModuleBuffer.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvel/ConnectionBuffer.h"
#include "corvel/LogWriter.h"
#include "corvel/ModuleBuffer.h"
#include "fake_clock.h"

namespace {

using cvlink::ConnectionBuffer;

// Hands out a raw pointer that the tests pass straight to storeMessage and never free themselves,
// also when the message is refused.
CvBytes* message(size_t n, uint8_t fill = 0) {
    auto* m = new CvBytes();
    for (size_t i = 0; i < n; ++i) m->appendByte(fill);
    return m;
}

// A store on the fake clock whose log lines are collected.
class Store : public FakeTime {
protected:
    void SetUp() override {
        FakeTime::SetUp();
        clock.setMs(1000000);
        log = std::make_unique<cvlink::LogWriter>();
        log->displayLogEvents();
        // The store keeps working with this log pointer, so log is created first; as the earlier
        // member it is also destroyed last.
        store = std::make_unique<ConnectionBuffer>(log.get(), 1);  // 1024 bytes
        // Capturing starts after the set-up, so the first logText() holds only what the test body
        // caused.
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        testing::internal::GetCapturedStdout();
        FakeTime::TearDown();
    }
    // What was printed since the last call.
    std::string logText() {
        std::string out = testing::internal::GetCapturedStdout();
        // The capture can only be read by ending it, so a new one starts at once; TearDown relies
        // on one being active.
        testing::internal::CaptureStdout();
        return out;
    }
    // Takes one message of the type and returns its size, -1 for none.
    long take(unsigned char type) {
        std::unique_ptr<CvBytes> m(store->getMessage(type));
        return m ? static_cast<long>(m->size()) : -1;
    }
    void minutes(double m) { clock.advanceMs(static_cast<int64_t>(m * 60000)); }

    std::unique_ptr<cvlink::LogWriter> log;
    std::unique_ptr<ConnectionBuffer> store;
};

TEST_F(Store, ByteLimitRefusesAndReports) {
    EXPECT_TRUE(store->storeMessage(message(1000), 0));
    EXPECT_TRUE(store->storeMessage(message(24), 3));  // exactly at the limit
    EXPECT_TRUE(store->storeMessage(message(0), 4));   // an empty message always fits
    EXPECT_FALSE(store->storeMessage(message(1), 0));
    EXPECT_EQ(logText(),
              "Discarding a received message because of insufficient buffer space.\n"
              "Max buffer size is 1024 bytes. Stored messages are 1024 bytes.\n");
    EXPECT_EQ(take(4), 0);
    EXPECT_EQ(take(0), 1000);  // reading frees the space
    // 24 bytes of type 3 are still stored, so 24 + 1000 = 1024 just fits again.
    EXPECT_TRUE(store->storeMessage(message(1000), 0));
}

TEST_F(Store, EmptyMessagesCountAgainstTheLimitToo) {
    // 1024 bytes hold at most 16 messages, however small.
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(store->storeMessage(message(0), 0));
    logText();
    // The count runs over all types: type 5 holds nothing yet, but its first message would be the
    // 17th.
    EXPECT_FALSE(store->storeMessage(message(0), 5));
    EXPECT_EQ(logText(),
              "Discarding a received message because of insufficient buffer space.\n"
              "Max number of messages is 16. Stored messages are 16.\n");
    EXPECT_EQ(take(0), 0);
    EXPECT_TRUE(store->storeMessage(message(0), 5)) << "reading one makes room for one";
    store->clear();
    EXPECT_EQ(store->getStoredCount(), 0);
    EXPECT_TRUE(store->storeMessage(message(1024), 0));
}

TEST_F(Store, OrderPerTypeAndTypesIndependent) {
    // The size tells the messages apart: type 7 gets 1, 2, 3 and type 200 gets 11, 12, 13.
    for (uint8_t i = 1; i <= 3; ++i) {
        store->storeMessage(message(i), 7);
        store->storeMessage(message(10 + i), 200);
    }
    EXPECT_EQ(take(200), 11);
    EXPECT_EQ(take(7), 1);
    EXPECT_EQ(take(7), 2);
    EXPECT_EQ(take(200), 12);
    EXPECT_EQ(take(7), 3);
    EXPECT_EQ(take(7), -1);
    EXPECT_EQ(take(99), -1);
}

TEST_F(Store, UnreadTypeIsPurgedThenDiscardedUntilAskedFor) {
    EXPECT_TRUE(store->storeMessage(message(500), 5));
    minutes(1);
    store->storeMessage(message(1), 0);  // first purge: a new buffer counts as used
    EXPECT_EQ(logText(), "");
    minutes(1);
    store->storeMessage(message(1), 0);  // second purge drops it
    EXPECT_EQ(logText(), "Discarding future messages from module type 5 as no module has read them after 60 seconds\n");
    EXPECT_FALSE(store->storeMessage(message(10), 5));
    // Its bytes no longer count against the limit.
    EXPECT_TRUE(store->storeMessage(message(1020), 9));

    EXPECT_EQ(take(5), -1);  // asking ends the discarding
    EXPECT_EQ(take(9), 1020);
    EXPECT_TRUE(store->storeMessage(message(10), 5));
    EXPECT_EQ(take(5), 10);
}

TEST_F(Store, ReadTypesAndTypeZeroSurvivePurges) {
    store->storeMessage(message(100), 0);
    store->storeMessage(message(100), 8);
    store->storeMessage(message(0), 12);  // empty and never read: dropped without a flag
    for (int period = 0; period < 3; ++period) {
        minutes(1);
        // The read must come before the store call below, which runs the purge that looks at the
        // usage.
        EXPECT_EQ(take(8), period == 0 ? 100 : -1);  // reading keeps the buffer alive
        store->storeMessage(message(1), 0);
    }
    EXPECT_EQ(logText(), "");
    EXPECT_TRUE(store->storeMessage(message(5), 12));
    EXPECT_EQ(take(0), 100);
}

TEST_F(Store, NeverReadTypeZeroFillsTheStoreForEveryType) {
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(store->storeMessage(message(256), 0));
    minutes(5);
    EXPECT_FALSE(store->storeMessage(message(1), 0));
    // All 1024 bytes belong to type 0, which no purge drops, so other types find no room either.
    EXPECT_FALSE(store->storeMessage(message(1), 3));
    EXPECT_EQ(take(0), 256);
}

TEST_F(Store, IdleStoreStartsTheNextPeriodAtItsNextMessage) {
    minutes(3);
    store->storeMessage(message(10), 5);  // purge now; the next one is a full minute away
    clock.advanceMs(59999);
    store->storeMessage(message(1), 0);
    EXPECT_TRUE(store->storeMessage(message(10), 5)) << "purged too early";
    clock.advanceMs(1);
    store->storeMessage(message(1), 0);
    // A buffer survives its first purge, so this refusal needs the purge at minute 3 to have
    // covered the message stored in that same call.
    EXPECT_FALSE(store->storeMessage(message(10), 5));
}

TEST_F(Store, ClearEmptiesButKeepsDiscarding) {
    store->storeMessage(message(10), 5);
    minutes(1);
    store->storeMessage(message(1), 0);
    minutes(1);
    store->storeMessage(message(1), 0);  // type 5 now discarded
    store->storeMessage(message(1000), 0);
    store->clear();
    EXPECT_EQ(take(0), -1);
    EXPECT_TRUE(store->storeMessage(message(1024), 0)) << "clear must give back all the space";
    // An empty message would fit beside the 1024 bytes, so only the discard flag can refuse it.
    EXPECT_FALSE(store->storeMessage(message(0), 5));
}

TEST_F(Store, LimitAboveTheMaximumIsFatal) {
    // 2097152 * 1024 is 2147483648, one more than a 32-bit int holds; 2097151 * 1024 still fits.
    EXPECT_THROW(ConnectionBuffer(log.get(), 2097152), int);
    EXPECT_EQ(logText(), "Encountered error: ConnectionBuffer::ConnectionBuffer(): bufferLimit too large\n");
    ConnectionBuffer largest(log.get(), 2097151);
    EXPECT_TRUE(largest.storeMessage(message(65535), 0));
}

TEST(ModuleBuffer, UsageAndSize) {
    cvlink::ModuleBuffer b;
    EXPECT_TRUE(b.checkUsage());
    // Asking resets the flag, so the second call without a read in between says false.
    EXPECT_FALSE(b.checkUsage());
    b.storeMessage(message(3));
    b.storeMessage(message(4));
    EXPECT_FALSE(b.checkUsage()) << "storing is not using";
    EXPECT_EQ(b.size(), 7);
    std::unique_ptr<CvBytes> m(b.getMessage());
    EXPECT_EQ(m->size(), 3u);
    EXPECT_EQ(b.size(), 4);
    EXPECT_TRUE(b.checkUsage());
    b.clear();
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.getMessage(), nullptr);
}

}  // namespace
