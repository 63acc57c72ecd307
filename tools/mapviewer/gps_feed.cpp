#include "gps_feed.h"

#include "base/io/disk_file.h"
#include "device/services/nmea_sentence.h"
#include "platform/os/clock.h"
#include "routing/calculator/route_calculator.h"

namespace mapviewer {
namespace {

/// The longest sentence the kernel's fix takes: NMEA allows 82 characters, receivers send a little more.
constexpr int kSentenceCapacity = 128;
/// The receiver state of a fix whose receiver delivers data.
constexpr int kReceiverDelivers = 2;

std::string_view withoutLineEnd(const device::SPNMEASentence& sentence) {
    std::string_view text(sentence.start, static_cast<std::size_t>(sentence.length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

}  // namespace

CPGPSFeed::CPGPSFeed() : receiver_(info_), message_(kSentenceCapacity) {
    receiver_.setSentenceSink(
        [this](const device::SPNMEASentence& sentence, std::uint32_t tick) { take(withoutLineEnd(sentence), tick); });
}

CPGPSFeed::~CPGPSFeed() { stop(); }

base::HRESULT CPGPSFeed::bind() {
    if (base::failed(routing::getGPSData(&held_)) || !held_) return base::E_FAIL;
    fix_ = dynamic_cast<routing::CPGPSData*>(held_.get());
    if (!fix_) return base::E_FAIL;
    // The fix is pulled onto the route as far as the route settings pull a tracked position.
    base::CPSmartPtr<routing::CPMemoryRouteCalculatorImplementation> calculator;
    if (base::succeeded(routing::getRouteCalculator(&calculator)) && calculator)
        fix_->setConfiguredMatchRadius(calculator->getRouteSettings().m_pullToRouteDist);
    fix_->setActive(1);
    return base::S_OK;
}

void CPGPSFeed::take(std::string_view sentence, std::uint32_t tick) {
    if (!fix_) return;
    fix_->setReceiverState(kReceiverDelivers);
    message_.assign(sentence, static_cast<int>(tick));
    fix_->parseSentence(message_);
    ++taken_;
}

int CPGPSFeed::replayAll(const std::u16string& path) {
    base::CPDiskFile file;
    if (base::failed(file.open(path.c_str(), base::kFileRead | base::kFileShareRead))) return -1;
    device::CPNMEABuffer buffer;
    const int before = taken_;
    for (bool end = false; !end;) {
        std::size_t room = 0;
        char* into = buffer.getFreeSpace(room);
        std::uint32_t got = 0;
        if (base::failed(file.read(into, static_cast<std::uint32_t>(room), &got))) return -1;
        if (got == 0) {
            end = true;
            // The last sentence of a file without a final line end is complete all the same.
            if (room > 0) *into = '\n', got = 1;
        }
        buffer.commit(got);
        device::SPNMEASentence sentence;
        while (buffer.nextSentence(sentence))
            if (sentence.checkChecksum()) take(withoutLineEnd(sentence), platform::tickCount());
    }
    return taken_ - before;
}

bool CPGPSFeed::startTrace(const std::u16string& path) {
    // A file replays once, at the pace of its epochs; at its end the fix stays where the drive ended.
    if (!receiver_.openTrace(path.c_str(), false)) return false;
    receiver_.setReplaySpeed(1);
    return receiver_.start();
}

bool CPGPSFeed::startPort(const base::CPSerialPortSettings& settings) {
    if (!receiver_.openPort(settings, false)) return false;
    return receiver_.start();
}

void CPGPSFeed::stop() {
    // The reader's exit code says nothing the viewer acts on; it ends with the viewer.
    (void)receiver_.stop(5000);
}

bool CPGPSFeed::takeNews() {
    const int taken = taken_.load();
    if (taken == seen_) return false;
    seen_ = taken;
    return true;
}

}  // namespace mapviewer
