#include "corvel/HeaderPro.h"

#include <cstring>

#include "corvel/lowlevel/GlobalSettings.h"

namespace cvlink {

namespace {
constexpr uint32_t kHeaderSize = 6;  // "COR", the module type, the body's length
}  // namespace

HeaderPro::HeaderPro(LogWriter* log, MessagePool* spare)
    : pool(spare),
      message(newMessage()),
      logWriter(log),
      state(CVHE_GET_HEADER),
      subState(CVHE_START),
      bytesLeft(0),
      moduleType(0),
      logHeaderErrors(true) {}

HeaderPro::~HeaderPro() { delete message; }

void HeaderPro::addData(const CvBytes& bytes) {
    if (bytes.size() > 0) input.append(bytes);
}

void HeaderPro::takeData(CvBytes& bytes) { input.moveFrontFrom(bytes, bytes.size()); }

void HeaderPro::reset() {
    message->clear();
    sizeBytes.clear();
    input.clear();
    headerBytes.clear();
    replay.clear();
    state = CVHE_GET_HEADER;
    subState = CVHE_START;
    bytesLeft = 0;
    moduleType = 0;
    logHeaderErrors = true;
}

CvBytes* HeaderPro::getMessage(unsigned char& moduleTypeOut) {
    bool complete = false;
    while (!complete && pending() > 0) {
        // Bodies and runs of bytes that start no frame move in blocks; the
        // header bytes, and bytes parsed again after a header error, one by one.
        if (replay.size() == 0 && state == CVHE_GET_MESSAGE) {
            complete = takeBody();
            continue;
        }
        if (replay.size() == 0 && state == CVHE_GET_HEADER && subState == CVHE_START) {
            if (skipToMagic()) continue;
            if (takeHeader(complete)) continue;
        }
        CvBytes& from = replay.size() > 0 ? replay : input;
        const unsigned char b = from.getByte(0);
        from.removeFront(1);
        switch (state) {
        case CVHE_GET_HEADER:
            parseHeader(b);
            break;
        case CVHE_GET_SIZE:
            complete = parseSize(b);
            break;
        case CVHE_GET_MESSAGE:
            complete = parseMessage(b);
            break;
        default:
            GlobalSettings::handleError("HeaderPro::getMessage(): encountered an unknown state");
        }
    }
    if (!complete) return nullptr;
    state = CVHE_GET_HEADER;
    subState = CVHE_START;
    logHeaderErrors = true;
    headerBytes.clear();
    moduleTypeOut = moduleType;
    CvBytes* done = message;
    message = newMessage();
    return done;
}

bool HeaderPro::takeBody() {
    const uint32_t n = input.size() < bytesLeft ? input.size() : bytesLeft;
    message->moveFrontFrom(input, n);
    bytesLeft = static_cast<uint16_t>(bytesLeft - n);
    return bytesLeft == 0;
}

// A whole, well-formed header at the front of the input is read at once,
// with the same outcome as its six bytes one by one.
bool HeaderPro::takeHeader(bool& complete) {
    if (input.size() < kHeaderSize) return false;
    const uint8_t* at = input.bytes();
    if (at[0] != 'C' || at[1] != 'O' || at[2] != 'R') return false;
    moduleType = at[3];
    bytesLeft = static_cast<uint16_t>(at[4] * 256 + at[5]);
    input.removeFront(static_cast<int32_t>(kHeaderSize));
    message->clear();
    if (bytesLeft == 0) {
        complete = true;  // an empty message
    } else {
        state = CVHE_GET_MESSAGE;
        subState = 0;
    }
    return true;
}

// Bytes before the next 'C' start no frame: each would fail the header
// alone, so they go at once, with the one log line the first of them gives.
bool HeaderPro::skipToMagic() {
    const uint8_t* at = input.bytes();
    const void* c = std::memchr(at, 'C', input.size());
    const uint32_t skip = c ? static_cast<uint32_t>(static_cast<const uint8_t*>(c) - at) : input.size();
    if (skip == 0) return false;
    headerBytes.clear();
    headerBytes.appendByte(at[0]);
    logHeaderError();
    headerBytes.clear();
    input.removeFront(static_cast<int32_t>(skip));
    return true;
}

void HeaderPro::parseHeader(unsigned char b) {
    headerBytes.appendByte(b);
    switch (subState) {
    case CVHE_START:
        if (b == 'C')
            subState = CVHE_BYTE2;
        else
            handleHeaderError();
        break;
    case CVHE_BYTE2:
        if (b == 'O')
            subState = CVHE_BYTE3;
        else
            handleHeaderError();
        break;
    case CVHE_BYTE3:
        if (b == 'R')
            subState = CVHE_MODTYPE;
        else
            handleHeaderError();
        break;
    case CVHE_MODTYPE:
        moduleType = b;
        subState = CVHE_START;
        state = CVHE_GET_SIZE;
        break;
    default:
        GlobalSettings::handleError("HeaderPro::parseHeader(): encountered an unknown state");
    }
}

bool HeaderPro::parseSize(unsigned char b) {
    switch (subState) {
    case 0:
        sizeBytes.clear();
        sizeBytes.appendByte(b);
        subState = 1;
        return false;
    case 1:
        sizeBytes.appendByte(b);
        bytesLeft = static_cast<uint16_t>(sizeBytes.getByte(0) * 256 + sizeBytes.getByte(1));
        message->clear();
        if (bytesLeft == 0) return true;  // an empty message
        subState = 0;
        state = CVHE_GET_MESSAGE;
        return false;
    default:
        GlobalSettings::handleError("HeaderPro::parseSize(): encountered an unknown state");
    }
}

bool HeaderPro::parseMessage(unsigned char b) {
    if (bytesLeft == 0) GlobalSettings::handleError("HeaderPro::parseMessage(): was called when bytesLeft == 0");
    --bytesLeft;
    message->appendByte(b);
    return bytesLeft == 0;
}

void HeaderPro::logHeaderError() {
    if (!logHeaderErrors) return;
    logHeaderErrors = false;
    if (logWriter)
        logWriter->writeLog("Got invalid header: " + headerBytes.getAsString() +
                            " Header size: " + GlobalSettings::intToStr(headerBytes.size()));
}

void HeaderPro::handleHeaderError() {
    logHeaderError();
    headerBytes.removeFront(1);
    // The rest goes back in front of any bytes still waiting to be parsed
    // again, so no byte is skipped in the search for the magic.
    if (headerBytes.size() > 0) replay.insert(headerBytes);
    subState = CVHE_START;
    headerBytes.clear();
}

}  // namespace cvlink
