#pragma once
// The small window in the map's top-left corner during navigation and in the position view. Its left half shows
// what lies just ahead: a stop of the route made from a map object, or the next point of interest that the driver
// is warned of, as the point's picture with its distance under it. Its right half is the curiosity button: it plays
// the one multimedia text of the points near the car, lists them when there are more, and stops the one playing.

#include <cstdint>
#include <vector>

#include "base/text/cp_string.h"
#include "platform/gfx/drawing_objects.h"
#include "platform/window/window.h"
#include "routing/route/route_link.h"

namespace device {

class CPPOIButton : public platform::Window, public routing::CPChangeRouteCalculatorSubscriber {
public:
    /// The picture of a route stop shown in the left half.
    static constexpr std::uint16_t kStopPictureCode = 14052;
    /// The category whose points carry multimedia texts.
    static constexpr std::uint16_t kCuriosityCode = 14400;
    /// How far ahead or behind a stop is shown (metres); a stop already shown stays a little longer.
    static constexpr float kStopRange = 500.0f;
    static constexpr float kStopRangeShown = 550.0f;
    /// How near the destination the car stands at the arrival for its stop to be shown (map units).
    static constexpr double kArrivalRange = 500.0;
    /// Half the side of the square around the car whose curiosities the right half counts (metres).
    static constexpr double kCuriosityHalfSide = 300.0;
    static constexpr platform::Color kTextColour = 0x4D4D4D;
    /// The curiosity strip's frames: play the one text, playing (a tap stops it), open the list.
    enum CuriosityFrame : int { kPlayOne = 0, kPlaying = 1, kOpenList = 3 };
    static constexpr int kCuriosityFrames = 5;
    /// Modes of the left half.
    enum Mode : int { kWarning = 0, kStop = 1 };

    /// One route item as the stop walk reads it: its length in metres, whether it is a stop and, for a stop,
    /// whether it was made from a map object.
    struct SPRouteStep {
        float metres = 0.0f;
        bool stop = false;
        bool fromObject = false;
    };

    CPPOIButton();
    ~CPPOIButton() override;

    /// Creates the hidden window "POIButton" over the parent (the map window).
    bool create(platform::Window* parent);
    /// The skin entry's text: the background picture and the curiosity strip, separated by ';'.
    void setImageNames(const base::CPString& names);
    /// Places the window's top-left corner; its size comes from the background picture when it is shown.
    void setOrigin(platform::Point origin) { origin_ = origin; }

    /// Enabled in the map's navigation and position states: only then does it follow the tracking.
    void enable(bool on);
    bool isEnabled() const { return enabled_; }
    /// While the map's overlay buttons are up, the button keeps out of their way.
    void setSuppressed(bool on) { suppressed_ = on; }
    bool isSuppressed() const { return suppressed_; }
    /// Shows the window when it is enabled, asked to and has something to show; hides it otherwise.
    void update(bool show);

    base::HRESULT routeChanged(directions::CPSchedule*) override { return base::S_OK; }
    base::HRESULT trackingEvent(int element, double distance, int kind) override;
    /// One tracking report: the element the car is in and the kind of report.
    void onTracking(int element, double distance, int kind);

    void setDistance(float metres);
    void setText(const base::CPString& text);
    void setPictureCode(std::uint16_t code);

    /// The big picture of a feature code's map symbol in the skin ("Skins\VGA\big_<symbol>" on large screens,
    /// QVGA otherwise); empty when the map draws the code with no bitmap symbol.
    static base::CPString bigPictureName(std::uint16_t code, bool largeScreen);
    /// "1.2km" from 1000 m on; below, whole metres (tens above 10 m) right-aligned in three places.
    static base::CPString distanceText(float metres);
    /// The index of the stop step near the car, ahead within `range` or else behind it; -1 when there is none or
    /// the one found was not made from a map object.
    static int findStopNear(const std::vector<SPRouteStep>& steps, int current, float travelled, float range);

    int getMode() const { return mode_; }
    bool isLeftShown() const { return leftShown_; }
    bool isCuriosityShown() const { return curiosityShown_; }
    int getCuriosityFrame() const { return curiosityFrame_; }
    const base::CPString& getText() const { return text_; }
    std::uint16_t getPictureCode() const { return pictureCode_; }
    float getDistance() const { return distance_; }

    platform::LResult windowProc(std::uint32_t message, platform::WParam wParam, platform::LParam lParam) override;

private:
    /// The stop's texts kept for the description page: its short name, name and description.
    void takeStopTexts(int stopIndex);
    void showStop();
    bool lookForStop(int element);
    void lookForWarning();
    void updateCuriosity();
    void onTap(std::int32_t x);
    void paint();
    void acquireImages();
    void releaseImages();
    /// Loads the big picture of the picture code's symbol when the code changed since the last one.
    void acquireSymbol();
    void releaseSymbol();

    base::CPString backgroundName_, curiosityName_;
    platform::BitmapRef background_, curiosityStrip_;
    platform::FontRef font_;
    std::int32_t halfWidth_ = 0, height_ = 0;
    platform::Point origin_{0, 0};
    std::uint16_t pictureCode_ = 0;
    static constexpr std::int32_t kNoSymbol = -1;
    std::int32_t symbolCode_ = kNoSymbol;
    base::CPString symbolName_;
    platform::BitmapRef symbol_;
    float distance_ = 0.0f;
    base::CPString text_;
    int mode_ = kWarning;
    base::CPString stopTitle_, stopName_, stopDescription_;
    bool leftShown_ = false;
    bool curiosityShown_ = false;
    int curiosityFrame_ = kPlayOne;
    int curiosityCount_ = 0;
    bool suppressed_ = false;
    bool enabled_ = false;
};

}  // namespace device
