/*
 * Loads and saves the GPS configuration under the user's key. The constructor sets the product
 * name and version, then load() lays the stored values over the field defaults, and save() writes
 * the same names back. Numbers travel as DWORDs, except the start position, which is stored as
 * decimal text. A name or format changed in one of the two methods has to change in the other.
 */
#include "device/services/gps_settings.h"

#include <charconv>
#include <string>

#include "config/settings_loader.h"
#include "platform/os/text.h"

namespace device {
namespace {

// Skips leading spaces and ignores what follows the number: "  -120 m" gives -120. Null, empty or
// non-numeric text gives 0, as does a value beyond 32 bits or one with a leading plus sign.
std::int32_t parseDecimal(const char16_t* text) {
    const std::string utf8 = platform::toUtf8(text ? text : u"");
    std::size_t start = 0;
    while (start < utf8.size() && utf8[start] == ' ') ++start;
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(utf8.data() + start, utf8.data() + utf8.size(), value);
    return error == std::errc() && end != utf8.data() + start ? value : 0;
}

// Any stored value other than 0 becomes 1; a failed read leaves the field as it was.
void readFlag(kernel::CPSettingsLoader& loader, std::int32_t& field, const char16_t* name) {
    std::uint32_t value = 0;
    if (base::succeeded(loader.readDWord(value, name))) field = value != 0;
}

// Stored numbers are unsigned, so 0xFFFFFFFF comes back as -1, matching the cast that save() makes
// on writing.
void readNumber(kernel::CPSettingsLoader& loader, std::int32_t& field, const char16_t* name) {
    std::uint32_t value = 0;
    if (base::succeeded(loader.readDWord(value, name))) field = static_cast<std::int32_t>(value);
}

}  // namespace

CPGPSSettings::CPGPSSettings() {
    setProductName(u"Wendar\\GPS");
    setVersion(u"2.1");
    // Stands unless load() finds a stored COM_FlowControl.
    port.setFlowControl(1);
}

base::HRESULT CPGPSSettings::load() {
    kernel::CPSettingsLoader loader;
    const base::HRESULT opened = openUserKey(loader, getKeyPath());
    // Nothing has been read yet, so the defaults remain complete.
    if (base::failed(opened)) return opened;
    char16_t name[256] = {};
    if (base::succeeded(loader.readStringToBuffer(name, u"COM_Port", 256))) port.setPortName(name);
    std::int32_t number = 0;
    // The port's values sit behind setters, so each is fetched first: if its name is not stored,
    // readNumber() leaves number alone and the same value is set again.
    number = port.getBaudRate();
    readNumber(loader, number, u"COM_BaudRate");
    port.setBaudRate(number);
    number = port.getFlowControl();
    readNumber(loader, number, u"COM_FlowControl");
    port.setFlowControl(number);
    number = port.getDataBits();
    readNumber(loader, number, u"COM_DataBits");
    port.setDataBits(number);
    number = port.getStopBits();
    readNumber(loader, number, u"COM_StopBits");
    port.setStopBits(number);
    number = port.getParity();
    readNumber(loader, number, u"COM_Parity");
    port.setParity(number);
    readNumber(loader, refreshTime, u"COM_RefreshTime");
    base::CPString text;
    if (base::succeeded(loader.readString(text, u"StartFileName"))) startFileName = text;
    readFlag(loader, startFromFile, u"StartFromFile");
    readFlag(loader, recGPSTrace, u"RecGPSTrace");
    readFlag(loader, workWithoutGPS, u"WorkWithoutGPS");
    readFlag(loader, debugFromFile, u"DebugFromFile");
    readFlag(loader, speedControl, u"SpeedControl");
    readFlag(loader, showGPSTrace, u"ShowGPSTrace");
    readFlag(loader, dontCheckCOMAfterOpen, u"DontCheckCOMAfterOpen");
    // Unlike the numbers above, a text that is present but unreadable sets the field to 0 and does
    // not keep the old value.
    if (base::succeeded(loader.readString(text, u"PositionX"))) positionX = parseDecimal(text);
    if (base::succeeded(loader.readString(text, u"PositionY"))) positionY = parseDecimal(text);
    std::uint32_t scale = 0;
    const base::HRESULT last = loader.readDWord(scale, u"PositionScale");
    if (base::succeeded(last)) positionScale = static_cast<std::int32_t>(scale);
    base::ignoreResult(loader.closeSettings(), "nothing was written, so closing loses nothing");
    return last;
}

base::HRESULT CPGPSSettings::save() {
    kernel::CPSettingsLoader loader;
    const base::HRESULT opened = openUserKey(loader, getKeyPath());
    if (base::failed(opened)) return opened;
    // Every value is written even after one fails; the save answers the first failure.
    base::HRESULT answer = base::S_OK;
    // If COM_BaudRate and PositionX both fail, the caller gets the result for COM_BaudRate.
    const auto keep = [&answer](base::HRESULT hr) { answer = base::firstFailure(answer, hr); };
    auto dword = [&](std::int32_t value, const char16_t* name) {
        keep(loader.writeDWord(static_cast<std::uint32_t>(value), name));
    };
    keep(loader.writeString(port.getPortName(), u"COM_Port"));
    dword(port.getBaudRate(), u"COM_BaudRate");
    dword(port.getFlowControl(), u"COM_FlowControl");
    dword(port.getDataBits(), u"COM_DataBits");
    dword(port.getStopBits(), u"COM_StopBits");
    dword(port.getParity(), u"COM_Parity");
    dword(refreshTime, u"COM_RefreshTime");
    keep(loader.writeString(startFileName, u"StartFileName"));
    // The comparison stores flags as 0 or 1, whatever non-zero value a caller put in the field.
    dword(startFromFile != 0, u"StartFromFile");
    dword(recGPSTrace != 0, u"RecGPSTrace");
    dword(workWithoutGPS != 0, u"WorkWithoutGPS");
    dword(debugFromFile != 0, u"DebugFromFile");
    dword(speedControl != 0, u"SpeedControl");
    dword(showGPSTrace != 0, u"ShowGPSTrace");
    dword(dontCheckCOMAfterOpen != 0, u"DontCheckCOMAfterOpen");
    keep(loader.writeString(platform::fromUtf8(std::to_string(positionX)).c_str(), u"PositionX"));
    keep(loader.writeString(platform::fromUtf8(std::to_string(positionY)).c_str(), u"PositionY"));
    dword(positionScale, u"PositionScale");
    // Closing can fail as well, so its result counts too, behind any earlier failure.
    keep(loader.closeSettings(true));
    return answer;
}

}  // namespace device
