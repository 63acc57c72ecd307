// A module of the product that exports no factory of applications.

#include "platform/os/library.h"

WENDAR_MODULE_VERSION(1, 0, 0, 0, "1.0");

extern "C" int notAFactory() { return 0; }
