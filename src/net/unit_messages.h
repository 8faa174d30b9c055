// The unit commands' bodies live with every other message's in the codec.
#pragma once

#include "net/netcodec.h"
