#include "core/player.h"

#include "platform/ol.h"

_player player[4];
_character* currentcharacter[4] = {nullptr, nullptr, nullptr, nullptr};
std::vector<_character*> character;

void _character::destroy() {
    if (picture) {
        picture->Destroy(false);
        delete picture;
        picture = nullptr;
    }
}
