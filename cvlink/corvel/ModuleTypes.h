// The module-type byte of every frame and datagram, and the key of the
// message stores.
#pragma once

namespace cvlink {

enum ModuleTypes : unsigned char {
    CV_MOD_CORV = 0,  // every application message
    CV_MOD_JOIN = 1,  // handshake: the client's join
    CV_MOD_HACK = 2,  // handshake: the server's acknowledgement
    CV_MOD_SYNC = 6,  // reserved
    CV_MOD_CMND = 7,  // reserved
};

}  // namespace cvlink
