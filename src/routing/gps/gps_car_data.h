#pragma once

// A vehicle shown on the map beside the own position: a position in map
// units, a rotation in tenths of a degree and two texts, of which the first
// is its label. It lives in the memory cache like other in-memory objects;
// its own fields are not written to archives.

#include "base/coords/d_point.h"
#include "data/memory_object_implementation.h"
#include "data/shapes.h"
#include "geometry/point_geometry.h"

#include <cstdint>

namespace routing {

using base::HRESULT;

inline constexpr std::uint16_t kClassMemoryGPSCarDataImplementation = 469;
inline constexpr std::uint16_t kClassGPSCarData = 470;
/// Characters a car text holds, terminator included.
inline constexpr int kCarTextSize = 256;

class CPGPSCarData : public data::CPPoint {
public:
    DATA_INTERFACE_CLASS(CPGPSCarDataClass, kClassGPSCarData);
    const data::CPObjectClass* getClass() override;

    virtual geometry::CPGeometry* getSpatialGeometry() = 0;
    virtual HRESULT forwardGeometryQuery(const geometry::CPPointGeometry* a, geometry::CPPointGeometry* b) = 0;
    virtual HRESULT getPoint(geometry::CPPOINT* out) = 0;
    virtual double getRotation() = 0;
    virtual void getCarPosition(base::SPDPoint* out) = 0;
    virtual void setRotation(double tenthsOfDegree) = 0;
    virtual void setCarPosition(const base::SPDPoint& position) = 0;
    /// Both texts are cut to 255 characters.
    virtual void setLabel(const char16_t* text) = 0;
    virtual void setSecondText(const char16_t* text) = 0;
    /// Copies the text into a buffer of size characters, cut and terminated.
    virtual void getSecondText(char16_t* buffer, int size) = 0;
};

class CPMemoryGPSCarDataImplementation : public data::CPMemoryFeature<CPGPSCarData> {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPMemoryGPSCarDataImplementationClass, kClassMemoryGPSCarDataImplementation,
                                       CPMemoryGPSCarDataImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    HRESULT queryInterface(std::uint16_t classId, void** out) override;
    /// The label, cut to the buffer and terminated; 0.
    HRESULT getName(char16_t* text, unsigned maxLength) override;
    HRESULT getLabel(char16_t* buffer, int size) { return getName(buffer, size < 0 ? 0 : size); }

    /// The point geometry set to the position, truncated toward zero.
    geometry::CPGeometry* getGeometry() override { return getPointGeometry(); }
    geometry::CPPointGeometry* getPointGeometry() override;
    HRESULT getBounds(geometry::CPPointGeometry* min, geometry::CPPointGeometry* max) override;
    HRESULT getPosition(geometry::CPPOINT* out) override { return getPoint(out); }
    data::IDObject_t getMemoryId() const { return data::kNullObjectId; }

    geometry::CPGeometry* getSpatialGeometry() override { return getGeometry(); }
    HRESULT forwardGeometryQuery(const geometry::CPPointGeometry* a, geometry::CPPointGeometry* b) override;
    HRESULT getPoint(geometry::CPPOINT* out) override;
    double getRotation() override { return m_rotation; }
    void getCarPosition(base::SPDPoint* out) override { *out = m_position; }
    void setRotation(double tenthsOfDegree) override { m_rotation = tenthsOfDegree; }
    void setCarPosition(const base::SPDPoint& position) override { m_position = position; }
    void setLabel(const char16_t* text) override;
    void setSecondText(const char16_t* text) override;
    void getSecondText(char16_t* buffer, int size) override;

private:
    base::SPDPoint m_position;
    double m_rotation = 0.0;
    char16_t m_label[kCarTextSize] = {};
    char16_t m_secondText[kCarTextSize] = {};
    geometry::CPPointGeometry m_point;
};

}  // namespace routing

namespace routing {
/// Makes the fix and car classes creatable through the data-set manager; the
/// kernel calls it when it attaches its map data.
HRESULT registerGPSDataClasses();
}  // namespace routing
