/*
 * Helpers that play both ends of a connection from one thread by polling until a condition holds
 * or the patience runs out. They also build the handshake frames a raw peer sends or expects, byte
 * by byte, and collect the log text.
 */
#include "engine_util.h"

#include <filesystem>
#include <fstream>
#include <sstream>

Link connectEngines(CorvelEngine& server, CorvelEngine& client, int port) {
    Link link;
    if (!client.connectToHost("127.0.0.1", port)) return link;
    int result = -1;
    int index = -1;
    loopback::eventually([&] {
        const int s = acceptAny(server);
        // acceptClient reports a client once, so the slot is kept when seen; later passes return
        // -1 and must not overwrite it.
        if (s >= 0) link.serverSlot = s;
        if (result == -1) result = client.checkConnection(index);
        // A failed client ends the wait at once, as the server may then have nothing to report.
        return result != -1 && (link.serverSlot >= 0 || result < 0);
    });
    if (result >= 0) {
        link.clientSlot = result;
        link.serverIndex = index;
    }
    return link;
}

int acceptAny(CorvelEngine& server) {
    int got = -1;
    for (int s = 0; s < server.getMaxConnections(); ++s)
        if (server.acceptClient(s)) got = s;
    return got;
}

loopback::Bytes awaitJoin(CorvelEngine& client, loopback::RawPeer& far) {
    loopback::Bytes join;
    int index = -1;
    loopback::eventually([&] {
        if (client.checkConnection(index) != -1) return true;
        loopback::Bytes more = far.take();
        join.insert(join.end(), more.begin(), more.end());
        return join.size() >= 13;
    });
    return join;
}

bool waitMessage(CorvelEngine& e, int slot, CvBytes& out) {
    return loopback::eventually([&] { return e.getMessage(slot, out); });
}

loopback::Bytes joinFrame(const std::string& version, uint8_t offer, uint16_t port) {
    loopback::Bytes body = loopback::text(version);
    body.push_back(offer);
    body.push_back(static_cast<uint8_t>(port >> 8));
    body.push_back(static_cast<uint8_t>(port));
    return loopback::frame(cvlink::CV_MOD_JOIN, body);
}

loopback::Bytes ackFrame(uint8_t udp, uint16_t port, uint32_t id, uint16_t slot) {
    loopback::Bytes body = {udp,
                            static_cast<uint8_t>(port >> 8),
                            static_cast<uint8_t>(port),
                            static_cast<uint8_t>(id >> 24),
                            static_cast<uint8_t>(id >> 16),
                            static_cast<uint8_t>(id >> 8),
                            static_cast<uint8_t>(id),
                            static_cast<uint8_t>(slot >> 8),
                            static_cast<uint8_t>(slot)};
    return loopback::frame(cvlink::CV_MOD_HACK, body);
}

std::string logFiles() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        if (e.path().filename().string().rfind("corvel_log", 0) != 0) continue;
        std::ifstream in(e.path());
        std::stringstream ss;
        ss << in.rdbuf();
        all += ss.str();
    }
    return all;
}
