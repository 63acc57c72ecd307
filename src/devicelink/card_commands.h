#pragma once

// The handlers of the link extension's commands. Each writes its reply into
// a buffer of `capacity` UTF-16 units (always zero-terminated) and returns 1
// on success, 0 on failure; a failure leaves its reason in lastError().

#include <cstddef>
#include <string_view>

#include "platform/os/error.h"

namespace devicelink {

int isSDCardAvailable(char16_t* reply, std::size_t capacity);
int isSDCardAvailable20(std::u16string_view folder, char16_t* reply, std::size_t capacity);
int getStorageMemory(std::u16string_view folder, char16_t* reply, std::size_t capacity);
int getSDCards(char16_t* reply, std::size_t capacity);
int getSDCardPath(char16_t* reply, std::size_t capacity);
int getSDCardMemory(char16_t* reply, std::size_t capacity);
int getDeviceName(char16_t* reply, std::size_t capacity);
int getDevicePlatform(char16_t* reply, std::size_t capacity);

/// The calling thread's last error number, as the handlers leave it.
platform::Error lastError();
void setLastError(platform::Error error);

}  // namespace devicelink
