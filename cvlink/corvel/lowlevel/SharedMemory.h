// Everything the engine's calling thread, its listener thread and its socket
// threads share: per slot the socket, the two byte buffers and a few flags,
// each guarded by a lock of that slot; besides them the engine-wide limits,
// the stop flags and the listener's status and error text. Every operation
// takes one lock and holds no other, except that the receiving operations
// take the slot's receive lock first and the socket or buffer lock inside
// it, and the sending ones its send lock first: one thread at a time reads
// a slot's socket, and one at a time sends from its queue, so the bytes keep
// their order whichever thread moves them.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/CvMutex.h"
#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/Object.h"
#include "corvel/lowlevel/TCPSock.h"
#include "platform/sockets.h"

enum CVThreadStatus {
    CV_NOT_RUNNING = 0,
    CV_RUNNING = 1,
    CV_SOCKET_ERROR = 2,
};

// The most bytes a slot keeps received and not yet taken: its socket thread
// stops reading there, and the peer is held back by its own socket.
constexpr int CV_MAX_RECV_BACKLOG = 1 << 20;
// The most bytes a slot keeps queued and not yet sent: a peer that stops
// reading must not make us fill memory, so passing it ends the connection.
constexpr int CV_MAX_SEND_BACKLOG = 4 << 20;

// How long bytes the calling thread queued behind a message it sent at once
// are left to it: it sends them itself when it next looks at the slot,
// usually well within this; if it does not, the slot's thread does. A
// message sent later than this after the one sent at once goes out at once
// too. As long as the slot's thread looks at a slot whose socket the caller
// reads: then no wake-up is needed for them.
constexpr int64_t CV_CALLER_HOLD_NS = 2000000;

namespace cvlink {

class SharedMemory : public Object {
public:
    // The system's steady clock in nanoseconds, which the hold is measured
    // on: a test's clock of the library may stand still.
    static int64_t steadyNs();

    SharedMemory();
    ~SharedMemory() override;
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    void initialize();
    void clearVectors();

    // Limits: written before the threads exist, read-only afterwards.
    int getMaxConnections() const { return maxConnections; }
    void setMaxConnections(int n) { maxConnections = n; }
    int getBufferSize() const { return bufferSize; }
    void setBufferSize(int n) { bufferSize = n; }
    long getRecvRate() const { return recvRate; }
    void setRecvRate(long bytesPerSecond) { recvRate = bytesPerSecond; }
    int getTimeoutSeconds() const { return timeoutSeconds; }
    void setTimeoutSeconds(int s) { timeoutSeconds = s; }
    // Milliseconds a new connection may take to finish its handshake before
    // its socket thread ends it; 0 means no limit.
    int getHandshakeTimeout() const { return handshakeTimeoutMs; }
    void setHandshakeTimeout(int ms) { handshakeTimeoutMs = ms; }
    // Connections from one address that may wait for their handshake at
    // once; 0 means no limit. Counted only where handshakes are timed.
    int getMaxPendingPerAddress() const { return maxPendingPerAddress; }
    void setMaxPendingPerAddress(int n) { maxPendingPerAddress = n; }

    // Wake-ups: each socket thread and the listener wait on their socket and
    // on one of these, which the other threads signal when there is work.
    // Made by initialize (the listener's by the constructor), fixed afterwards.
    qv::sock::Handle slotWake(int slot) const { return slotWakes.at(static_cast<size_t>(slot)); }
    void wakeSlot(int slot) const { qv::sock::signalWake(slotWake(slot)); }
    void wakeAllSlots() const;
    qv::sock::Handle listenerWake() const { return listenWake; }
    void wakeListener() const { qv::sock::signalWake(listenWake); }
    // The calling thread's: signalled when a connection comes or goes and
    // when bytes arrive, so that it can wait instead of asking every slot.
    qv::sock::Handle activityWake() const { return activity; }
    void signalActivity() const { qv::sock::signalWake(activity); }

    // Flags polled without a lock.
    CVThreadStatus getTcpListenerStatus() const { return tcpListenerStatus.load(); }
    void setTcpListenerStatus(CVThreadStatus s) { tcpListenerStatus.store(s); }
    bool getKillThreads() const { return killThreads.load(); }
    void setKillThreads(bool b) { killThreads.store(b); }
    bool getKillListener() const { return killListener.load(); }
    void setKillListener(bool b) { killListener.store(b); }
    bool getIsInitialized() const { return isInitialized.load(); }
    void setIsInitialized(bool b) { isInitialized.store(b); }

    void setListenErr(const std::string& text);
    std::string getListenErr();

    // threadMutex
    bool isThreadAvailable(int slot);
    void makeThreadAvailable(int slot);
    // The flag as it is, without claiming the slot.
    bool peekThreadAvailable(int slot);

    // socketMutex
    // Also notes when the slot took the socket.
    void setTheClients(int slot, TCPSock* sock);
    // Milliseconds since the slot took its socket.
    uint32_t connectedFor(int slot);
    // Without a lock: the socket's presence is kept in a flag of its own.
    bool theClientsNULL(int slot) const { return !holdsSocket.at(static_cast<size_t>(slot)).load(); }
    void deleteTheClients(int slot);
    bool connectionIsOpen(int slot);
    // The slot's socket handle, for its own thread to wait on.
    qv::sock::Handle socketHandle(int slot);
    bool getRemoteIP(int slot, std::string& out);
    // Both ends' addresses of the slot's connection, as they were when it
    // took its socket: kept after it closed until the calling thread has
    // released it (or forgetAddresses, for the next one). False otherwise.
    bool getAddresses(int slot, std::string& remote, std::string& local);
    void forgetAddresses(int slot);
    bool getRemotePort(int slot, int& out);
    int sendMessage(int slot, unsigned char* data, int len);
    int recvMessage(int slot, unsigned char* chunk, unsigned long received);

    // recvMutex, then socketMutex and bufferMutex inside it
    // Whether the slot's thread may read now: the second's receive rate is
    // not used up and the receive buffer is below its cap.
    bool mayReceive(int slot);
    // The socket thread's read: one chunk from the socket into the receive
    // buffer, counted against the second's rate. Bytes read, or what
    // recvMessage gives.
    int receiveToBuffer(int slot, unsigned char* chunk);
    // Forgets the second's count, for the slot's next connection.
    void resetReceiveRate(int slot);
    // Bytes sent or received by the calling thread itself since the slot's
    // thread last asked: traffic for the idle time-out.
    bool takeTraffic(int slot);
    // Whether the calling thread has looked at the socket itself since the
    // slot's thread last asked: while it does, the thread leaves the reading to it.
    bool takeCallerReading(int slot);
    // Whether any byte has come on the slot's connection, to either thread.
    bool everReceived(int slot) const { return received[static_cast<size_t>(slot)].load(); }
    // The calling thread is done with the slot's closed connection.
    void releaseClosed(int slot);
    bool isReleased(int slot) const { return released[static_cast<size_t>(slot)].load(); }

    // bufferMutex
    int recvBufferGetSize(int slot);
    void recvBufferClearData(int slot);
    void recvBufferAddData(int slot, unsigned char* data, int len);
    void recvBufferGetData(int slot, CvBytes* out);
    // The same for at most max bytes; the rest stays for the next call. When
    // the buffer is empty, the calling thread reads what the socket holds
    // itself (one chunk, within the rate) unless the slot's thread is
    // reading it this moment, rather than wait for that thread to wake.
    void recvBufferGetData(int slot, CvBytes* out, uint32_t max);
    int sendBufferGetSize(int slot);
    void sendBufferClearData(int slot);
    // False, with nothing queued, when the bytes would take the queue past
    // CV_MAX_SEND_BACKLOG.
    bool sendBufferAddData(int slot, CvBytes* bytes);
    // Both pieces under one lock, so that the socket thread never sends a
    // frame's header alone and then waits to send its body. The slot's thread
    // is woken only when the queue was empty: bytes already queued commit it
    // to send until the queue is empty or the socket is full.
    bool sendBufferAddData(int slot, CvBytes* first, CvBytes* second);
    // The same for raw pieces. Bytes put into an empty queue with a hold
    // (a time on steadyNs) are left to the calling thread until then: it is
    // likely to send them itself with what follows them. 0: no hold.
    bool sendBufferAddData(int slot, const uint8_t* first, uint32_t firstCount, const uint8_t* second,
                           uint32_t secondCount, int64_t holdUntil = 0);
    // Called by the calling thread: when nothing is queued, sends what the
    // socket takes of the two pieces now, without a trip through the socket
    // thread, and returns the count sent (0 when it sent nothing). Only the
    // calling thread queues, so an empty queue means no byte can overtake.
    int sendAtOnce(int slot, const CvBytes& first, const CvBytes& second);
    bool fillOutputBuffer(int slot, int& count, unsigned char* chunk);
    void removeSentBytes(int slot, int n);

    // sendMutex, then bufferMutex and socketMutex inside it
    // The socket thread's send: one chunk off the front of the queue.
    // offered is the count it tried (0 when nothing was queued or the bytes
    // are still held for the calling thread); the result what sendMessage
    // gives, or 0 when it sent nothing.
    int sendQueued(int slot, unsigned char* chunk, int& offered);
    // The slot's thread, before it waits: it looks again within waitMs at
    // the latest (negative: no limit). A message the calling thread queues
    // for itself meanwhile wakes the thread only when that is later than the
    // message's hold ends. Returns the milliseconds left of a hold that began
    // before, which the wait must not pass (0: look again at once), or -1
    // when nothing is held.
    int publishWait(int slot, int waitMs);
    // The calling thread's: sends what is queued, as far as the socket takes
    // it, unless the slot's thread is sending this moment (then it sends the
    // rest itself). Whatever stays queued is left to the slot's thread.
    void flushQueued(int slot);
    // Without a lock.
    void setClientIsNew(int slot, bool isNew);
    bool getClientIsNew(int slot);
    bool peekClientIsNew(int slot) const { return clientIsNew.at(static_cast<size_t>(slot)).load(); }

    // disconnectMutex
    void disconnectThread(int slot);
    bool checkDisconnect(int slot);
    // Clears the disconnect request and the handshake mark of the slot.
    void resetDisconnect(int slot);
    void setHandshakeDone(int slot);
    bool getHandshakeDone(int slot);

private:
    struct ReceiveWindow {
        int64_t second = 0;
        unsigned long received = 0;
    };
    // With recvMutex held: the window of the current wall-clock second.
    ReceiveWindow& currentWindow(int slot);
    // Moves up to max buffered bytes to out; true when the buffer is empty after.
    bool takeReceived(int slot, CvBytes* out, uint32_t max);
    // With recvMutex held: one read of at most limit bytes by the calling thread.
    int receiveAtOnce(int slot, CvBytes* out, uint32_t limit);
    // With sendMutex held: one chunk off the queue's front to the socket;
    // the calling thread's when byCaller, which may find the socket gone.
    int sendChunk(int slot, unsigned char* chunk, int& offered, bool byCaller);
    void noteTraffic(int slot) {
        windows.at(static_cast<size_t>(slot));  // the slot's range checked as everywhere
        traffic[static_cast<size_t>(slot)].store(true);
    }

    // Flags live in char vectors: the entries of a vector<bool> share words,
    // and neighbouring slots are written under different locks.
    std::vector<CvMutex*> threadMutex;
    std::vector<char> threadAvailable;
    std::vector<CvMutex*> socketMutex;
    std::vector<TCPSock*> theClients;
    std::vector<std::string> remoteIPs;
    std::vector<std::string> localIPs;
    std::vector<CvTime> connectedAt;
    std::vector<CvMutex*> bufferMutex;
    std::vector<CvBytes*> recvBuffer;
    std::vector<CvBytes*> sendBuffer;
    // Until when the queued bytes are left to the calling thread, in steady
    // clock nanoseconds (a test's clock of the library may stand still);
    // written under bufferMutex, read without a lock by the slot's thread,
    // which so stays off the locks the caller is using meanwhile.
    std::vector<std::atomic<int64_t>> heldUntil;
    // The latest steady-clock time at which the slot's thread looks again.
    std::vector<std::atomic<int64_t>> looksBy;
    // Asked on every call the caller makes, so kept beside their locks as
    // flags that need none: whether the slot holds a socket (written under
    // socketMutex with it), and clientIsNew.
    std::vector<std::atomic<bool>> holdsSocket;
    std::vector<std::atomic<bool>> clientIsNew;
    std::vector<CvMutex*> disconnectMutex;
    std::vector<char> disconnectFlag;
    std::vector<char> handshakeDone;
    std::vector<CvMutex*> recvMutex;
    std::vector<CvMutex*> sendMutex;
    std::vector<ReceiveWindow> windows;
    std::vector<std::vector<unsigned char>> directChunk;
    std::vector<std::vector<unsigned char>> flushChunk;
    std::unique_ptr<std::atomic<bool>[]> traffic;
    std::unique_ptr<std::atomic<bool>[]> callerReading;
    std::unique_ptr<std::atomic<bool>[]> received;
    std::unique_ptr<std::atomic<bool>[]> released;
    std::vector<qv::sock::Handle> slotWakes;
    qv::sock::Handle listenWake;
    qv::sock::Handle activity;
    CvMutex listenMutex;
    std::string listenErr;
    std::atomic<CVThreadStatus> tcpListenerStatus;
    long recvRate;
    int bufferSize;
    int maxConnections;
    int timeoutSeconds;
    int handshakeTimeoutMs;
    int maxPendingPerAddress;
    std::atomic<bool> killThreads;
    std::atomic<bool> isInitialized;
    std::atomic<bool> killListener;
};

}  // namespace cvlink
