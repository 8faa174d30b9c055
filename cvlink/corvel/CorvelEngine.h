// The connection library's engine: numbered connection slots that listen and
// accept, or connect out one at a time, shake hands and then carry framed
// messages. Every call comes from one thread; handshakes advance and received
// messages are cut out of the byte stream only inside those calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/CorvelFSM.h"
#include "corvel/ModuleTypes.h"
#include "corvel/NetworkTools.h"
#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/CvTime.h"
#include "corvel/lowlevel/NetworkEngine.h"
#include "corvel/lowlevel/Object.h"
#include "corvel/lowlevel/PollingConnect.h"

enum CVE_ConnectState {
    CVE_NONE = 0,
    CVE_POLLING_ACTIVE = 1,  // TCP connect under way
    CVE_HANDSHAKING = 2,     // connected, client handshake under way
};

class CorvelEngine : public cvlink::Object {
public:
    CorvelEngine();
    ~CorvelEngine() override;
    CorvelEngine(const CorvelEngine&) = delete;
    CorvelEngine& operator=(const CorvelEngine&) = delete;

    bool setBufferSize(unsigned kb);
    bool setMaxConnections(int n);
    bool enableUDP(uint16_t port);
    // How many connections from one address may wait for their handshake at
    // once (0: no limit; CV_DEFAULT_PENDING_PER_ADDRESS unless set); a further
    // one is closed as it arrives.
    bool setMaxPendingPerAddress(int n);
    bool initialize();

    bool enableTCPListen(int port);
    // True exactly once per connection: in the call in which its handshake
    // completes.
    bool acceptClient(int slot);
    void disableTCPListen();

    bool connectToHost(std::string host, int port);
    // The local slot once connected and shaken hands (serverIndex then holds
    // the server's slot for us); -1 while under way; -3 on failure.
    int checkConnection(int& serverIndex);
    void cancelConnection();

    // True while the connection is open, and after the peer closed it while
    // messages it sent before are still to be read.
    bool isConnected(int slot);
    void sendTCP(int slot, CvBytes& message);
    void modSendTCP(cvlink::ModuleTypes module, int slot, CvBytes& message);
    bool getMessage(int slot, CvBytes& out);
    bool modGetMessage(cvlink::ModuleTypes module, int slot, CvBytes& out);
    void sendUDP(int slot, CvBytes& message);
    void modSendUDP(cvlink::ModuleTypes module, int slot, CvBytes& message);
    void disconnectHost(int slot);
    std::string getRemoteAddr(int slot);
    // Our own address on the slot's connection.
    std::string getLocalAddr(int slot);
    // Waits until something may have happened on a slot (a connection came
    // or went, bytes arrived) since the last wait, or ms milliseconds.
    void waitForActivity(int ms);
    // Ends a waitForActivity at once; any thread may call it.
    void wakeWaiter();
    uint16_t getConnectionNum(int slot) const { return connectionNum.at(static_cast<size_t>(slot)); }
    bool udpEnabled(int slot);
    bool isCongested(int slot) const { return tools->isCongested(slot); }
    int getUnsentBytes(int slot);

    int getMaxConnections() const;
    std::string getErrMsg() const { return tools->getErrMsg(); }
    void setErrMsg(cvlink::ModuleTypes module, const std::string& text);
    void writeLog(cvlink::ModuleTypes module, const std::string& text);
    void enableLogging() { tools->enableLogging(); }
    void displayLogEvents() { tools->displayLogEvents(); }
    bool getIsInitialized() const { return initialized; }

private:
    void run(unsigned slot, bool force);
    int finishPollingConnect();
    int doHandshaking(int& serverIndex);
    void yieldRule();
    void countConnection(int slot);
    // Ends a connection on our side: one whose handshake failed or was given
    // up, or one the caller closes.
    void dropHandshake(int slot);

    std::vector<cvlink::CorvelFSM*> fsms;
    CVE_ConnectState connectState;
    NetworkEngine* engine;
    cvlink::NetworkTools* tools;
    std::vector<uint16_t> connectionNum;
    std::vector<char> pendingAccept;
    PollingConnect poll;
    CvTime timer;
    int pollingIndex;
    int maxConnections;
    bool initialized;
};
