/*
 * Runs GPS reading from one of two sources, a serial port or a recorded trace. start() picks the
 * source, sets up the receiver and launches it; getCurrentPosition() then turns the receiver's
 * history into a predicted place in map units. stop() ends the reading and also clears the drawn
 * track, which lives outside the manager in a process-wide object. The free functions at the end
 * look for ports: detectGpsPort() probes for a receiver that answers, while enumerateSerialPorts()
 * lists what the drivers declare.
 */
#include "device/services/gps_manager.h"

#include <cmath>
#include <string_view>

#include "base/file_path.h"
#include "base/io/ini_file.h"
#include "config/flavour.h"
#include "config/settings_loader.h"
#include "platform/os/clock.h"
#include "platform/os/device.h"
#include "platform/os/path.h"

namespace device {
namespace {

// The holder may be empty: getInstance() fills it on demand, so a call after destroyInstance()
// builds a new manager that loads the stored settings again. References taken before the destroy
// dangle.
std::unique_ptr<CPGPSManager>& instance() {
    static std::unique_ptr<CPGPSManager> manager;
    return manager;
}

// An empty folder stays empty; a lone backslash would turn a relative path into one from the root.
std::u16string withSeparator(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
    return folder;
}

}  // namespace

namespace {

base::CPSmartPtr<CPGPSTraceObject>& processTrace() {
    static base::CPSmartPtr<CPGPSTraceObject> trace(new CPGPSTraceObject());
    return trace;
}

}  // namespace

CPGPSTraceObject& getGPSTrace() { return *processTrace(); }

base::CPSmartPtr<data::CPObject> getGPSTraceObject() { return base::CPSmartPtr<data::CPObject>(processTrace().get()); }

CPGPSManager& CPGPSManager::getInstance() {
    if (!instance()) instance() = std::make_unique<CPGPSManager>();
    return *instance();
}

void CPGPSManager::destroyInstance() { instance().reset(); }

CPGPSManager::CPGPSManager(std::u16string programFolder) : programFolder_(std::move(programFolder)) {
    // The program's folder as the program names it: the executable itself may lie outside the device's storage.
    if (programFolder_.empty()) {
        const base::CPString& program = base::getApplicationPath();
        programFolder_ = platform::parentFolder(
            std::u16string_view(program.getTextPtr(), static_cast<std::size_t>(program.getLength())));
    }
    // Both paths below are made by plain appending, so the separator has to be in place first.
    programFolder_ = withSeparator(programFolder_);
    traceFolder_ = programFolder_ + u"GPSTraces\\";
    (void)settings_.load();  // without stored settings the defaults stand
}

// A receiver that is not started answers so on stop; the ends below stop whatever runs.
CPGPSManager::~CPGPSManager() {
    (void)stop();
    (void)settings_.save();  // nothing is left to tell of a failure
}

// Recording is arranged before the started check, so a repeated call can still switch it on
// although it then returns 1. started_ is set last: a failed open or launch leaves the manager
// stopped, and start() may be called again.
base::HRESULT CPGPSManager::start(const char16_t* traceFile, bool checkData) {
    if (!receiver_.isRecording() && settings_.recGPSTrace) receiver_.startRecording(traceFolder_);
    if (started_) return 1;
    receiver_.setDebugFromFile(settings_.debugFromFile != 0);
    const bool trace = traceFile && *traceFile;
    if (trace) {
        receiver_.setReplaySpeed(replaySpeed_);
        if (!receiver_.openTrace(traceFile, traceLoops_)) return kErrGpsOpen;
        // A trace that cannot be shown is replayed all the same.
        if (settings_.showGPSTrace) (void)loadTraceForDisplay(traceFile);
        // Set after the trace has opened, because setReplaySpeed() passes a new speed on to the
        // receiver while this is 1.
        replay_ = 1;
    } else {
        // A live port runs at speed 1; replaySpeed_ keeps the chosen value for the next trace.
        receiver_.setReplaySpeed(1);
        // A copy, so that what GPS.ini overrides is not written back when the settings are saved.
        base::CPSerialPortSettings port = settings_.port;
        base::CPIniFile ini;
        const std::u16string iniPath = programFolder_ + u"GPS.ini";
        // Once the section exists it decides both values: a missing PortName gives an empty name
        // and a missing BaudRate gives 0, not the stored ones. Without the file or the section the
        // stored port is used unchanged.
        if (base::succeeded(ini.load(iniPath.c_str())) && ini.selectSection(u"GPS")) {
            base::CPString name;
            if (base::failed(ini.readString(name, u"PortName"))) name = base::CPString(u"");
            port.setPortName(static_cast<const char16_t*>(name));
            std::uint32_t rate = 0;
            base::CPString rateText;
            // Reads leading digits and stops at the first other character: "9600 baud" goes 9, 96,
            // 960, 9600. Text that starts with anything but a digit leaves 0.
            if (base::succeeded(ini.readString(rateText, u"BaudRate")))
                for (const char16_t* p = rateText; *p >= u'0' && *p <= u'9'; ++p) rate = rate * 10 + (*p - u'0');
            port.setBaudRate(static_cast<int>(rate));
        }
        if (!receiver_.openPort(port, checkData)) return kErrGpsOpen;
    }
    if (!receiver_.start()) {
        // The source is already open here, so the receiver is told to stop, and replay_ is cleared
        // lest getReceiverState() report a replay that does not run.
        receiver_.stop(0);
        replay_ = 0;
        return kErrGpsThread;
    }
    started_ = 1;
    return 0;
}

base::HRESULT CPGPSManager::stop() {
    if (!started_) return kErrGpsNotStarted;
    // The receiver goes first because it was built on info_, which the next line resets.
    receiver_.stop(60000);
    info_.reset();
    getGPSTrace().points.removeAll();
    started_ = 0;
    replay_ = 0;
    return 0;
}

// Polling has a side effect: when the receiver has asked to stop, this call carries out the whole
// stop(). kEnded is therefore reported once per run, and the next poll gives kNotStarted.
int CPGPSManager::checkReceiver() {
    if (!started_) return kNotStarted;
    if (!receiver_.isStopRequested()) return kRunning;
    (void)stop();
    return kEnded;
}

void CPGPSManager::setRecordingTrace(bool on) {
    if (on)
        receiver_.startRecording(traceFolder_);
    else
        receiver_.stopRecording();
}

void CPGPSManager::setReplaySpeed(std::int32_t speed) {
    replaySpeed_ = speed;
    if (replay_) receiver_.setReplaySpeed(speed);
}

// Reading is stopped first, so that the probe does not compete with the receiver for its port. It
// stays stopped afterwards, whatever the outcome, and the caller has to start it again. When
// nothing is found the stored port is kept.
bool CPGPSManager::detectPort() {
    (void)stop();
    base::CPSerialPortSettings found;
    if (!detectGpsPort(found)) return false;
    settings_.port = found;
    (void)settings_.save();  // the port found serves now, stored or not
    return true;
}

bool CPGPSManager::sendRestart() {
    // The two digits after the asterisk are the NMEA checksum, the XOR of the characters between
    // "$" and "*", and must be recomputed if the text changes. The length 15 is 13 visible
    // characters plus CR and LF, without the terminating zero.
    static constexpr char kRestart[] = "$PMST02,58*39\r\n";
    return receiver_.writeCommand(kRestart, 15);
}

// At replay speed 0 no new prediction is made and the last stored one is returned, so the position
// stands still while paused. When the answer is false, x, y and heading are left untouched.
bool CPGPSManager::getCurrentPosition(std::int32_t msAhead, float& x, float& y, float& heading) {
    if (replaySpeed_ != 0) {
        // The reader adds fixes while this runs: predict from a copy taken
        // under the reader's lock, and keep the result in the history.
        SPPositionHistory copy = receiver_.snapshotHistory();
        if (!copy.predictPosition(msAhead, platform::tickCount(), settings_.debugFromFile != 0)) return false;
        receiver_.storePrediction(copy);
    } else if (receiver_.snapshotHistory().count == 0) {
        return false;
    }
    // Taken anew, so that it includes the prediction stored just above.
    const SPPositionHistory prediction = receiver_.snapshotHistory();
    // Without a valid scale the divisor is 1 and the result stays in metres. With 2 metres per
    // unit, a predictedX of 5000 gives 2500.
    const double unit = info_.mapFrame().metresPerMapUnit > 0 ? info_.mapFrame().metresPerMapUnit : 1.0;
    x = static_cast<float>(prediction.predictedX / unit);
    y = static_cast<float>(prediction.predictedY / unit);
    // A negative speed replays the drive backwards, so the heading is turned round: 90 becomes
    // 270.
    heading = prediction.predictedHeading + (replaySpeed_ < 0 ? 180.0f : 0.0f);
    return true;
}

// Points are appended, so loading twice draws the track twice; stop() empties it. A file that does
// not open also returns 0 and adds nothing.
base::HRESULT CPGPSManager::loadTraceForDisplay(const char16_t* traceFile) {
    base::CPDiskFile file;
    if (base::failed(file.open(traceFile, base::kFileRead | base::kFileShareReadWrite))) return 0;
    const SPGPSMapFrame& frame = info_.mapFrame();
    const double unit = frame.metresPerMapUnit > 0 ? frame.metresPerMapUnit : 1.0;
    char line[129];
    for (;;) {
        std::uint32_t length = 0;
        const base::HRESULT read = file.readLineBytes(line, sizeof line, &length);
        // The loop's one exit: the end of the file arrives here as a failed read.
        if (base::failed(read)) break;
        SPNMEASentence sentence(line, length);
        if (!sentence.checkChecksum() || sentence.typeId() != kNmeaRMC) continue;
        // In an RMC sentence fields 3 and 4 hold the latitude and its N or S, fields 5 and 6 the
        // longitude and its E or W.
        const float latitude = sentence.getLatitude(3, 4);
        const float longitude = sentence.getLongitude(5, 6);
        if (sentence.error != 0 || std::fabs(latitude) < 1e-10 || std::fabs(longitude) < 1e-10) continue;
        CPGPSTraceObject::Point point;
        if (frame.converter) {
            base::CPCoordConverter converter = *frame.converter;
            double northing = 0, easting = 0;
            converter.geoToGrid(latitude, longitude, northing, easting);
            // The converter gives northing first, while x takes the easting. The casts cut towards
            // zero: an easting of 1005 at 2 metres per unit becomes 502.
            point = {static_cast<std::int32_t>(easting / unit), static_cast<std::int32_t>(northing / unit)};
        }
        getGPSTrace().points.add(point);
    }
    return 0;
}

// The search can be long: if the ports open but none answers, it makes 1 + 4 + 10 * 4 = 45 probes
// before returning false.
bool detectGpsPort(base::CPSerialPortSettings& found) {
    static constexpr std::u16string_view kCandidates[] = {u"COM1:", u"COM2:", u"COM3:", u"COM4:", u"COM5:",
                                                          u"COM6:", u"COM7:", u"COM8:", u"COM9:", u"NAV6:"};
    static constexpr int kRates[] = {4800, 9600, 38400, 57600};
    bool noneOpened = false;
    const std::u16string_view second[] = {kCandidates[1]};
    if (base::probeGpsPorts(second, 4800, 1, found, noneOpened)) return true;
    for (int rate : kRates) {
        if (base::probeGpsPorts(kCandidates, rate, 2, found, noneOpened)) return true;
        // If no candidate could be opened, another rate would not help. This leaves the joint
        // search only; the single probes below still run.
        if (noneOpened) break;
    }
    for (const std::u16string_view& candidate : kCandidates) {
        const std::u16string_view one[] = {candidate};
        for (int rate : kRates) {
            if (base::probeGpsPorts(one, rate, 1, found, noneOpened)) return true;
            // A port that does not open is dropped after its first rate, which saves the other
            // three.
            if (noneOpened) break;
        }
    }
    return false;
}

namespace {

/// The drivers of a device whose settings are its ini files: the serial ports that its port map names (serial
/// drivers all, named "COM" and an index), by their device names. The map has no names for people.
bool listDevicePorts(base::CPArray<SPSerialPortInfo>& out) {
    const platform::Device* device = platform::currentDevice();
    if (!device) return false;
    for (const auto& [name, path] : device->ports()) out.add(SPSerialPortInfo{base::CPString(name.c_str()), {}});
    return true;
}

}  // namespace

// Each key below Drivers\Active names a port in "Name" and points with "Key" to the driver's
// settings, where "Prefix" and "FriendlyName" stand. An entry that fails at any step is skipped
// without changing the result, so true may come with nothing added.
bool enumerateSerialPorts(base::CPArray<SPSerialPortInfo>& out) {
    // The ini files that stand in for the registry on the device list no keys; its drivers are those of the device.
    if (kernel::flavour().settingsBackend == kernel::SettingsBackendKind::iniEmulation) return listDevicePorts(out);
    static constexpr char16_t kActive[] = u"Drivers\\Active";
    kernel::CPSettingsLoader active;
    if (base::failed(active.openSettings(base::kHKeyLocalMachine, kActive, base::kKeyRead))) return false;
    base::CPArray<base::CPString> drivers;
    base::ignoreResult(active.enumKeyNames(drivers),
                       "a store that cannot list its keys leaves the list empty, and no port is offered");
    base::ignoreResult(active.closeSettings(), "nothing was written, so closing loses nothing");
    for (std::uint32_t i = 0; i < drivers.getSize(); ++i) {
        const std::u16string path = std::u16string(kActive) + u"\\" + static_cast<const char16_t*>(drivers[i]);
        kernel::CPSettingsLoader driver;
        if (base::failed(driver.openSettings(base::kHKeyLocalMachine, path.c_str(), base::kKeyRead))) continue;
        base::CPString name, key;
        const bool complete =
            base::succeeded(driver.readString(name, u"Name")) && base::succeeded(driver.readString(key, u"Key"));
        base::ignoreResult(driver.closeSettings(), "nothing was written, so closing loses nothing");
        // Checked after the close, so that an incomplete entry does not leave its key open.
        if (!complete) continue;
        kernel::CPSettingsLoader settings;
        if (base::failed(settings.openSettings(base::kHKeyLocalMachine, key, base::kKeyRead))) continue;
        base::CPString prefix, friendly;
        if (base::failed(settings.readString(prefix, u"Prefix"))) prefix = base::CPString(u"");
        if (std::u16string_view(static_cast<const char16_t*>(prefix)) == u"COM") {
            // The friendly name is optional: a port without one is still listed, with empty text.
            if (base::failed(settings.readString(friendly, u"FriendlyName"))) friendly = base::CPString(u"");
            out.add(SPSerialPortInfo{name, friendly});
        }
        base::ignoreResult(settings.closeSettings(), "nothing was written, so closing loses nothing");
    }
    return true;
}

}  // namespace device
