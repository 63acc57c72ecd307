#pragma once

// Route files: the stops of the process-wide calculator, the options that go
// with them and, in older files, the route's direction list, in an archive
// stream that begins with the magic "Route" and a 16-bit version. Versions 2
// to 5 are read; the calculator saves version 5. A reader or writer is made
// for one file by `createRouteReader` or `createRouteWriter`, and finds the
// calculator it works on through `getRouteCalculator`.

#include "base/io/archive.h"
#include "routing/directions/schedule.h"
#include "routing/search/in_calc_options.h"
#include "routing/stops/stop_list.h"

#include <cstdint>
#include <memory>

namespace routing {

inline constexpr char kRouteFileMagic[5] = {'R', 'o', 'u', 't', 'e'};
/// The only version that is saved.
inline constexpr std::uint16_t kRouteFileVersion = 5;

/// What the versions of a route file differ by. Each field is absent from
/// the versions before the one named.
struct SPRouteFileLayout {
    std::uint16_t version;
    /// Version 2: the last three of the five header values are single bytes.
    bool byteHeaderFlags;
    /// Version 3: the option block after the header.
    bool hasOptions;
    /// Version 4: one radius a stop after the option block, and a direction's roundabout exit.
    bool hasRadiiAndExits;
    /// Version 5: a point-flag byte in every direction's base part.
    bool hasPointFlag;
    /// Version 3: five texts end a direction's refined part; version 2 hands its base part's texts on instead.
    bool hasRefinedTexts;
    /// Versions 2 and 3: the stop's stored graph node is taken as it stands.
    bool restoresNode;
};

/// The layout of a version; null for a version that does not exist.
const SPRouteFileLayout* getRouteFileLayout(std::uint16_t version);

/// Reads the body of a route file after its version into the process-wide
/// calculator. Every slot answers false for a failure.
class CPRouteCalculatorReader {
public:
    virtual ~CPRouteCalculatorReader() = default;
    /// The whole body; the target is not used. The calculator changes only when all of it was read.
    virtual bool processFile(base::CPArchive& archive, void* target) = 0;
    virtual bool processStops(base::CPArchive& archive, CPStopList& target) = 0;
    virtual bool processStop(base::CPArchive& archive, CPStop& target) = 0;
    virtual bool processDirections(base::CPArchive& archive, directions::RefinedDirectionList& target) = 0;
    virtual bool processDirection(base::CPArchive& archive, directions::CPRefinedDirection& target) = 0;
    virtual bool processDirectionBase(base::CPArchive& archive, directions::CPDirection& target) = 0;
    virtual bool processOptions(base::CPArchive& archive, CPInCalcOptions& target) = 0;
};

/// Writes the body of a route file after its version from the process-wide calculator.
class CPRouteCalculatorWriter {
public:
    virtual ~CPRouteCalculatorWriter() = default;
    virtual bool processFile(base::CPArchive& archive, void* source) = 0;
    virtual bool processStops(base::CPArchive& archive, CPStopList& source) = 0;
    virtual bool processStop(base::CPArchive& archive, CPStop& source) = 0;
    /// Routes are saved without their directions: the block holds only its count, 0.
    virtual bool processDirections(base::CPArchive& archive, directions::RefinedDirectionList& source) = 0;
    virtual bool processDirection(base::CPArchive& archive, directions::CPRefinedDirection& source) = 0;
    virtual bool processDirectionBase(base::CPArchive& archive, directions::CPDirection& source) = 0;
    virtual bool processOptions(base::CPArchive& archive, CPInCalcOptions& source) = 0;
};

/// The reader of one layout; the named family members below only choose it.
class CPRouteFileReader : public CPRouteCalculatorReader {
public:
    explicit CPRouteFileReader(const SPRouteFileLayout& layout) : m_layout(layout) {}
    bool processFile(base::CPArchive& archive, void* target) override;
    bool processStops(base::CPArchive& archive, CPStopList& target) override;
    bool processStop(base::CPArchive& archive, CPStop& target) override;
    bool processDirections(base::CPArchive& archive, directions::RefinedDirectionList& target) override;
    bool processDirection(base::CPArchive& archive, directions::CPRefinedDirection& target) override;
    bool processDirectionBase(base::CPArchive& archive, directions::CPDirection& target) override;
    bool processOptions(base::CPArchive& archive, CPInCalcOptions& target) override;

private:
    const SPRouteFileLayout& m_layout;
};

/// The writer of one layout.
class CPRouteFileWriter : public CPRouteCalculatorWriter {
public:
    explicit CPRouteFileWriter(const SPRouteFileLayout& layout) : m_layout(layout) {}
    bool processFile(base::CPArchive& archive, void* source) override;
    bool processStops(base::CPArchive& archive, CPStopList& source) override;
    bool processStop(base::CPArchive& archive, CPStop& source) override;
    bool processDirections(base::CPArchive& archive, directions::RefinedDirectionList& source) override;
    /// Directions are never written: false.
    bool processDirection(base::CPArchive& archive, directions::CPRefinedDirection& source) override;
    bool processDirectionBase(base::CPArchive& archive, directions::CPDirection& source) override;
    bool processOptions(base::CPArchive& archive, CPInCalcOptions& source) override;

private:
    const SPRouteFileLayout& m_layout;
};

/// Version 2: no option block, direction texts in the base part.
class CPRouteCalculatorReaderPlusLite : public CPRouteFileReader {
public:
    CPRouteCalculatorReaderPlusLite() : CPRouteFileReader(*getRouteFileLayout(2)) {}
};
class CPRouteCalculatorWriterPlusLite : public CPRouteFileWriter {
public:
    CPRouteCalculatorWriterPlusLite() : CPRouteFileWriter(*getRouteFileLayout(2)) {}
};
/// Version 3: the option block and four-byte header values.
class CPRouteCalculatorReaderPlus : public CPRouteFileReader {
public:
    CPRouteCalculatorReaderPlus() : CPRouteFileReader(*getRouteFileLayout(3)) {}
};
class CPRouteCalculatorWriterPlus : public CPRouteFileWriter {
public:
    CPRouteCalculatorWriterPlus() : CPRouteFileWriter(*getRouteFileLayout(3)) {}
};
/// Versions 4 and 5, which differ only in the point-flag byte of a direction.
class CPRouteCalculatorReaderWendar2 : public CPRouteFileReader {
public:
    explicit CPRouteCalculatorReaderWendar2(bool version4) : CPRouteFileReader(*getRouteFileLayout(version4 ? 4 : 5)) {}
};
class CPRouteCalculatorWriterWendar2 : public CPRouteFileWriter {
public:
    explicit CPRouteCalculatorWriterWendar2(bool version4) : CPRouteFileWriter(*getRouteFileLayout(version4 ? 4 : 5)) {}
};

/// A reader or writer of a version; null for a version that does not exist.
std::unique_ptr<CPRouteCalculatorReader> createRouteReader(std::uint16_t version);
std::unique_ptr<CPRouteCalculatorWriter> createRouteWriter(std::uint16_t version);

}  // namespace routing
