#pragma once

#include <string>

/// Sends the window what a desktop's window manager sends when its close button is pressed; false when the
/// display could not be reached.
bool pressCloseButton(const std::string& window);
