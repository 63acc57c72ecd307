// The exports of the link extension, called by the PC through the link.

#include <cstdint>

#include "devicelink/dispatcher.h"

extern "C" {

/// Block call: the reply is allocated here and freed by the caller.
__attribute__((visibility("default"))) std::int32_t SDCardInvoke(std::uint32_t inputSize, std::uint8_t* input,
                                                                 std::uint32_t* outputSize, std::uint8_t** output,
                                                                 void* /*stream*/) {
    return devicelink::blockInvoke(inputSize, input, outputSize, output);
}

/// Stream call: the reply's length and bytes go to the stream.
__attribute__((visibility("default"))) std::int32_t SDCardStreamInvoke(std::uint32_t inputSize, std::uint8_t* input,
                                                                       std::uint32_t* /*outputSize*/,
                                                                       std::uint8_t** /*output*/, void* stream) {
    return devicelink::streamInvoke(inputSize, input, static_cast<devicelink::RapiStream*>(stream));
}
}
