/*
 * Holds the state that the calling thread and the socket threads share for each slot: the socket,
 * the two byte queues, the flags and the wake handles. Received bytes go from the socket through
 * recvBuffer to the caller, or straight to the caller when that buffer is empty; outgoing bytes go
 * straight to the socket or wait in sendBuffer. recvMutex and sendMutex keep each direction in
 * order and are taken before bufferMutex or socketMutex, and those two are never held together.
 * initialize must have built the per-slot vectors before a slot is used.
 */
#include "corvel/lowlevel/SharedMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "corvel/lowlevel/GlobalSettings.h"
#include "platform/threads.h"

namespace cvlink {

namespace {

// The smallest allowance for which the socket is read at all, so the end of a rate window isn't
// spent on tiny reads. As the allowance never exceeds bufferSize, a bufferSize below this would
// stop all reading.
constexpr unsigned long kMinRead = 128;

// The vectors own what they point to. A null entry, such as a slot without a socket, is fine to
// delete.
template <typename T>
void deleteAll(std::vector<T*>& v) {
    for (T* p : v) delete p;
    v.clear();
}

qv::sock::Handle newWake() {
    int err = 0;
    const qv::sock::Handle h = qv::sock::openWake(err);
    if (h == qv::sock::kInvalidHandle) GlobalSettings::handleError("SharedMemory: eventfd " + GlobalSettings::intToStr(err));
    return h;
}

void closeWake(qv::sock::Handle h) {
    int err = 0;
    qv::sock::closeHandle(h, err);  // nothing waits on it any more
}

}  // namespace

SharedMemory::SharedMemory()
    : listenErr("AllOK"),
      tcpListenerStatus(CV_NOT_RUNNING),
      recvRate(0),
      bufferSize(4096),
      maxConnections(8),
      timeoutSeconds(60),
      handshakeTimeoutMs(0),
      maxPendingPerAddress(0),
      killThreads(false),
      isInitialized(false),
      killListener(false) {
    // These two handles belong to the whole object and last until the destructor, while the slots'
    // own handles are closed and made anew by each initialize.
    listenWake = newWake();
    activity = newWake();
}

SharedMemory::~SharedMemory() {
    clearVectors();
    closeWake(listenWake);
    closeWake(activity);
}

// Holds and look times are measured on the steady clock, so a change of the system time can
// neither stretch nor cut them. The receive windows use epoch seconds instead.
int64_t SharedMemory::steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SharedMemory::wakeAllSlots() const {
    for (qv::sock::Handle h : slotWakes) qv::sock::signalWake(h);
}

// Throws away all slots and builds maxConnections new ones. It deletes the mutexes themselves
// without taking them, so no thread may be using a slot meanwhile.
void SharedMemory::initialize() {
    clearVectors();
    const size_t n = static_cast<size_t>(maxConnections);
    // A slot becomes claimable only once its socket thread runs and waits for
    // a socket; the thread marks it so itself. Marking it here as well would
    // let a claim land before the thread starts, and the thread's own mark
    // would then open the claimed slot a second time.
    threadAvailable.assign(n, false);
    // Atomics can't be copied, so assign won't do: a new vector, its elements starting at false or
    // 0, is swapped in.
    std::vector<std::atomic<bool>>(n).swap(holdsSocket);
    std::vector<std::atomic<bool>>(n).swap(clientIsNew);
    for (std::atomic<bool>& f : clientIsNew) f.store(true);
    disconnectFlag.assign(n, false);
    handshakeDone.assign(n, false);
    theClients.assign(n, nullptr);
    remoteIPs.assign(n, std::string());
    localIPs.assign(n, std::string());
    connectedAt.assign(n, CvTime());
    windows.assign(n, ReceiveWindow{});
    directChunk.assign(n, std::vector<unsigned char>());
    flushChunk.assign(n, std::vector<unsigned char>());
    std::vector<std::atomic<int64_t>>(n).swap(heldUntil);
    std::vector<std::atomic<int64_t>>(n).swap(looksBy);
    // Until a slot's thread publishes its wait, it counts as waiting without limit, so bytes
    // queued with a hold wake it too.
    for (std::atomic<int64_t>& t : looksBy) t.store(INT64_MAX);
    traffic.reset(new std::atomic<bool>[n]());
    callerReading.reset(new std::atomic<bool>[n]());
    received.reset(new std::atomic<bool>[n]());
    released.reset(new std::atomic<bool>[n]());
    for (size_t i = 0; i < n; ++i) {
        recvMutex.push_back(new CvMutex());
        sendMutex.push_back(new CvMutex());
        threadMutex.push_back(new CvMutex());
        socketMutex.push_back(new CvMutex());
        bufferMutex.push_back(new CvMutex());
        recvBuffer.push_back(new CvBytes());
        sendBuffer.push_back(new CvBytes());
        disconnectMutex.push_back(new CvMutex());
        slotWakes.push_back(newWake());
    }
}

// Frees everything initialize made, including sockets still in their slots. It works on empty
// vectors as well, which is why initialize can begin with it.
void SharedMemory::clearVectors() {
    deleteAll(threadMutex);
    deleteAll(socketMutex);
    deleteAll(bufferMutex);
    deleteAll(disconnectMutex);
    deleteAll(recvMutex);
    deleteAll(sendMutex);
    deleteAll(theClients);
    remoteIPs.clear();
    localIPs.clear();
    deleteAll(recvBuffer);
    deleteAll(sendBuffer);
    connectedAt.clear();
    windows.clear();
    directChunk.clear();
    flushChunk.clear();
    heldUntil.clear();
    looksBy.clear();
    traffic.reset();
    callerReading.reset();
    received.reset();
    released.reset();
    for (qv::sock::Handle h : slotWakes) closeWake(h);
    slotWakes.clear();
    threadAvailable.clear();
    holdsSocket.clear();
    clientIsNew.clear();
    disconnectFlag.clear();
    handshakeDone.clear();
}

void SharedMemory::setListenErr(const std::string& text) {
    CvLock lock(listenMutex);
    listenErr = text;
}

std::string SharedMemory::getListenErr() {
    CvLock lock(listenMutex);
    return listenErr;
}

// Asking also claims: the flag is read and cleared under one lock, so of several callers only one
// gets true for a slot. Use peekThreadAvailable to look without claiming.
bool SharedMemory::isThreadAvailable(int slot) {
    CvLock lock(*threadMutex.at(slot));
    const bool was = threadAvailable.at(slot);
    threadAvailable[slot] = false;
    return was;
}

void SharedMemory::makeThreadAvailable(int slot) {
    CvLock lock(*threadMutex.at(slot));
    threadAvailable.at(slot) = true;
}

bool SharedMemory::peekThreadAvailable(int slot) {
    CvLock lock(*threadMutex.at(slot));
    return threadAvailable.at(slot);
}

// Puts a socket in the slot and resets what the last connection left behind. An earlier pointer is
// overwritten, not deleted, so the slot must be empty by then. The addresses are copied because
// getAddresses still has to answer after the socket is deleted.
void SharedMemory::setTheClients(int slot, TCPSock* sock) {
    CvLock lock(*socketMutex.at(slot));
    theClients.at(slot) = sock;
    holdsSocket[slot].store(sock != nullptr);
    remoteIPs[slot] = sock ? sock->getRemoteIP() : std::string();
    localIPs[slot] = sock ? sock->getLocalIP() : std::string();
    received[static_cast<size_t>(slot)].store(false);
    released[static_cast<size_t>(slot)].store(false);
    connectedAt[slot].updateTime();
    wakeSlot(slot);
    signalActivity();
}

uint32_t SharedMemory::connectedFor(int slot) {
    CvLock lock(*socketMutex.at(slot));
    return connectedAt.at(slot).timeElapsed();
}

// Leaves the copied addresses and the received flag in place: they outlive the socket until the
// next setTheClients, or forgetAddresses for the addresses.
void SharedMemory::deleteTheClients(int slot) {
    CvLock lock(*socketMutex.at(slot));
    delete theClients.at(slot);
    theClients[slot] = nullptr;
    holdsSocket[slot].store(false);
    signalActivity();
}

// Uses the slot's socket without a null test, as sendMessage and recvMessage do, so it may be
// called only while the slot holds one. socketHandle and getRemoteIP also accept an empty slot.
bool SharedMemory::connectionIsOpen(int slot) {
    CvLock lock(*socketMutex.at(slot));
    return theClients.at(slot)->connectionOpen();
}

qv::sock::Handle SharedMemory::socketHandle(int slot) {
    CvLock lock(*socketMutex.at(slot));
    TCPSock* s = theClients.at(slot);
    return s ? s->handle() : qv::sock::kInvalidHandle;
}

bool SharedMemory::getRemoteIP(int slot, std::string& out) {
    CvLock lock(*socketMutex.at(slot));
    TCPSock* s = theClients.at(slot);
    if (s == nullptr) return false;
    out = s->getRemoteIP();
    return true;
}

bool SharedMemory::getAddresses(int slot, std::string& remote, std::string& local) {
    CvLock lock(*socketMutex.at(slot));
    if (remoteIPs.at(slot).empty()) return false;
    // A release counts only once the socket is gone: while the slot still holds one, its addresses
    // are given even after releaseClosed.
    if (theClients[slot] == nullptr && released[static_cast<size_t>(slot)].load()) return false;
    remote = remoteIPs[slot];
    local = localIPs[slot];
    return true;
}

void SharedMemory::forgetAddresses(int slot) {
    CvLock lock(*socketMutex.at(slot));
    remoteIPs.at(slot).clear();
    localIPs.at(slot).clear();
}

bool SharedMemory::getRemotePort(int slot, int& out) {
    CvLock lock(*socketMutex.at(slot));
    TCPSock* s = theClients.at(slot);
    if (s == nullptr) return false;
    out = s->getRemotePort();
    return true;
}

int SharedMemory::sendMessage(int slot, unsigned char* data, int len) {
    CvLock lock(*socketMutex.at(slot));
    return theClients.at(slot)->sendMessage(data, len);
}

// Reads at most what is left of this second's rate. With recvRate 100000, bufferSize 4096 and
// 99000 already received, it asks for 1000 bytes; with 99900 received, the 100 left are below
// kMinRead and it returns 0 without touching the socket. A rate of 0 means no limit.
int SharedMemory::recvMessage(int slot, unsigned char* chunk, unsigned long received) {
    CvMutex& m = *socketMutex.at(slot);
    const unsigned long chunkSize = static_cast<unsigned long>(bufferSize);
    unsigned long allowance = chunkSize;
    if (recvRate != 0) {
        const unsigned long rate = static_cast<unsigned long>(recvRate);
        if (received >= rate) return 0;
        allowance = rate - received;
        if (allowance > chunkSize) allowance = chunkSize;
    }
    if (allowance < kMinRead) return 0;
    CvLock lock(m);
    return theClients.at(slot)->recvMessage(chunk, static_cast<int>(allowance));
}

int SharedMemory::recvBufferGetSize(int slot) {
    CvLock lock(*bufferMutex.at(slot));
    return static_cast<int>(recvBuffer.at(slot)->size());
}

void SharedMemory::recvBufferClearData(int slot) {
    CvLock lock(*bufferMutex.at(slot));
    recvBuffer.at(slot)->clear();
}

void SharedMemory::recvBufferAddData(int slot, unsigned char* data, int len) {
    CvLock lock(*bufferMutex.at(slot));
    if (len > 0) recvBuffer.at(slot)->appendBytes(data, static_cast<uint32_t>(len));
}

void SharedMemory::recvBufferGetData(int slot, CvBytes* out) { recvBufferGetData(slot, out, UINT32_MAX); }

// Takes buffered bytes first, then may read the socket directly. With max 1000 and 300 bytes
// buffered, those 300 are taken and up to 700 more are asked of the socket. The new bytes are
// appended to what out already held.
void SharedMemory::recvBufferGetData(int slot, CvBytes* out, uint32_t max) {
    CvMutex& reader = *recvMutex.at(slot);
    const uint32_t had = out->size();
    const bool drained = takeReceived(slot, out, max);
    // Only the holder of the receive lock adds to the buffer, so taking from
    // its front needs no more than the buffer's lock. The socket itself is
    // read only when the buffer is empty and the slot's thread is not
    // reading it this moment: the calling thread never waits for that thread.
    const uint32_t taken = out->size() - had;
    if (!drained || taken >= max || !reader.tryEnterLock()) return;
    // The slot's thread may have added bytes between the first take and the lock. They are older
    // than anything still in the socket, so they are taken before it is read.
    if (takeReceived(slot, out, max - taken)) receiveAtOnce(slot, out, max - (out->size() - had));
    reader.exitLock();
}

bool SharedMemory::takeReceived(int slot, CvBytes* out, uint32_t max) {
    bool wasFull = false;
    bool drained = false;
    {
        CvLock lock(*bufferMutex.at(slot));
        CvBytes* in = recvBuffer.at(slot);
        // Noted before the take, because afterwards the size no longer shows that the reader had
        // stopped. The wake follows once the buffer's lock is free.
        wasFull = in->size() >= static_cast<uint32_t>(CV_MAX_RECV_BACKLOG);
        out->moveFrontFrom(*in, max);
        drained = in->size() == 0;
    }
    // A socket thread that stopped reading at the cap may read again.
    if (wasFull) wakeSlot(slot);
    return drained;
}

// Starts a new count when the epoch second moves on; a clock set back keeps the old count until it
// catches up. The window has no lock of its own, so the caller must hold the slot's recvMutex.
SharedMemory::ReceiveWindow& SharedMemory::currentWindow(int slot) {
    ReceiveWindow& w = windows.at(static_cast<size_t>(slot));
    const int64_t now = qv::thread::epochSeconds();
    if (now > w.second) {
        w.second = now;
        w.received = 0;
    }
    return w;
}

// Two limits stop the reading: this second's rate, and the backlog of bytes the caller has not
// taken. The first ends with the next second, the second when takeReceived makes room.
bool SharedMemory::mayReceive(int slot) {
    {
        CvLock reading(*recvMutex.at(slot));
        const ReceiveWindow& w = currentWindow(slot);
        if (recvRate > 0 && w.received >= static_cast<unsigned long>(recvRate)) return false;
    }
    return recvBufferGetSize(slot) < CV_MAX_RECV_BACKLOG;
}

int SharedMemory::receiveToBuffer(int slot, unsigned char* chunk) {
    // Held from the read until the bytes are in the buffer. Otherwise the calling thread could
    // find the buffer empty, read newer bytes from the socket and deliver them ahead of these.
    CvLock reading(*recvMutex.at(slot));
    ReceiveWindow& w = currentWindow(slot);
    const int n = recvMessage(slot, chunk, w.received);
    if (n > 0) {
        w.received += static_cast<unsigned long>(n);
        recvBufferAddData(slot, chunk, n);
        received[static_cast<size_t>(slot)].store(true);
        signalActivity();
    }
    return n;
}

// The caller must hold recvMutex, which guards the window and directChunk. Bytes read here skip
// recvBuffer but count against the same rate as the slot thread's reads.
int SharedMemory::receiveAtOnce(int slot, CvBytes* out, uint32_t limit) {
    callerReading[static_cast<size_t>(slot)].store(true);
    ReceiveWindow& w = currentWindow(slot);
    std::vector<unsigned char>& chunk = directChunk.at(static_cast<size_t>(slot));
    if (chunk.size() < static_cast<size_t>(bufferSize)) chunk.resize(static_cast<size_t>(bufferSize));
    int n = 0;
    {
        CvLock lock(*socketMutex.at(slot));
        TCPSock* s = theClients.at(slot);
        if (s == nullptr || !s->connectionOpen()) return 0;
        // The slot thread's own allowance, and no more than the caller takes.
        unsigned long allowance = static_cast<unsigned long>(bufferSize);
        if (recvRate != 0) {
            const unsigned long rate = static_cast<unsigned long>(recvRate);
            if (w.received >= rate) return 0;
            allowance = std::min(allowance, rate - w.received);
        }
        // Tested before the cut to the caller's limit, so a caller that wants only 10 bytes still
        // gets a read.
        if (allowance < kMinRead) return 0;
        allowance = std::min<unsigned long>(allowance, limit);
        n = s->recvMessage(chunk.data(), static_cast<int>(allowance));
    }
    if (n > 0) {
        w.received += static_cast<unsigned long>(n);
        out->appendBytes(chunk.data(), static_cast<uint32_t>(n));
        noteTraffic(slot);
        received[static_cast<size_t>(slot)].store(true);
    } else if (n == CV_NOTOPEN) {
        wakeSlot(slot);  // the peer closed: its thread ends the connection now
    }
    return n;
}

void SharedMemory::releaseClosed(int slot) {
    released[static_cast<size_t>(slot)].store(true);
    wakeSlot(slot);
}

void SharedMemory::resetReceiveRate(int slot) {
    CvLock reading(*recvMutex.at(slot));
    windows.at(static_cast<size_t>(slot)) = ReceiveWindow{};
}

bool SharedMemory::takeCallerReading(int slot) {
    // The flag arrays have no bounds check of their own; at() on a vector of the same length
    // throws for a slot out of range.
    windows.at(static_cast<size_t>(slot));
    return callerReading[static_cast<size_t>(slot)].exchange(false);
}

bool SharedMemory::takeTraffic(int slot) {
    windows.at(static_cast<size_t>(slot));
    return traffic[static_cast<size_t>(slot)].exchange(false);
}

int SharedMemory::sendBufferGetSize(int slot) {
    CvLock lock(*bufferMutex.at(slot));
    return static_cast<int>(sendBuffer.at(slot)->size());
}

void SharedMemory::sendBufferClearData(int slot) {
    CvLock lock(*bufferMutex.at(slot));
    sendBuffer.at(slot)->clear();
}

bool SharedMemory::sendBufferAddData(int slot, CvBytes* bytes) {
    CvBytes none;
    return sendBufferAddData(slot, bytes, &none);
}

bool SharedMemory::sendBufferAddData(int slot, CvBytes* first, CvBytes* second) {
    return sendBufferAddData(slot, first->bytes(), first->size(), second->bytes(), second->size());
}

bool SharedMemory::sendBufferAddData(int slot, const uint8_t* first, uint32_t firstCount, const uint8_t* second,
                                     uint32_t secondCount, int64_t hold) {
    bool wasEmpty = false;
    {
        CvLock lock(*bufferMutex.at(slot));
        // Added in 64 bits, so two large counts can't wrap around and slip under the backlog
        // limit.
        const uint64_t adding = static_cast<uint64_t>(firstCount) + secondCount;
        if (adding == 0) return true;
        CvBytes* queue = sendBuffer.at(slot);
        if (queue->size() + adding > static_cast<uint64_t>(CV_MAX_SEND_BACKLOG)) return false;
        // Only bytes that enter an empty queue set the hold and may wake the thread; later ones
        // join those already waiting. A hold of 0 means send now. Both pieces are appended under
        // one lock, so nothing gets between a header and its body.
        wasEmpty = queue->size() == 0;
        if (wasEmpty) heldUntil[slot].store(hold);
        queue->appendBytes(first, firstCount);
        queue->appendBytes(second, secondCount);
    }
    // Read after the hold was stored, as the thread reads the hold after it
    // stored when it looks again: one of the two sees the other.
    if (wasEmpty && (hold == 0 || looksBy[slot].load() > hold)) wakeSlot(slot);
    return true;
}

// Returns how many bytes of the two pieces, taken as one, the socket accepted. That can be fewer
// than all, and 0 when no send was tried or it failed; nothing is queued here.
int SharedMemory::sendAtOnce(int slot, const CvBytes& first, const CvBytes& second) {
    {
        // Bytes still queued go first: then the socket thread sends these too.
        CvLock lock(*bufferMutex.at(slot));
        // Bytes leave the queue only after the socket has taken them, so an empty queue also means
        // that the slot's thread has none half sent.
        if (sendBuffer.at(slot)->size() > 0) return 0;
    }
    const uint32_t total = first.size() + second.size();
    if (total == 0 || total > static_cast<uint32_t>(bufferSize)) return 0;
    // The test against bufferSize is what bounds the copies below, so bufferSize must not exceed
    // this array's length.
    unsigned char frame[65535];
    first.copyOut(0, first.size(), frame);
    second.copyOut(0, second.size(), frame + first.size());
    int n = 0;
    {
        CvLock lock(*socketMutex.at(slot));
        TCPSock* s = theClients.at(slot);
        if (s == nullptr || !s->connectionOpen()) return 0;
        n = s->sendMessage(frame, static_cast<int>(total));
    }
    // A failed send closed the socket: its thread must see that now.
    if (n == CV_NOTOPEN) wakeSlot(slot);
    if (n > 0) noteTraffic(slot);
    return n > 0 ? n : 0;
}

// Copies the front of the queue without removing it: with 10000 bytes queued and a bufferSize of
// 4096, count is 4096 and the queue stays at 10000 until removeSentBytes. An unsent or partly sent
// chunk is thus offered again.
bool SharedMemory::fillOutputBuffer(int slot, int& count, unsigned char* chunk) {
    CvLock lock(*bufferMutex.at(slot));
    const CvBytes* queue = sendBuffer.at(slot);
    const int queued = static_cast<int>(queue->size());
    count = queued < bufferSize ? queued : bufferSize;
    queue->copyOut(0, static_cast<uint32_t>(count), chunk);
    return queued > 0;
}

void SharedMemory::removeSentBytes(int slot, int n) {
    CvLock lock(*bufferMutex.at(slot));
    CvBytes* queue = sendBuffer.at(slot);
    if (n < 0 || static_cast<uint32_t>(n) > queue->size()) GlobalSettings::handleError("SharedMemory::removeSentBytes()");
    queue->removeFront(n);
}

// A result of 0 with offered at 0 means nothing was tried, as the queue is held or empty; with
// offered above 0, the socket was given bytes and took none.
int SharedMemory::sendQueued(int slot, unsigned char* chunk, int& offered) {
    offered = 0;
    std::atomic<int64_t>& until = heldUntil.at(static_cast<size_t>(slot));
    int64_t held = until.load();
    if (held != 0) {
        if (held > steadyNs()) return 0;
        // Over: ours from now on. A hold the caller has set anew meanwhile stays.
        until.compare_exchange_strong(held, 0);
    }
    CvLock sending(*sendMutex.at(slot));
    return sendChunk(slot, chunk, offered, false);
}

int SharedMemory::publishWait(int slot, int waitMs) {
    std::atomic<int64_t>& by = looksBy.at(static_cast<size_t>(slot));
    const int64_t now = steadyNs();
    by.store(waitMs < 0 ? INT64_MAX : now + static_cast<int64_t>(waitMs) * 1000000);
    // Turns the hold into a wait: -1 for no hold, 0 to look again at once, otherwise milliseconds.
    // With 1500000 ns left it gives 2, as a wait of 1 would end with the hold still on.
    const int64_t held = heldUntil[slot].load();
    if (held == 0) return -1;
    // A hold that ran out since the pass looked at the queue: look again at once.
    const int64_t left = held - now;
    return left > 0 ? static_cast<int>((left + 999999) / 1000000) : 0;  // whole milliseconds, rounded up
}

// Sends on the calling thread, ignoring any hold. If the slot's thread has the send lock, that
// thread is already sending, and this returns rather than wait.
void SharedMemory::flushQueued(int slot) {
    CvMutex& sender = *sendMutex.at(slot);
    if (sendBufferGetSize(slot) == 0 || !sender.tryEnterLock()) return;
    std::vector<unsigned char>& chunk = flushChunk.at(static_cast<size_t>(slot));
    if (chunk.size() < static_cast<size_t>(bufferSize)) chunk.resize(static_cast<size_t>(bufferSize));
    int offered = 0;
    int n = 0;
    // Goes on while the socket takes whole chunks: 10000 bytes with a bufferSize of 4096 go as
    // 4096, 4096 and 1808, and then offered is 0. A short or failed send leaves offered above 0,
    // which wakes the slot's thread below.
    do {
        n = sendChunk(slot, chunk.data(), offered, true);
    } while (offered > 0 && n == offered);
    // Nothing is held for us any more. What is left, the socket being full or
    // gone, is the slot's thread's to wait for room or to end the connection.
    heldUntil[slot].store(0);
    sender.exitLock();
    if (offered > 0) wakeSlot(slot);
}

// The caller must hold sendMutex: the chunk is copied, sent and removed under separate locks, and
// a second sender in between would send the same front twice.
int SharedMemory::sendChunk(int slot, unsigned char* chunk, int& offered, bool byCaller) {
    if (!fillOutputBuffer(slot, offered, chunk)) return 0;
    int n = 0;
    {
        CvLock lock(*socketMutex.at(slot));
        TCPSock* s = theClients.at(slot);
        // The calling thread doesn't own the socket, which may have closed or gone since the bytes
        // were queued. The slot's thread passes false and must still hold its socket.
        if (byCaller && (s == nullptr || !s->connectionOpen())) return 0;
        n = s->sendMessage(chunk, offered);
    }
    if (n > 0) {
        removeSentBytes(slot, n);
        if (byCaller) noteTraffic(slot);
    }
    return n;
}

void SharedMemory::setClientIsNew(int slot, bool isNew) { clientIsNew.at(static_cast<size_t>(slot)).store(isNew); }

// Reading clears the flag in the same step, so one new connection is reported once.
bool SharedMemory::getClientIsNew(int slot) { return clientIsNew.at(static_cast<size_t>(slot)).exchange(false); }

void SharedMemory::disconnectThread(int slot) {
    {
        CvLock lock(*disconnectMutex.at(slot));
        // Set before the wake, so the woken thread finds the request when it looks.
        disconnectFlag.at(slot) = true;
    }
    wakeSlot(slot);
}

bool SharedMemory::checkDisconnect(int slot) {
    CvLock lock(*disconnectMutex.at(slot));
    return disconnectFlag.at(slot);
}

// Clears both flags together, since each belongs to a single connection: a mark left over would
// end the slot's next connection or pass its handshake off as done.
void SharedMemory::resetDisconnect(int slot) {
    CvLock lock(*disconnectMutex.at(slot));
    disconnectFlag.at(slot) = false;
    handshakeDone.at(slot) = false;
}

void SharedMemory::setHandshakeDone(int slot) {
    CvLock lock(*disconnectMutex.at(slot));
    handshakeDone.at(slot) = true;
}

bool SharedMemory::getHandshakeDone(int slot) {
    CvLock lock(*disconnectMutex.at(slot));
    return handshakeDone.at(slot);
}

}  // namespace cvlink
