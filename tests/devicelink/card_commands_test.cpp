/*
 * Sends card and device commands to a device described by a small ini text in a temporary folder,
 * and checks result codes, replies and byte lengths. Each test first calls makeDevice, which
 * installs that device for the whole process, and may then call setSerials to decide which volumes
 * open. Most commands go through run to the dispatcher; the last tests pass them as raw UTF-16
 * bytes to the block and stream calls. Device and volume query are shared state, so TearDown
 * resets both after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "devicelink/dispatcher.h"
#include "devicelink/storage_card.h"
#include "platform/os/device.h"
#include "platform/os/storage.h"
#include "platform/os/text.h"
#include "support/test_data.h"

namespace {

using devicelink::DispatchCardCommand;

// A device with the given cards (name=size lines) and OEM texts.
class DeviceLinkTest : public ::testing::Test {
protected:
    // Returns void because the fatal ASSERT needs it. A failed ASSERT leaves just this helper, not
    // the test that called it.
    void makeDevice(const std::string& cards, const std::string& system = "OEM=Acme Navi 5\nPlatform=PocketPC\n") {
        const std::string ini = "[Screen]\nWidth=480\nHeight=272\n[System]\n" + system + "[Cards]\n" + cards;
        std::filesystem::create_directories(folder_ / "storage");
        platform::Device device;
        std::string message;
        ASSERT_EQ(platform::Device::fromText(ini, folder_.path(), device, message), 0u) << message;
        // Each declared card also gets a real folder in the storage, so that its disk space can be
        // asked for.
        for (const auto& card : device.cards())
            std::filesystem::create_directories(device.storage() / std::filesystem::path(card.name));
        platform::useDevice(std::move(device));
    }

    // Serial numbers by volume; absent volumes do not open.
    void setSerials(std::map<std::u16string, std::optional<std::string>> serials) {
        // The map is captured by value, because the query is called long after setSerials has
        // returned.
        devicelink::setVolumeQuery([serials](std::u16string_view volume, bool& failed) {
            failed = false;
            const auto it = serials.find(std::u16string(volume));
            // No identity at all stands for a volume that does not open. This differs from a
            // volume listed with nullopt, which opens but has an invalid serial.
            if (it == serials.end()) return std::optional<devicelink::VolumeIdentity>();
            devicelink::VolumeIdentity identity;
            identity.serialInvalid = !it->second;
            identity.serialNumber = it->second.value_or("");
            return std::optional(identity);
        });
    }

    void TearDown() override {
        devicelink::setVolumeQuery(nullptr);
        platform::forgetDevice();
    }

    // length counts bytes, not characters, and includes the terminator; 0 means that there is no
    // reply.
    struct Answer {
        base::HRESULT result;
        std::u16string reply;
        std::uint32_t length;
    };
    static Answer run(const std::u16string& command) {
        // Zeroed, so a command that writes nothing reads back as an empty reply. The 512 units are
        // 1024 bytes, and the buffer must not be smaller than the kReplyBytes announced to the
        // dispatcher.
        char16_t reply[512] = {};
        std::uint32_t length = devicelink::kReplyBytes;
        const base::HRESULT result = DispatchCardCommand(command.c_str(), reply, &length);
        return {result, reply, length};
    }

    testsupport::TempFolder folder_;
};

// Asks the platform directly and builds the text "free;total" that a command should answer for the
// same folder.
std::u16string space(std::u16string_view folder) {
    platform::DiskSpace s;
    EXPECT_EQ(platform::diskFreeSpace(folder, s), 0u);
    return platform::fromUtf8(std::to_string(s.freeToCaller) + ";" + std::to_string(s.total));
}

TEST_F(DeviceLinkTest, ListsEveryCardButTheBuiltInStores) {
    // All five volumes open, so the two built-in stores can be left out of the list for no other
    // reason than their names.
    makeDevice("SD Card=1000000\nBuilt-in Storage=5000\nStorage Card=2000000\niPAQ File Store=100\nUSB=300000\n");
    setSerials({{u"\\SD Card\\Vol:", "AB12CD34"},
                {u"\\Storage Card\\Vol:", std::nullopt},
                {u"\\USB\\Vol:", "0123456789"},
                {u"\\Built-in Storage\\Vol:", "11112222"},
                {u"\\iPAQ File Store\\Vol:", "33334444"}});
    const auto cards = run(u"GetSDCards");
    EXPECT_EQ(cards.result, base::S_OK);
    // Storage Card is listed although its serial is invalid; for the list it is enough that the
    // volume opens.
    EXPECT_EQ(cards.reply, u"SD Card;Storage Card;USB");
    // The reply has 24 characters, and with its terminator that makes 25 * 2 = 50 bytes.
    EXPECT_EQ(cards.length, (cards.reply.size() + 1) * 2);

    // The card with an invalid serial is in no strict answer.
    EXPECT_EQ(run(u"IsSDCardAvailable20;Storage Card").length, 0u);
    EXPECT_NE(run(u"IsSDCardAvailable20;Storage Card").result, base::S_OK);
    EXPECT_EQ(run(u"IsSDCardAvailable20;SD Card").reply, u"AB12CD34;" + space(u"\\SD Card"));
    // A longer serial gives its first eight characters.
    EXPECT_EQ(run(u"IsSDCardAvailable20;USB;extra;more").reply, u"01234567;" + space(u"\\USB"));
    // Folders are compared exactly.
    EXPECT_EQ(run(u"IsSDCardAvailable20;sd card").result, base::E_FAIL);

    // These commands take no folder and answer for the first card of the list.
    EXPECT_EQ(run(u"GetSDCardPath").reply, u"SD Card");
    EXPECT_EQ(run(u"GetSDCardMemory").reply, space(u"\\SD Card"));
    const auto available = run(u"IsSDCardAvailable");
    EXPECT_EQ(available.result, base::S_OK);
    EXPECT_EQ(available.reply, u"true");
}

// Without a query of its own the extension asks the host about the folders
// that the device declares as cards; other folders of the root are no cards.
TEST_F(DeviceLinkTest, OnlyDeclaredCardsOfTheDeviceAreCards) {
    makeDevice("SD Card=1000000\n");
    std::filesystem::create_directories(folder_ / "storage" / "Maps");
    EXPECT_EQ(run(u"GetSDCards").reply, u"SD Card");
    std::u16string id;
    // No serials are set here, so the answer depends on the host's disk. Both codes are accepted,
    // and the next check ties the id to the code: eight characters when read, none when invalid.
    const int code = devicelink::ReadStorageCardId(u"SD Card", id, 8);
    EXPECT_TRUE(code == devicelink::kCardIdRead || code == devicelink::kCardIdInvalid) << code;
    EXPECT_EQ(id.size(), code == devicelink::kCardIdRead ? 8u : 0u);
    // The folder Maps exists, but the device does not declare it as a card.
    EXPECT_EQ(devicelink::ReadStorageCardId(u"Maps", id, 8), devicelink::kCardVolumeUnavailable);
}

TEST_F(DeviceLinkTest, ACardWhoseVolumeDoesNotOpenIsNeverListed) {
    makeDevice("SD Card=1000000\nOther=1000\n");
    // SD Card has no entry, so its volume does not open, and Other becomes the first card.
    setSerials({{u"\\Other\\Vol:", "AAAABBBB"}});
    EXPECT_EQ(run(u"GetSDCards").reply, u"Other");
    EXPECT_EQ(run(u"GetSDCardPath").reply, u"Other");
}

TEST_F(DeviceLinkTest, WithoutCardsTheCardCommandsFail) {
    makeDevice("");
    const auto available = run(u"IsSDCardAvailable");
    EXPECT_EQ(available.result, base::E_FAIL);
    EXPECT_EQ(available.reply, u"false");
    // This failure still carries a reply: "false" and its terminator are 6 * 2 = 12 bytes.
    EXPECT_EQ(available.length, 12u);
    const auto cards = run(u"GetSDCards");
    // An empty list is a success, and its reply is the terminator alone, 2 bytes.
    EXPECT_EQ(cards.result, base::S_OK);
    EXPECT_EQ(cards.reply, u"");
    EXPECT_EQ(cards.length, 2u);
    for (const auto* command : {u"GetSDCardPath", u"GetSDCardMemory"}) {
        const auto answer = run(command);
        EXPECT_EQ(answer.result, base::E_FAIL) << platform::toUtf8(command);
        EXPECT_EQ(answer.length, 0u);
    }
}

TEST_F(DeviceLinkTest, AnswersStorageSpaceAndTheDeviceTexts) {
    makeDevice("");
    // The storage lies on the host's disk, whose free space moves while other programs write: the total must
    // agree, the free bytes within a few megabytes.
    const auto answer = platform::toUtf8(run(u"GetStorageMemory;\\").reply);
    const auto expected = platform::toUtf8(space(u"\\"));
    // Cuts the reply at the semicolon. The free bytes become a number, since they are compared
    // with a tolerance; the total stays text, since it must match exactly.
    const auto split = [](const std::string& reply) {
        const std::size_t semicolon = reply.find(';');
        EXPECT_NE(semicolon, std::string::npos) << reply;
        return std::pair{std::stoull(reply.substr(0, semicolon)), reply.substr(semicolon + 1)};
    };
    const auto [free, total] = split(answer);
    const auto [expectedFree, expectedTotal] = split(expected);
    EXPECT_EQ(total, expectedTotal);
    // Both values are unsigned, so the smaller is taken from the larger; the other way round the
    // difference would wrap to a huge number. The limit is 64 MiB.
    EXPECT_LT(free > expectedFree ? free - expectedFree : expectedFree - free, 64ull << 20) << answer;
    const auto missing = run(u"GetStorageMemory;\\No such folder");
    // An error number is positive, which sets it apart from E_FAIL, a negative value.
    EXPECT_GT(missing.result, 0) << "the last error number";
    EXPECT_EQ(missing.length, 0u);
    EXPECT_EQ(run(u"GetDeviceName").reply, u"Acme Navi 5");
    EXPECT_EQ(run(u"GetDevicePlatform").reply, u"PocketPC");
}

TEST_F(DeviceLinkTest, CommandsOutsideTheTablesAreUnknown) {
    makeDevice("SD Card=1000\n");
    // Four ways to miss the tables: an argument for a command that takes none, an empty text, the
    // wrong case and an unknown name.
    for (const auto* command : {u"GetSDCards;x", u"", u"getsdcards", u"Nothing;a;b"}) {
        const auto answer = run(command);
        EXPECT_EQ(answer.result, base::E_FAIL) << platform::toUtf8(command);
        EXPECT_EQ(answer.reply, u"Unknown Command String passed in.");
        // The text has 33 characters, and with the terminator 34 * 2 = 68 bytes.
        EXPECT_EQ(answer.length, 68u);
    }
    // The name is known here but its argument is absent, so the call fails without the text for
    // unknown commands.
    const auto noArgument = run(u"IsSDCardAvailable20");
    EXPECT_EQ(noArgument.result, base::E_FAIL);
    EXPECT_EQ(noArgument.length, 0u);
}

TEST_F(DeviceLinkTest, RefusesMissingBuffers) {
    char16_t reply[4] = {};
    std::uint32_t length = 8;
    EXPECT_EQ(DispatchCardCommand(nullptr, reply, &length), base::E_FAIL);
    EXPECT_EQ(DispatchCardCommand(u"GetSDCards", nullptr, &length), base::E_FAIL);
    // A length of zero is refused although the buffer itself is there.
    length = 0;
    EXPECT_EQ(DispatchCardCommand(u"GetSDCards", reply, &length), base::E_FAIL);
}

// Writes each character as low byte, then high byte, and ends with a two-byte terminator, which is
// the form the block and stream calls take and give back.
std::string bytesOf(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    out += std::string(2, '\0');
    return out;
}

TEST_F(DeviceLinkTest, BlockCallsHandOverTheReplyOnlyOnSuccess) {
    makeDevice("");
    const std::string name = bytesOf(u"GetDeviceName");
    std::uint32_t size = 0;
    std::uint8_t* output = nullptr;
    ASSERT_EQ(devicelink::blockInvoke(name.size(), reinterpret_cast<const std::uint8_t*>(name.data()), &size, &output),
              base::S_OK);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(output), size), bytesOf(u"Acme Navi 5"));
    // The output block belongs to the caller, who releases it with free.
    std::free(output);

    // An input without its terminator is read no further than its size.
    const std::string cut = bytesOf(u"GetDeviceNameXYZ").substr(0, 26);
    // The 26 bytes are the 13 characters of GetDeviceName. The name is recognised, so neither a
    // terminator nor the XYZ that was cut off is needed.
    ASSERT_EQ(devicelink::blockInvoke(cut.size(), reinterpret_cast<const std::uint8_t*>(cut.data()), &size, &output),
              base::S_OK);
    std::free(output);

    const std::string unknown = bytesOf(u"Nothing");
    EXPECT_EQ(
        devicelink::blockInvoke(unknown.size(), reinterpret_cast<const std::uint8_t*>(unknown.data()), &size, &output),
        base::E_FAIL);
    // Before the call, output still held the address freed above, so the null must have been
    // written by the call. The dispatcher's text for unknown commands is not handed over.
    EXPECT_EQ(output, nullptr);
}

// Appends the bytes of successive writes in their order. The stream lives on the test's stack, so
// release just notes the call and deletes nothing.
class RecordingStream : public devicelink::RapiStream {
public:
    base::HRESULT write(const void* data, std::uint32_t count, std::uint32_t* written) override {
        bytes.append(static_cast<const char*>(data), count);
        *written = count;
        // Success together with the full count tells the caller that nothing is left to write.
        return base::S_OK;
    }
    void release() override { released = true; }
    std::string bytes;
    bool released = false;
};

TEST_F(DeviceLinkTest, StreamCallsWriteTheLengthAndThenTheReply) {
    makeDevice("");
    const std::string name = bytesOf(u"GetDevicePlatform");
    RecordingStream stream;
    EXPECT_EQ(devicelink::streamInvoke(name.size(), reinterpret_cast<const std::uint8_t*>(name.data()), &stream),
              base::S_OK);
    EXPECT_TRUE(stream.released);
    const std::string reply = bytesOf(u"PocketPC");
    ASSERT_EQ(stream.bytes.size(), 4 + reply.size());
    // The length takes four bytes, low byte first. The reply is 9 * 2 = 18 bytes long, so the
    // first byte holds the whole value.
    EXPECT_EQ(static_cast<std::uint8_t>(stream.bytes[0]), reply.size());
    EXPECT_EQ(stream.bytes.substr(4), reply);
}

}  // namespace
