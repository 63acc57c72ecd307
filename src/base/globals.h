#pragma once

// The process-wide values of the base library: the angle constants, and the
// objects that every program makes first thing in `main` (the scratch buffer
// stacks and the block codecs). Each is made on first use when `main` did not
// make it, and goes at exit in the reverse order of making.

#include "base/codec/compress.h"

namespace base {

/// Angles are derived from pi in single precision, as stored values expect.
inline constexpr double kPiSingle = static_cast<double>(3.14159265358979323846f);
inline constexpr double kQuarterTurn = static_cast<double>(static_cast<float>(3.14159265358979323846 / 4));
inline constexpr double kDegreesToRadians = kPiSingle / 180.0;
inline constexpr double kRadiansToDegrees = 180.0 / kPiSingle;

enum class ProgramFlavour {
    pc,         // the PC programs and the device link: full buffer stacks with locks
    deviceApp,  // the device program: small, empty, unlocked stacks; its platform's code pages
};

/// Makes the base library's globals in their order: the three buffer stacks,
/// then the codecs (zlib, LZO, the prefix code). Nothing is read from files
/// or settings. Called once, before any other thread starts.
void initBaseGlobals(ProgramFlavour flavour);

/// The program's codec of a kind: zlib (1) and LZO (2); null for every other kind.
CPCompress* getCodec(int kind);
/// The codecs live until exit; giving one back does nothing.
inline void releaseCodec(CPCompress*) {}

}  // namespace base
