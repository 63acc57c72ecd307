#pragma once

// The device's power as the program uses it: the idle hold and the suspend.
// A device falls idle (dims and then suspends) when nothing keeps it awake;
// while the program guides a driver it holds the device awake through the
// device's power service and lets go when the guidance ends or the program
// stops. A device without a power service is never held and never suspended.

namespace device {

/// Starts the device's idle time anew: the device is held awake until `letDeviceIdle`.
void systemIdleTimerReset();
/// Holds the device awake; holding it again changes nothing.
void holdDeviceAwake();
/// Lets the device fall idle again.
void letDeviceIdle();
bool isDeviceHeldAwake();

/// Suspends the device. When the suspend has been made, the device's wake-up is signalled as it wakes
/// (the wake-up notifications of the program fire). False when the device refuses or has no power service;
/// the program then goes on as it was.
bool suspendDevice();

}  // namespace device
