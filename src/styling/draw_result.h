#pragma once

// Why a failed drawing step needs no answer of its own.

namespace styling {

/// The map and its overlays are drawn whole in every frame, so a part that fails to draw is missing from one frame
/// only; the caller has nothing to undo and nothing to report.
inline constexpr const char* kRedrawnNextFrame =
    "a part that fails to draw stays unpainted in this frame; the next frame draws it again";

}  // namespace styling
