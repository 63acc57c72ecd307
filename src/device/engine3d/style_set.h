#pragma once

// The fonts and styles of the 3D scene, through which the presentations hand their lines, areas, labels and
// symbols to the renderer. The engine owns one and gives it to every presentation.

namespace device {

class CPStyleSet3D {
public:
    CPStyleSet3D() = default;
    virtual ~CPStyleSet3D() = default;
    CPStyleSet3D(const CPStyleSet3D&) = delete;
    CPStyleSet3D& operator=(const CPStyleSet3D&) = delete;
};

}  // namespace device
