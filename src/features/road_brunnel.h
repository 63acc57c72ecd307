#pragma once

// Road bridges and tunnels ("brunnels"): roads that also list pieces of
// their course that are bridges or tunnels, each with a kind (0 to 7) and a
// polyline of its own. A brunnel answers every road operation as a road of
// its storage family does; its class descriptor (a kind of the road's) tells
// it apart, and the parts are read through `CPRoadBrunnel`.
//
// The parts list lies behind a 16-bit self-relative offset (0 = none) at
// byte 10 of a regular record and at byte 7 of a compact one (one byte
// later in the earlier revision): a 16-bit count, then one 16-bit
// self-relative offset per part. A part is a kind byte (bits 0-2), then a
// regular line block (regular records) or a packed line (compact records).
// A K3 record gives its line's byte length (base-128) before the line and
// the parts after it: a base-128 count, then per part a kind byte, the
// base-128 byte length of its packed line and the line.

#include "data/kvdf_compact_implementation.h"
#include "features/k3_road.h"
#include "features/kvdf_pda_road.h"
#include "features/kvdf_regular_road.h"
#include "features/road.h"
#include "geometry/polyline_geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace features {

inline constexpr std::uint16_t kClassRoadBrunnel = 340;
inline constexpr std::uint16_t kClassKVDFRoadBrunnel = 330;
inline constexpr std::uint16_t kClassKVDFPDARoadBrunnel = 641;
inline constexpr std::uint16_t kClassK3RoadBrunnel = 1297;

/// A bridge or tunnel piece of a road.
struct SPBrunnelPart {
    int kind = 0;
    std::unique_ptr<geometry::CPPolylineGeometry> polyline;
};

using CPBrunnelParts = std::vector<SPBrunnelPart>;

/// The operations a brunnel adds to the road's.
class CPRoadBrunnel {
public:
    /// The descriptor of the brunnel interface, a kind of the road's.
    DATA_INTERFACE_CLASS(CPRoadBrunnelClass, kClassRoadBrunnel);

    virtual ~CPRoadBrunnel() = default;
    /// The parts, built on the first call and owned by the brunnel; empty
    /// without a parts list. Not to be called for the first time from two
    /// threads at once. S_OK.
    virtual HRESULT getParts(const CPBrunnelParts** out) = 0;
    /// The feature code (unsigned 16-bit) minus 10300.
    virtual int getFeatureCodeMinus10300() = 0;
    /// The feature code (unsigned 16-bit) minus 200.
    virtual int getFeatureCodeMinus200() = 0;
};

/// The brunnel operations of an object that is one, else null.
CPRoadBrunnel* asRoadBrunnel(data::CPObject* object);

/// A brunnel of a regular map data file. Unlike the plain road it keeps
/// its route numbers in stored order, and marks the region of its road
/// name as holding cached objects.
class CPKVDFRoadBrunnelImplementation : public CPKVDFRegularRoadImplementation, public CPRoadBrunnel {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFRoadBrunnelImplementationClass, kClassKVDFRoadBrunnel,
                                       CPKVDFRoadBrunnelImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    const data::CPObjectClass* getClass() override;
    HRESULT getRoadName(base::CPSmartPtr<data::CPObject>* out) override;
    HRESULT getRouteNumbers(CPObjectArray& list) override;

    HRESULT getParts(const CPBrunnelParts** out) override;
    int getFeatureCodeMinus10300() override { return static_cast<int>(getFeatureCode()) - 10300; }
    int getFeatureCodeMinus200() override { return static_cast<int>(getFeatureCode()) - 200; }

private:
    CPBrunnelParts m_parts;
    bool m_built = false;
};

/// A brunnel of a compact map data file; its parts' lines are packed
/// against the brunnel's rectangle.
class CPKVDFPDARoadBrunnelImplementation : public CPKVDFPDARoadImplementation, public CPRoadBrunnel {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPKVDFPDARoadBrunnelImplementationClass, kClassKVDFPDARoadBrunnel,
                                       CPKVDFPDARoadBrunnelImplementation);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    const data::CPObjectClass* getClass() override;

    HRESULT getParts(const CPBrunnelParts** out) override;
    int getFeatureCodeMinus10300() override { return static_cast<int>(getFeatureCode()) - 10300; }
    int getFeatureCodeMinus200() override { return static_cast<int>(getFeatureCode()) - 200; }

private:
    CPBrunnelParts m_parts;
    bool m_built = false;
};

/// A brunnel of a K3 record; its parts' lines are packed against the
/// brunnel's rectangle.
class CPK3RoadBrunnelImpl : public CPK3RoadImpl, public CPRoadBrunnel {
public:
    DATA_CONCRETE_IMPLEMENTATION_CLASS(CPK3RoadBrunnelImplClass, kClassK3RoadBrunnel, CPK3RoadBrunnelImpl);

    const data::CPObjectImplementationClass* getImplementationClass() override;
    const data::CPObjectClass* getClass() override;

    HRESULT getParts(const CPBrunnelParts** out) override;
    int getFeatureCodeMinus10300() override { return static_cast<int>(getFeatureCode()) - 10300; }
    int getFeatureCodeMinus200() override { return static_cast<int>(getFeatureCode()) - 200; }

protected:
    bool hasGeometryLength() const override { return true; }

private:
    CPBrunnelParts m_parts;
    bool m_built = false;
};

}  // namespace features
