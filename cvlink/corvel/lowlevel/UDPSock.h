// The engine's UDP socket: opened on a local port, sends one datagram to a
// host and port, receives one datagram with its sender's address and port.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "corvel/lowlevel/CVError.h"
#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/Object.h"
#include "platform/sockets.h"

constexpr uint32_t CV_MAX_UDP = 65535;

class UDPSock : public cvlink::Object {
public:
    UDPSock();
    ~UDPSock() override;
    UDPSock(const UDPSock&) = delete;
    UDPSock& operator=(const UDPSock&) = delete;

    bool openSocket(int port);
    void closeSocket();
    // Bytes sent, or a CVError code. A datagram longer than the buffer is
    // refused with CV_MSGTOOLONG, never sent cut short.
    int sendData(const std::string& host, int port, CvBytes* data);
    int sendData(const std::string& host, int port, CvBytes& data) { return sendData(host, port, &data); }
    // Bytes of one datagram, CV_BUSYUNREACHABLE when none waits, CV_NOTOPEN
    // when the socket is not open or failed. Datagrams that are empty, longer
    // than the buffer or from a sender that cannot be named are dropped.
    int recvData(std::string& address, int& port, CvBytes* data);
    int recvData(std::string& address, int& port, CvBytes& data) { return recvData(address, port, &data); }
    void setBufferSize(unsigned int size);
    std::string getErrMsg() const { return errMsg; }

private:
    bool failOpen(const std::string& text, int code);

    qv::sock::Handle sock;
    std::vector<unsigned char> datagramBuffer;
    std::string errMsg;
    int localPort;
    uint16_t bufferSize;
    bool socketOpen;
    bool socketReady;
};
