// One outgoing TCP connection at a time, started and then polled without
// waiting; once connected, the socket goes to a free slot of the thread layer.
#pragma once

#include <string>

#include "corvel/lowlevel/NetworkEngine.h"
#include "corvel/lowlevel/Object.h"
#include "corvel/lowlevel/TCPSock.h"

class PollingConnect : public cvlink::Object {
public:
    PollingConnect();
    ~PollingConnect() override;
    PollingConnect(const PollingConnect&) = delete;
    PollingConnect& operator=(const PollingConnect&) = delete;

    bool connectToHost(const std::string& host, int port, NetworkEngine* engine);
    bool connectToHost(const std::string& host, int port, NetworkEngine& engine) {
        return connectToHost(host, port, &engine);
    }
    // A slot (0 or more) once connected and handed over; -1 while connecting;
    // -3 on failure or when no attempt is under way.
    int checkConnection();
    void cancel();
    std::string getErrMsg() const { return errMsg; }

private:
    void dropSocket();

    cvlink::TCPSock* oneClient;
    NetworkEngine* engine;
    std::string errMsg;
    bool idle;
};
