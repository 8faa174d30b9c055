// Everything a user of the connection library includes.
#pragma once

#include "CvConnect.h"
#include "corvel/CorvelEngine.h"
#include "corvel/ModuleTypes.h"
#include "corvel/lowlevel/CVError.h"
#include "corvel/lowlevel/CvBytes.h"
#include "corvel/lowlevel/CvTime.h"
