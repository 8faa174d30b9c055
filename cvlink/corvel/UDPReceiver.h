// Turns received datagrams into a module type, a slot and a body. Keeps one
// UDP id and one sender label per slot and hands out the ids of connections
// this machine accepts.
//
// Datagram: module (1), UDP id (4), side (1: from the server of the
// connection, 0: from its client), body size (2), body; numbers big-endian.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "corvel/LogWriter.h"
#include "corvel/UDPPointer.h"
#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/Object.h"
#include "corvel/lowlevel/UDPSock.h"

namespace cvlink {

constexpr uint32_t CV_UDP_HEADER = 8;

class UDPReceiver : public Object {
public:
    using IDMap = std::multimap<uint32_t, UDPPointer*>;

    UDPReceiver();
    ~UDPReceiver() override;
    UDPReceiver(const UDPReceiver&) = delete;
    UDPReceiver& operator=(const UDPReceiver&) = delete;

    void initialize(LogWriter* log, int slots);
    void newServerConnection(int slot, const std::string& address, unsigned short port);
    void newClientConnection(unsigned int id, int slot, const std::string& address, unsigned short port);
    unsigned int getUdpID(int slot) const { return udpIDs.at(static_cast<size_t>(slot)); }
    // The body of one valid datagram (the caller owns it), or null.
    CvBytes* getMessage(UDPSock& socket, unsigned char& module, bool& udpOK, unsigned int& slot);
    void removeMapEntry(int slot);
    // Puts the slot's placeholder back, so that the datagrams of a peer whose
    // connection has gone no longer reach whoever takes the slot next.
    void releaseSlot(int slot);
    void clearIDMap();
    CvBytes* extractMessage(unsigned char& module, const std::string& address, unsigned short port,
                            unsigned int& slot);
    // The same for a datagram given whole, as if it had just come from address:port.
    CvBytes* extractMessage(const CvBytes& datagram, unsigned char& module, const std::string& address,
                            unsigned short port, unsigned int& slot);
    static std::string makeLabel(const std::string& address, unsigned short port, bool server);
    bool findCorvelIndex(unsigned int id, const std::string& label, unsigned int& slot, IDMap::iterator& entry);

private:
    void log(const std::string& text);
    void registerSlot(uint32_t id, int slot, const std::string& label);
    void registerPlaceholder(int slot);

    LogWriter* logWriter;
    CvBytes* receiveBuffer;
    std::vector<uint32_t> udpIDs;
    IDMap idMap;
    std::vector<std::string> labels;
    uint32_t nextID;
    uint32_t maxID;
};

}  // namespace cvlink
