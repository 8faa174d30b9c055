#include "corvel/lowlevel/Object.h"

namespace cvlink {

int Object::numInstances = 0;

}  // namespace cvlink
