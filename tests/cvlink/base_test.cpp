/*
 * Tests the library's process-wide settings, its start-up and shutdown, and a few public
 * constants. The IP version, the byte order flag and the running state of the socket layer are
 * shared by the whole process, so what one test leaves behind is what the next one finds. The IP
 * version can be set only while the services are stopped, and start-up finds the host's byte order
 * anew. expectNetworkOrder() is run before and after start-up to show that packed numbers keep the
 * same bytes throughout.
 */
#include <cerrno>
#include <string>

#include <netdb.h>

#include <gtest/gtest.h>

#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/GlobalSettings.h"
#include "platform/sockets.h"

namespace {

using cvlink::GlobalSettings;

TEST(GlobalSettings, StrToIntReadsOneWholeNumber) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Leading space and a plus sign are accepted, but anything after the digits is refused, even a
    // space. Both ends of the int range are tried, and one past the top. The lowest value is
    // written as a subtraction because 2147483648 doesn't fit an int.
    const Case cases[] = {
        {"42", true, 42},         {"-7", true, -7},          {"+7", true, 7},
        {" 42", true, 42},        {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
        {"", false, 0},           {"42 ", false, 0},         {"4x2", false, 0},
        {"abc", false, 0},        {"12345678901", false, 0}, {"2147483648", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no case expects, to show that a refused text leaves the output alone.
        int out = 555;
        EXPECT_EQ(GlobalSettings::strToInt(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : 555);
    }
}

TEST(GlobalSettings, IntToStr) {
    EXPECT_EQ(GlobalSettings::intToStr(-42), "-42");
    EXPECT_EQ(GlobalSettings::intToStr(0), "0");
    // Two to the power 32, which would come out as 0 if cut to 32 bits.
    EXPECT_EQ(GlobalSettings::intToStr(4294967296LL), "4294967296");
}

TEST(GlobalSettings, HandleErrorPrintsAndThrowsOne) {
    testing::internal::CaptureStdout();
    int code = 0;
    // Caught by hand because the value thrown matters too; code stays 0 if nothing is thrown.
    try {
        GlobalSettings::handleError("x");
    } catch (int c) {
        code = c;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Encountered error: x\n");
    EXPECT_EQ(code, 1);
}

TEST(GlobalSettings, AddressFamilyFollowsTheIpVersion) {
    const int saved = GlobalSettings::getIPVersion();
    EXPECT_EQ(saved, 4);
    EXPECT_EQ(GlobalSettings::getAFVersion(), qv::sock::familyInet());
    GlobalSettings::setIPVersion(6);
    EXPECT_EQ(GlobalSettings::getAFVersion(), qv::sock::familyInet6());
    // The setter takes 5 without complaint; the error comes when the address family is asked for.
    GlobalSettings::setIPVersion(5);
    testing::internal::CaptureStdout();
    EXPECT_THROW(GlobalSettings::getAFVersion(), int);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Encountered error: GlobalSettings::getAFVersion(): got an invalid ipVersion\n");
    // The setting outlives the test, so later ones would otherwise find version 5.
    GlobalSettings::setIPVersion(saved);
}

TEST(GlobalSettings, ErrorTextsOfTheSocketLayer) {
    const std::string unknown = "GlobalSettings::decodeWinError() failed! An error occurred, but it's unknown.";
    EXPECT_EQ(GlobalSettings::decodeWinError(12345), unknown);
    EXPECT_EQ(GlobalSettings::decodeWinError(-1), unknown);
    // Each known code must have a text of its own kind, not the fallback, and on one line.
    for (int code : {qv::sock::kWouldBlock, qv::sock::kMsgSize, qv::sock::kNetUnreachable, qv::sock::kNoBufferSpace,
                     qv::sock::kTimedOut, qv::sock::kHostUnreachable, qv::sock::kHostNotFound, qv::sock::kTryAgain,
                     qv::sock::kNotStarted, qv::sock::fromErrno(ECONNREFUSED), qv::sock::fromResolver(EAI_SERVICE)}) {
        SCOPED_TRACE(code);
        const std::string text = GlobalSettings::decodeWinError(code);
        EXPECT_NE(text, unknown);
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
    EXPECT_EQ(qv::sock::fromErrno(EAGAIN), qv::sock::kWouldBlock);
    EXPECT_EQ(qv::sock::fromResolver(EAI_AGAIN), qv::sock::kTryAgain);
}

// The wire order is fixed, so known numbers must give known bytes however
// the host lays them out.
void expectNetworkOrder(const char* when) {
    SCOPED_TRACE(when);
    CvBytes b;
    b.appendVariable<uint32_t>(0x01020304u);
    // 66052 is 0x00010204, so its bytes are 0, 1, 2, 4. The expected string is given its length
    // because it holds a zero byte.
    b.appendVariable<int>(66052);
    EXPECT_EQ(b.getAsString(), std::string("\x01\x02\x03\x04\x00\x01\x02\x04", 8));
    uint32_t back = 0;
    b.extractVariable<uint32_t>(0, back);
    EXPECT_EQ(back, 0x01020304u);
}

TEST(GlobalSettings, ByteOrderIsRightBeforeStartUp) { expectNetworkOrder("before start-up"); }

}  // namespace

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "CvConnect.h"
#include "corvel/CorvelEngine.h"
#include "corvel/lowlevel/CvBytes.h"
#include "engine_util.h"
#include "listen_util.h"

namespace {

TEST(CvConnect, LifeCycle) {
    EXPECT_FALSE(CvConnect::setIPVersion(5));
    EXPECT_EQ(CvConnect::getErrMsg(), "Got an invalid IP version: 5");
    ASSERT_TRUE(CvConnect::setIPVersion(6));
    EXPECT_EQ(cvlink::GlobalSettings::getAFVersion(), qv::sock::familyInet6());
    ASSERT_TRUE(CvConnect::setIPVersion(4));

    // The start-up probe must find the host's order whatever the flag said.
    const bool little = GlobalSettings::getIsLittleEndian();
    // Made wrong on purpose: if start-up merely kept the flag, the next checks would fail.
    GlobalSettings::setIsLittleEndian(!little);
    ASSERT_TRUE(CvConnect::startup()) << CvConnect::getErrMsg();
    EXPECT_EQ(GlobalSettings::getIsLittleEndian(), little);
    expectNetworkOrder("after start-up");

    // Wrong again, now with the services running. The refused call still corrects the flag, or the
    // packed bytes would come out reversed.
    GlobalSettings::setIsLittleEndian(!little);
    EXPECT_FALSE(CvConnect::startup());
    expectNetworkOrder("after a refused second start-up, which probes again");
    EXPECT_EQ(CvConnect::getErrMsg(), "Network services are already running");
    EXPECT_FALSE(CvConnect::setIPVersion(6));
    EXPECT_EQ(CvConnect::getErrMsg(), "setIPVersion() must be called before startup()");
    EXPECT_EQ(cvlink::GlobalSettings::getIPVersion(), 4);

    // Stopping unlocks setIPVersion() and allows a new start-up, which leaves the services running
    // at the end.
    CvConnect::shutdown();
    EXPECT_FALSE(qv::sock::isRunning());
    EXPECT_TRUE(CvConnect::setIPVersion(4)) << "stopped again, so set-up calls work";
    ASSERT_TRUE(CvConnect::startup());
    EXPECT_TRUE(qv::sock::isRunning());
}

// Uses the steady clock, so a change of the system time can't distort the measurement.
double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

TEST(CvConnect, ShutdownWaitsForTheLibrarysThreadsAndNoLonger) {
    // The result is ignored because an earlier test may have left the services running, in which
    // case the call is refused.
    CvConnect::startup();
    ASSERT_TRUE(qv::sock::isRunning());
    ASSERT_EQ(NetworkEngine::runningThreads(), 0);
    // Nothing to wait for: the exit is quick (a bound for a loaded machine,
    // far from the two seconds a fixed wait took).
    auto t0 = std::chrono::steady_clock::now();
    CvConnect::shutdown();
    EXPECT_LT(msSince(t0), 1000.0);
    EXPECT_FALSE(qv::sock::isRunning());
    ASSERT_TRUE(CvConnect::startup());

    // Live connections whose engines go while the shutdown waits: their
    // threads have all ended when the socket layer is cleaned up.
    auto server = std::make_unique<CorvelEngine>();
    auto client = std::make_unique<CorvelEngine>();
    ASSERT_TRUE(server->initialize());
    ASSERT_TRUE(client->initialize());
    const int port = listenOnFreePort(*server);
    ASSERT_GT(port, 0);
    const Link l = connectEngines(*server, *client, port);
    ASSERT_GE(l.clientSlot, 0);
    // Makes sure that the engines' threads are alive, or the shutdown below would have nothing to
    // wait for.
    ASSERT_GT(NetworkEngine::runningThreads(), 16);
    // Starts at -1 so that a watcher that never stored a count can't pass for zero threads.
    std::atomic<int> left{-1};
    // Spins until the socket layer stops and counts the threads at that moment. Counting after
    // shutdown() returns could miss a thread that ended just too late.
    std::thread watch([&] {
        while (qv::sock::isRunning()) std::this_thread::yield();
        left = NetworkEngine::runningThreads();
    });
    // Destroys the engines after a delay, to give shutdown() time to start waiting. From here
    // until the join, server and client belong to this thread. No ASSERT may stand before the
    // joins either: returning with a joinable thread ends the process.
    std::thread goer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.reset();
        client.reset();
    });
    CvConnect::shutdown();
    watch.join();
    goer.join();
    EXPECT_EQ(left.load(), 0);
    EXPECT_EQ(NetworkEngine::runningThreads(), 0);
    ASSERT_TRUE(CvConnect::startup());
}

}  // namespace

#include "CorvelInterface.h"

namespace {

TEST(CorvelInterface, NamesTheLibrarysPublicPieces) {
    EXPECT_EQ(cvlink::CV_MOD_CORV, 0);
    EXPECT_EQ(cvlink::CV_MOD_HACK, 2);
    EXPECT_EQ(CV_INVALIDADDR, -4);
    // Gives -1 rather than a number of buffers.
    EXPECT_EQ(CvBytes::getNumInstances(), -1);
}

}  // namespace
