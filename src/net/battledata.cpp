#include "net/battledata.h"

#include <vector>

#include "core/battle.h"
#include "core/ostrel.h"

void battledata_message(const battleparams& p, CvBytes& out) {
    out.clear();
    for (uint8_t b : battledata_body(p)) out.appendByte(b);
    out.compress(9);
    out.insertByte(NET_BATTLEDATA);
}

bool get_battledata(CvBytes* data) {
    if (!data->decompress()) {
        ostdebug("Error: battle data refused: " + data->getErrMsg());
        return false;
    }
    std::vector<uint8_t> body(data->size());
    for (uint32_t i = 0; i < data->size(); ++i) body[i] = data->getByte(int32_t(i));
    return take_battledata(body);
}
