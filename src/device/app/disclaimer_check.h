#pragma once
// The start-up checks that may show the disclaimer page: the usage
// disclaimer until the user has accepted it, and the notice that the Polish
// map data have grown old, at most once in the settings' span between notices.

namespace device {

/// Mode 0 the usage disclaimer, 1 the data-age notice. 1 when it showed the disclaimer page; 0 without the
/// settings or the view, and for other modes (which only set the page's mode).
int showDisclaimerIfDue(int mode);

}  // namespace device
