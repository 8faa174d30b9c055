/*
 * Matches a datagram's UDP id and sender label to the slot registered under both, and hands out
 * the body only if its stated size fits too. udpIDs and labels keep the key by which a slot's map
 * entry is found again, so a slot's old entry is removed before its new one is registered.
 * initialize comes before any registration, because it sizes those two lists. A datagram that
 * fails a check is logged and dropped.
 */
#include "corvel/UDPReceiver.h"

#include <cstdlib>

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

UDPReceiver::UDPReceiver() : logWriter(nullptr), receiveBuffer(new CvBytes()), nextID(0), maxID(4294967295u) {}

UDPReceiver::~UDPReceiver() {
    clearIDMap();
    delete receiveBuffer;
}

void UDPReceiver::log(const std::string& text) {
    // Without a log writer, as before initialize, the text is dropped.
    if (logWriter) logWriter->writeLog(text);
}

void UDPReceiver::initialize(LogWriter* log, int slots) {
    logWriter = log;
    // The largest start is 65535 * 65535 = 4294836225, which still fits 32 bits.
    nextID = static_cast<uint32_t>(std::rand() % 65536) * 65535u;
    udpIDs.assign(static_cast<size_t>(slots), 0);
    labels.assign(static_cast<size_t>(slots), std::string());
    clearIDMap();
    for (int n = 0; n < slots; ++n) registerPlaceholder(n);
}

void UDPReceiver::registerPlaceholder(int slot) {
    // A label from makeLabel has a colon before the port, so a datagram with id 3 cannot match
    // "DUMMY LABEL3".
    registerSlot(static_cast<uint32_t>(slot), slot, "DUMMY LABEL" + GlobalSettings::intToStr(slot));
}

void UDPReceiver::releaseSlot(int slot) {
    // Must go first: registerPlaceholder overwrites the id and label by which the old entry is
    // found.
    removeMapEntry(slot);
    registerPlaceholder(slot);
}

void UDPReceiver::registerSlot(uint32_t id, int slot, const std::string& label) {
    udpIDs.at(static_cast<size_t>(slot)) = id;
    labels.at(static_cast<size_t>(slot)) = label;
    // The map owns the pointer until removeMapEntry or clearIDMap deletes it. Slots may share an
    // id; the multimap keeps an entry for each.
    idMap.insert({id, new UDPPointer(static_cast<unsigned int>(slot), label)});
}

void UDPReceiver::newServerConnection(int slot, const std::string& address, unsigned short port) {
    removeMapEntry(slot);
    registerSlot(nextID, slot, makeLabel(address, port, true));
    // After 4294967295 the ids go on from 0.
    nextID = nextID < maxID ? nextID + 1 : 0;
}

void UDPReceiver::newClientConnection(unsigned int id, int slot, const std::string& address, unsigned short port) {
    removeMapEntry(slot);
    registerSlot(id, slot, makeLabel(address, port, false));
}

void UDPReceiver::removeMapEntry(int slot) {
    const std::string label = labels.at(static_cast<size_t>(slot));
    const uint32_t id = udpIDs.at(static_cast<size_t>(slot));
    unsigned int found = 0;
    IDMap::iterator entry;
    if (!findCorvelIndex(id, label, found, entry)) {
        log("Tried to remove UDPReceiver map entry " + GlobalSettings::intToStr(slot) + ", but no entry was found!");
        return;
    }
    // If two slots have the same id and label, the lookup stops at the first; an entry of another
    // slot is left in place.
    if (found != static_cast<unsigned int>(slot)) {
        log("Tried to remove UDPReceiver map entry for connection " + GlobalSettings::intToStr(slot) +
            ", but found entry for connection " + GlobalSettings::intToStr(found));
        return;
    }
    delete entry->second;
    idMap.erase(entry);
}

void UDPReceiver::clearIDMap() {
    for (auto& e : idMap) delete e.second;
    idMap.clear();
}

std::string UDPReceiver::makeLabel(const std::string& address, unsigned short port, bool server) {
    // The last letter is this machine's role, so port 4000 ends in ":4000s" where it is the server
    // and ":4000c" where it is the client.
    return address + ":" + GlobalSettings::intToStr(port) + (server ? "s" : "c");
}

bool UDPReceiver::findCorvelIndex(unsigned int id, const std::string& label, unsigned int& slot,
                                  IDMap::iterator& entry) {
    slot = 0;
    // The first entry with this id, if there is one; entries with equal ids follow it, and the
    // label decides among them. On success entry can be erased by the caller.
    entry = idMap.lower_bound(id);
    if (entry == idMap.end() || entry->first != id) {
        log("UDPReceiver note: orphaned UDP packet " + GlobalSettings::intToStr(id));
        return false;
    }
    for (; entry != idMap.end(); ++entry) {
        if (entry->first != id) {
            log("UDPReceiver error: IP address not found");
            return false;
        }
        if (entry->second->getLabel() == label) {
            slot = entry->second->getThreadPos();
            return true;
        }
    }
    log("UDPReceiver error: IP address " + label + " not found.");
    return false;
}

CvBytes* UDPReceiver::getMessage(UDPSock& socket, unsigned char& module, bool& udpOK, unsigned int& slot) {
    std::string address;
    int port = 0;
    const int n = socket.recvData(address, port, receiveBuffer);
    if (n >= 1) return extractMessage(module, address, static_cast<unsigned short>(port), slot);
    // Other results below 1 leave udpOK as it was; nothing here sets it back to true.
    if (n == CV_NOTOPEN) udpOK = false;
    return nullptr;
}

CvBytes* UDPReceiver::extractMessage(const CvBytes& datagram, unsigned char& module, const std::string& address,
                                     unsigned short port, unsigned int& slot) {
    receiveBuffer->clear();
    receiveBuffer->append(datagram);
    return extractMessage(module, address, port, slot);
}

CvBytes* UDPReceiver::extractMessage(unsigned char& module, const std::string& address, unsigned short port,
                                     unsigned int& slot) {
    CvBytes& d = *receiveBuffer;
    // Checked before any read, since getByte throws past the end.
    if (d.size() < CV_UDP_HEADER) {
        log("Got a UDP message smaller than the header size");
        return nullptr;
    }
    const unsigned char mod = d.getByte(0);
    uint32_t id = 0;
    d.extractVariable<uint32_t>(1, id);
    const unsigned char side = d.getByte(5);
    // The body size now lies at offset 0.
    d.removeFront(6);
    if (side > 1) {
        log("Got a UDP message with an invalid client/server byte");
        return nullptr;
    }
    // Sent by the client of the connection: this machine is its server.
    const std::string label = makeLabel(address, port, side == 0);
    IDMap::iterator entry;
    unsigned int found = 0;
    if (!findCorvelIndex(id, label, found, entry)) return nullptr;
    uint16_t bodySize = 0;
    d.extractVariable<uint16_t>(0, bodySize);
    d.removeFront(2);
    // For 11 bytes received, 6 and then 2 are taken off, so the size field must say 3. A body of 0
    // bytes is valid and gives an empty buffer, not null.
    if (d.size() != bodySize) {
        log("Got a UDP message with body size " + GlobalSettings::intToStr(d.size()) + ", should have been " +
            GlobalSettings::intToStr(bodySize));
        return nullptr;
    }
    // module and slot are written only once every check has passed.
    module = mod;
    slot = found;
    CvBytes* body = receiveBuffer;
    // The caller now owns the old buffer, so the next datagram needs a new one. After a failed
    // check the old one stays in use.
    receiveBuffer = new CvBytes();
    return body;
}

}  // namespace cvlink
