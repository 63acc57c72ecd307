#pragma once

// Files for the styling tests: 8-bit text files on disk, opened the way the
// kernel opens its styling files.

#include "support/host_files.h"

namespace stylingtest {

using testsupport::openFile;
using testsupport::programPath;
using testsupport::readBytes;
using testsupport::writeBytes;

}  // namespace stylingtest
