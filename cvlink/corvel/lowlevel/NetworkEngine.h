// The thread layer: one socket thread per connection slot moves bytes between
// the slot's socket and its send and receive buffers, and while the engine
// listens a listener thread hands each incoming connection to a free slot.
// The calling thread only queues and takes bytes and asks about the slots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/Object.h"
#include "corvel/lowlevel/SharedMemory.h"
#include "corvel/lowlevel/TCPSock.h"
#include "platform/threads.h"

namespace cvlink {

// What a new thread is given; the thread owns and frees it.
struct WinThreadParam {
    Object* theMemory;
    int theInt;
};
typedef WinThreadParam CV_THREADPARAM;
typedef WinThreadParam* CV_P_THREADPARAM;

}  // namespace cvlink

class NetworkEngine : public cvlink::Object {
public:
    NetworkEngine();
    ~NetworkEngine() override;
    NetworkEngine(const NetworkEngine&) = delete;
    NetworkEngine& operator=(const NetworkEngine&) = delete;

    bool setMaxConnections(int n);
    bool setBufferSize(int bytes);
    bool setTimeout(int seconds);
    bool limitReceiveRate(long kBps);
    // Milliseconds a connection may take to report its handshake done
    // (setHandshakeDone) before its socket thread ends it; 0, the default,
    // means no limit.
    bool setHandshakeTimeout(int ms);
    // Connections from one address that may wait for their handshake at once
    // (0, the default, means no limit); a further one is closed as it comes.
    // Counted only when a handshake timeout is set.
    bool setMaxPendingPerAddress(int n);

    bool initialize();
    bool enableTCPListen(int port);
    void disableTCPListen();
    bool joinListenerThread();

    int findConnectThread(cvlink::TCPSock* sock);
    int connectToHost(const std::string& host, int port, std::string& err);
    int connectToHost(std::string host, int port);

    // False when the bytes were not queued: the engine is not initialized,
    // the slot is out of range, or the slot's send backlog would pass its
    // limit, which also ends the slot's connection.
    bool sendData(int slot, CvBytes* bytes);
    bool sendData(int slot, CvBytes& bytes) { return sendData(slot, &bytes); }
    // Two pieces queued as one: a frame's header and its body.
    bool sendData(int slot, CvBytes& first, CvBytes& second);
    // The caller looks at the slot: what waits in its queue goes out now
    // (unless the slot's thread is sending it), and the next message sent
    // goes out at once again.
    void flushSends(int slot);
    void getData(int slot, CvBytes* out);
    void getData(int slot, CvBytes& out) { getData(slot, &out); }
    // At most max bytes; the rest stays for the next call.
    void getData(int slot, CvBytes& out, uint32_t max);

    bool isConnected(int slot);
    // True once per connection, also for one that has closed while bytes it
    // sent are still here to be taken.
    bool isNewClient(int slot);
    // Bytes received on the slot and not yet taken with getData (0 for a
    // slot out of range).
    int getUntakenBytes(int slot);
    // The calling thread is done with the slot's connection, which has closed
    // or is being closed: one that never finished its handshake gives up its
    // slot at once instead of after the pause.
    void releaseClosed(int slot);
    void disconnectThread(int slot);
    void setHandshakeDone(int slot);
    int getUnsentBytes(int slot);
    // The peer's address and ours on the slot's connection, kept after it
    // closed until the caller is done with it; "0.0.0.0" when the slot has none.
    std::string getRemoteAddr(int slot);
    std::string getLocalAddr(int slot);
    // Waits until a connection has come or gone or bytes have arrived on any
    // slot since the last wait, or ms milliseconds (negative: no limit).
    void waitForActivity(int ms);
    // Ends a waitForActivity at once; any thread may call it.
    void wakeWaiter();
    int getRemotePort(int slot);
    int getMaxConnections() const { return sharedMemory->getMaxConnections(); }
    std::string getErrMsg() const { return errMsg; }

    static void cvSleep(long ms);
    static void yieldThread();
    static int64_t getEpochSeconds();
    static bool checkRecvRate(unsigned long received, cvlink::SharedMemory* memory);

    static unsigned listenFunc(void* param);
    static unsigned socketFunc(void* param);
    // The library's threads of every engine that have started and not yet
    // ended: what the socket layer's shutdown waits for.
    static int runningThreads();

private:
    // Starts a thread counted in runningThreads until its function returns.
    static bool startCounted(qv::thread::ThreadHandle& handle, qv::thread::ThreadFunc fn, void* param);
    bool validSlot(int slot) const;
    bool setupAllowed(const char* text);
    static cvlink::SharedMemory* takeParam(void* param, const char* nullText, int& value);
    static bool mayTakeFrom(cvlink::SharedMemory* sm, const std::string& ip);
    static void placeConnection(cvlink::SharedMemory* sm, cvlink::TCPSock* sock);

    std::vector<qv::thread::ThreadHandle> socketThreads;
    // Per slot, the calling thread's: whether a message went out at once
    // (and when), and whether any was queued, since the caller last looked
    // at the slot.
    struct CallerSends {
        bool sentAtOnce = false;
        bool queued = false;
        int64_t sentAtNs = 0;
    };
    std::vector<CallerSends> callerSends;
    qv::thread::ThreadHandle listenerThread;
    cvlink::SharedMemory* sharedMemory;
    std::string errMsg;
};
