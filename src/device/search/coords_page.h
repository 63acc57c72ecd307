#pragma once

// A destination given by its geographic coordinates: degrees, minutes and
// seconds or decimal degrees, typed on the digit keyboard, checked, turned
// into a point of the map and bound to the nearest road for routing. The
// page that opened it reads the point and the road element when valid.

#include "base/text/cp_string.h"
#include "data/object_id.h"
#include "device/ui/page.h"
#include "device/ui/spin_button.h"
#include "device/ui/text_controls.h"

#include <cstdint>
#include <functional>

namespace device {

inline constexpr int kCoordsPageId = 74;
/// The notations of the "CoordsType" choice.
enum ECoordsNotation : int { kCoordsDegreesMinutesSeconds = 0, kCoordsDecimalDegrees = 1 };

/// Reads the two texts in the notation into degrees; false when a character, a field or a range is wrong.
/// The texts are not changed. A comma stands for the decimal point; no minus sign is accepted.
bool readCoordinates(const base::CPString& longitude, const base::CPString& latitude, int notation,
                     double& longitudeDegrees, double& latitudeDegrees);

class CPCoordsPg : public CPQVPage {
public:
    static constexpr std::int32_t kCmdConfirm = 2014;
    /// The optimisation type of the route settings that asks for no road (straight lines).
    static constexpr int kOptimisationNoRoads = 7;

    CPCoordsPg();
    ~CPCoordsPg() override;

    void createControls() override;
    int onCommand(std::int32_t command) override;
    /// The page's heading is the skin's text of its title box.
    void updateSkin(CPPageStackEntry* entry) override;
    bool parseCoordinates(const base::CPString& longitude, const base::CPString& latitude);

    /// The route settings' optimisation type; by default the calculator's.
    using OptimisationSource = std::function<int()>;
    static void setOptimisationSource(OptimisationSource source);

    float getX() const { return x_; }
    float getY() const { return y_; }
    data::IDObject_t getRoadElement() const { return roadElement_; }
    bool isValid() const { return valid_; }
    CPSpinButton& getNotation() { return notation_; }
    const CPEdit& getTitle() const { return title_; }
    CPEdit& getLatitude() { return latitude_.edit; }
    CPEdit& getLongitude() { return longitude_.edit; }

private:
    struct SPField {
        CPStatic label;
        CPEdit edit;
    };
    void add(CPControl& control, const char16_t* name);

    CPEdit title_;
    CPStatic notationLabel_;
    CPSpinButton notation_;
    SPField latitude_, longitude_;
    float x_ = 0.0f, y_ = 0.0f;
    data::IDObject_t roadElement_ = data::kNullObjectId;
    bool valid_ = false;
};

}  // namespace device
