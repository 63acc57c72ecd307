#include "devicelink/dispatcher.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "devicelink/card_commands.h"

namespace devicelink {

namespace {

constexpr std::u16string_view kUnknownCommand = u"Unknown Command String passed in.";

using BareHandler = int (*)(char16_t*, std::size_t);
using ArgumentHandler = int (*)(std::u16string_view, char16_t*, std::size_t);

struct BareCommand {
    std::u16string_view name;
    BareHandler handler;
};
struct ArgumentCommand {
    std::u16string_view name;
    ArgumentHandler handler;
};

constexpr std::array<BareCommand, 6> kBareCommands = {{{u"GetSDCardPath", getSDCardPath},
                                                       {u"IsSDCardAvailable", isSDCardAvailable},
                                                       {u"GetSDCards", getSDCards},
                                                       {u"GetSDCardMemory", getSDCardMemory},
                                                       {u"GetDeviceName", getDeviceName},
                                                       {u"GetDevicePlatform", getDevicePlatform}}};
constexpr std::array<ArgumentCommand, 2> kArgumentCommands = {
    {{u"IsSDCardAvailable20", isSDCardAvailable20}, {u"GetStorageMemory", getStorageMemory}}};

std::uint32_t textBytes(const char16_t* text) {
    return static_cast<std::uint32_t>((std::u16string_view(text).size() + 1) * 2);
}

void putText(std::u16string_view text, char16_t* reply, std::size_t capacity) {
    const std::size_t n = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), n, reply);
    reply[n] = 0;
}

base::HRESULT failure() {
    const platform::Error error = lastError();
    return error != 0 ? static_cast<base::HRESULT>(error) : base::E_FAIL;
}

// The command from an input buffer of a given size: never read past it.
std::vector<char16_t> commandOf(std::uint32_t inputSize, const std::uint8_t* input) {
    std::vector<char16_t> command;
    if (input == nullptr) return command;
    for (std::uint32_t i = 0; i + 1 < inputSize; i += 2) {
        const char16_t c = static_cast<char16_t>(input[i] | (input[i + 1] << 8));
        if (c == 0) break;
        command.push_back(c);
    }
    command.push_back(0);
    return command;
}

}  // namespace

base::HRESULT DispatchCardCommand(const char16_t* command, char16_t* reply, std::uint32_t* replyLength) {
    if (command == nullptr || reply == nullptr || replyLength == nullptr || *replyLength == 0) return base::E_FAIL;
    const std::size_t capacity = *replyLength / 2;
    if (capacity == 0) return base::E_FAIL;
    const std::u16string_view text(command);
    setLastError(0);

    for (const BareCommand& bare : kBareCommands) {
        if (text != bare.name) continue;
        const int ok = bare.handler(reply, capacity);
        if (bare.handler == isSDCardAvailable) {
            putText(ok ? u"true" : u"false", reply, capacity);
            *replyLength = textBytes(reply);
        } else if (bare.handler == getSDCards || ok) {
            *replyLength = textBytes(reply);
        } else {
            *replyLength = 0;
        }
        return ok ? base::S_OK : failure();
    }

    // name;first;second - pieces after the third are ignored
    std::array<std::u16string_view, 3> pieces{};
    std::size_t count = 0;
    for (std::size_t start = 0; count < pieces.size();) {
        const std::size_t end = text.find(u';', start);
        pieces[count++] =
            text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
    for (const ArgumentCommand& argumentCommand : kArgumentCommands) {
        if (pieces[0] != argumentCommand.name) continue;
        int ok = 0;
        if (count >= 2) ok = argumentCommand.handler(pieces[1], reply, capacity);
        *replyLength = ok ? textBytes(reply) : 0;
        return ok ? base::S_OK : failure();
    }

    putText(kUnknownCommand, reply, capacity);
    *replyLength = textBytes(reply);
    return failure();
}

base::HRESULT blockInvoke(std::uint32_t inputSize, const std::uint8_t* input, std::uint32_t* outputSize,
                          std::uint8_t** output) {
    if (outputSize == nullptr || output == nullptr) return base::E_POINTER;
    *output = nullptr;
    *outputSize = kReplyBytes;
    auto* reply = static_cast<char16_t*>(std::calloc(kReplyBytes / 2, sizeof(char16_t)));
    if (reply == nullptr) {
        *outputSize = 0;
        return base::E_OUTOFMEMORY;
    }
    const std::vector<char16_t> command = commandOf(inputSize, input);
    const base::HRESULT result = DispatchCardCommand(input ? command.data() : nullptr, reply, outputSize);
    if (base::failed(result)) {
        std::free(reply);
        *outputSize = 0;
        return result;
    }
    *output = reinterpret_cast<std::uint8_t*>(reply);
    return result;
}

base::HRESULT streamInvoke(std::uint32_t inputSize, const std::uint8_t* input, RapiStream* stream) {
    std::array<char16_t, kReplyBytes / 2> reply{};
    std::uint32_t length = kReplyBytes;
    const std::vector<char16_t> command = commandOf(inputSize, input);
    base::ignoreResult(
        DispatchCardCommand(input ? command.data() : nullptr, reply.data(), &length),
        "the stream mode answers the result of its writes; a failed command's reply, its length 0 or its "
        "message, is what the stream carries");
    if (stream == nullptr) return base::E_POINTER;
    std::uint32_t written = 0;
    base::HRESULT result = stream->write(&length, sizeof length, &written);
    if (base::succeeded(result)) result = stream->write(reply.data(), length, &written);
    stream->release();
    return result;
}

}  // namespace devicelink
