#pragma once
// The pictures of the map page's dashboard and of its POI button: the manoeuvre pictures, the GPS signal bars,
// the roll-up switch of the panel, and the POI button's halves and curiosity frames.

#include "platform/gfx/bitmap.h"

namespace skinart {

/// The 36 manoeuvre pictures side by side, each `width` x `height`, in the order of the dashboard's frame numbers.
platform::BitmapRef manoeuvreStrip(int width, int height);
/// Five frames of signal bars: no signal, then one to four bars lit.
platform::BitmapRef signalStrip(int size);
/// Four frames of the battery: full, half, low, on external power.
platform::BitmapRef batteryStrip(int size);
/// Two frames of the panel's switch: the panel shown (tap to roll it up), rolled up (tap to roll it out).
platform::BitmapRef rollStrip(int width, int height);
/// The POI button's background: the warning half on the left, the curiosity half on the right.
platform::BitmapRef poiButtonHalves(int half, int height);
/// Five frames of the curiosity half: play, playing, play (not yet ready), list, list (not yet ready).
platform::BitmapRef curiosityStrip(int size);

}  // namespace skinart
