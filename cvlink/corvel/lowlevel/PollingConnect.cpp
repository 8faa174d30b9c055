/*
 * Carries one socket from the start of a connect to its handover or its deletion. Between calls,
 * oneClient is set exactly while idle is false. checkConnection leaves both alone while the
 * attempt is still running, and on success gives the socket to the engine, so the destructor and
 * cancel delete only a socket that was never handed over.
 */
#include "corvel/lowlevel/PollingConnect.h"

#include "corvel/lowlevel/GlobalSettings.h"

PollingConnect::PollingConnect() : oneClient(nullptr), engine(nullptr), errMsg("AllOK"), idle(true) {}

PollingConnect::~PollingConnect() { delete oneClient; }

void PollingConnect::dropSocket() {
    delete oneClient;
    oneClient = nullptr;
}

bool PollingConnect::connectToHost(const std::string& host, int port, NetworkEngine* eng) {
    if (!idle) {
        errMsg = "This object is already handling a connect";
        return false;
    }
    engine = eng;
    if (oneClient != nullptr) cvlink::GlobalSettings::handleError("PollingConnect::connectToHost(): oneClient != NULL");
    oneClient = new cvlink::TCPSock();
    if (oneClient->connectToHost(host, port)) {
        idle = false;
        return true;
    }
    errMsg = oneClient->getErrMsg();
    dropSocket();
    return false;
}

int PollingConnect::checkConnection() {
    if (idle) {
        errMsg = "This PollingConnect isn't handling a connection - use connectToHost()";
        return -3;
    }
    const int state = oneClient->checkConnection();
    if (state == -1) return -1;
    // Every state but -1 ends the attempt, whatever follows, so idle is set before the failure and
    // full-engine returns: a new connectToHost is accepted straight after them.
    idle = true;
    if (state < 0) {
        errMsg = oneClient->getErrMsg();
        dropSocket();
        return -3;
    }
    const int slot = engine->findConnectThread(oneClient);
    if (slot < 0) {
        errMsg = "Would exceed the maximum number of connections.";
        dropSocket();
        return -3;
    }
    oneClient = nullptr;  // the slot's socket thread owns it now
    return slot;
}

void PollingConnect::cancel() {
    if (idle) return;
    idle = true;
    dropSocket();
}
