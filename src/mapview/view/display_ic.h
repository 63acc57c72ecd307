#pragma once

// The screen's information context, shared by the map code to turn
// hundredths of a millimetre into pixels; made on first use and deleted when
// the system colours change.

namespace styling {
class CPDC;
}

namespace mapview {

styling::CPDC* getDisplayIC();
void deleteDisplayIC();

/// Whether the left mouse button is held down now (kept by the map windows from their input).
bool isLeftButtonDown();
void setLeftButtonDown(bool down);

}  // namespace mapview
