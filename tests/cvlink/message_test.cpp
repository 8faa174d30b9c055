#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "corvel/NetworkTools.h"
#include "engine_util.h"
#include "fake_clock.h"
#include "listen_util.h"
#include "loopback.h"

namespace {

using cvlink::CV_MOD_CORV;
using cvlink::CV_MOD_JOIN;
using cvlink::NetworkTools;
using loopback::Bytes;
using loopback::frame;
using loopback::operator+;
using loopback::RawPeer;
using loopback::eventually;

// A message layer on two slots; a raw peer on slot 0.
class MessageLayer : public FakeTime {
protected:
    void SetUp() override {
        FakeTime::SetUp();
        threads = std::make_unique<NetworkEngine>();
        threads->setMaxConnections(2);
        tools = std::make_unique<NetworkTools>(threads.get());
        tools->displayLogEvents();
        ASSERT_TRUE(tools->initialize()) << tools->getErrMsg();
        const int port = listenOnFreePort(*threads);
        ASSERT_GT(port, 0);
        ASSERT_TRUE(peer.connectTo(port));
        // Once a frame has come through, the slot's socket thread is serving it.
        ASSERT_TRUE(peer.send(frame(0, loopback::text("hello"))));
        ASSERT_EQ(await(), "hello");
    }
    void TearDown() override {
        tools.reset();
        threads.reset();
        FakeTime::TearDown();
    }
    // The next message of the type on slot 0, as text; "none" when there is none.
    std::string next(cvlink::ModuleTypes type = CV_MOD_CORV) {
        std::unique_ptr<CvBytes> m(tools->getMessage(0, type, false));
        return m ? m->getAsString() : "none";
    }
    // Waits until a message of the type is there.
    std::string await(cvlink::ModuleTypes type = CV_MOD_CORV) {
        std::string got = "none";
        eventually([&] { return (got = next(type)) != "none"; });
        return got;
    }

    std::unique_ptr<NetworkEngine> threads;
    std::unique_ptr<NetworkTools> tools;
    RawPeer peer;
};

TEST_F(MessageLayer, FramesOnTheWireAndTheirLimit) {
    CvBytes two = cvBytes({0x1B, 0x05}), none;
    tools->sendTCP(0, CV_MOD_CORV, two);
    EXPECT_EQ(peer.read(8), Bytes({'C', 'O', 'R', 0, 0, 2, 0x1B, 0x05}));
    EXPECT_EQ(two.size(), 2u) << "the caller's body is left as it was";
    tools->sendTCP(0, CV_MOD_JOIN, none);
    EXPECT_EQ(peer.read(6), Bytes({'C', 'O', 'R', 1, 0, 0}));

    CvBytes largest = cvBytes(Bytes(CV_MAX_MESSAGE, 0x11));
    tools->sendTCP(0, CV_MOD_CORV, largest);
    EXPECT_EQ(peer.read(CV_MAX_MESSAGE + 6), frame(0, Bytes(CV_MAX_MESSAGE, 0x11)));
    EXPECT_EQ(tools->getErrMsg(), "AllOK");

    largest.appendByte(0);
    testing::internal::CaptureStdout();
    tools->sendTCP(0, CV_MOD_CORV, largest);
    const std::string line = "NetworkTools::sendTCP(): got a message with size 65528. Max allowed is 65527";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + "\n");
    EXPECT_EQ(tools->getErrMsg(), line) << "the sender is told";
    EXPECT_EQ(threads->getUnsentBytes(0), 0);
    CvBytes after = cvText("after");
    tools->sendTCP(0, CV_MOD_CORV, after);
    EXPECT_EQ(peer.read(11), frame(0, loopback::text("after"))) << "nothing of the long one was sent before it";
}

TEST_F(MessageLayer, ReceivedFramesAreSortedByModule) {
    ASSERT_TRUE(peer.send(frame(1, loopback::text("join")) + frame(0, loopback::text("a")) + Bytes{'x', 'y'} +
                          frame(0, loopback::text("b")) + frame(0, {})));
    EXPECT_EQ(await(), "a") << "a waiting JOIN does not hold back module 0";
    EXPECT_EQ(next(), "b");
    EXPECT_EQ(next(), "");
    EXPECT_EQ(next(), "none");
    EXPECT_EQ(next(CV_MOD_JOIN), "join");
}

TEST_F(MessageLayer, ClearingASlotDropsAFrameCutShort) {
    // The cut frame comes in one piece with a whole one, so once the whole
    // one is out the cut one is in the parser.
    const Bytes cut = frame(0, Bytes(10, 'z'));
    ASSERT_TRUE(peer.send(frame(0, loopback::text("whole")) + Bytes(cut.begin(), cut.begin() + 8)));
    ASSERT_EQ(await(), "whole");
    EXPECT_EQ(next(), "none");
    tools->clearMessages(0);
    ASSERT_TRUE(peer.send(frame(0, loopback::text("ok"))));
    EXPECT_EQ(await(), "ok");
}

TEST_F(MessageLayer, CongestionIsJudgedPerWindow) {
    // Slot 1 has no connection, so what is queued there stays queued.
    CvBytes k2 = cvBytes(Bytes(1994, 0)), k8 = cvBytes(Bytes(7994, 0)), tick;
    tools->sendTCP(1, CV_MOD_CORV, k2);
    EXPECT_FALSE(tools->isCongested(1));
    clock.advanceMs(500);
    tools->sendTCP(0, CV_MOD_CORV, tick);  // closes the first window
    EXPECT_FALSE(tools->isCongested(1)) << "2000 waiting after 2000 queued";
    tools->sendTCP(1, CV_MOD_CORV, k8);
    clock.advanceMs(500);
    tools->sendTCP(0, CV_MOD_CORV, tick);
    EXPECT_TRUE(tools->isCongested(1)) << "10000 waiting after 8000 queued";
    clock.advanceMs(500);
    tools->sendTCP(0, CV_MOD_CORV, tick);
    EXPECT_TRUE(tools->isCongested(1)) << "bytes waiting after a window without any queued";
    clock.advanceMs(5000);
    EXPECT_TRUE(tools->isCongested(1)) << "no sending, no new judgement";
}

}  // namespace
