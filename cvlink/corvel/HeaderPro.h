// Incremental parser of the TCP frame: "COR", a module-type byte, a 16-bit
// big-endian length and the body. Takes the received stream in pieces of any
// size, hands out one whole message at a time, and after bytes that form no
// header searches for the magic again one byte further on.
#pragma once

#include <cstdint>

#include "corvel/LogWriter.h"
#include "corvel/MessagePool.h"
#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/Object.h"

namespace cvlink {

enum HeadProState { CVHE_GET_HEADER = 0, CVHE_GET_SIZE = 1, CVHE_GET_MESSAGE = 2 };
enum HeadProSubState { CVHE_START = 0, CVHE_BYTE2 = 1, CVHE_BYTE3 = 2, CVHE_MODTYPE = 3, CVHE_MODID = 4 };

class HeaderPro : public Object {
public:
    // Messages are taken from the pool when one is given (it must outlive
    // the parser), else made new.
    explicit HeaderPro(LogWriter* log, MessagePool* pool = nullptr);
    ~HeaderPro() override;
    HeaderPro(const HeaderPro&) = delete;
    HeaderPro& operator=(const HeaderPro&) = delete;

    void addData(const CvBytes& bytes);
    // The same, moving the bytes out of the caller's buffer instead of copying them.
    void takeData(CvBytes& bytes);
    // Bytes held and not parsed yet.
    uint32_t pending() const { return input.size() + replay.size(); }
    // The next whole message (the caller owns it) and its module type, or null
    // with moduleTypeOut untouched when no frame is complete yet.
    CvBytes* getMessage(unsigned char& moduleTypeOut);
    // Forgets every partial frame; called when a new connection takes the slot,
    // so that a frame cut short never runs on into the next connection.
    void reset();

private:
    void parseHeader(unsigned char b);
    bool parseSize(unsigned char b);
    bool parseMessage(unsigned char b);
    void handleHeaderError();
    void logHeaderError();
    bool skipToMagic();
    bool takeHeader(bool& complete);
    bool takeBody();

    CvBytes* newMessage() { return pool ? pool->take() : new CvBytes(); }

    MessagePool* pool;
    CvBytes* message;
    LogWriter* logWriter;
    CvBytes sizeBytes;
    CvBytes input;
    CvBytes headerBytes;
    CvBytes replay;
    HeadProState state;
    int subState;  // a HeadProSubState, or the count of length bytes in CVHE_GET_SIZE
    uint16_t bytesLeft;
    uint8_t moduleType;
    bool logHeaderErrors;
};

}  // namespace cvlink
