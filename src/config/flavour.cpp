/*
 * Holds one constant trait table per program and an atomic that selects between them. The tables
 * live as long as the process, so a reference from flavour() stays valid, but it keeps describing
 * the old program after setFlavour.
 */
#include "config/flavour.h"

#include <atomic>

#include "base/globals.h"

namespace kernel {

namespace {

// Filled by position: the order must follow the fields of FlavourTraits, and swapped neighbours of
// one type would still compile.
constexpr FlavourTraits kPcTraits{
    FlavourKind::pc,
    SettingsBackendKind::registry,
    u"ApplicationDir_U",
    false,
    u"Wendar Professional",
    u"1.5",
    false,
    true,
};

constexpr FlavourTraits kDeviceTraits{
    FlavourKind::device, SettingsBackendKind::iniEmulation, u"ApplicationDir", true, u"Wendar", u"2.1", true, false,
};

std::atomic<FlavourKind> currentFlavour{FlavourKind::pc};

}  // namespace

const FlavourTraits& flavourTraits(FlavourKind kind) { return kind == FlavourKind::device ? kDeviceTraits : kPcTraits; }

void setFlavour(FlavourKind kind) { currentFlavour.store(kind); }

const FlavourTraits& flavour() { return flavourTraits(currentFlavour.load()); }

void initProgram(FlavourKind kind) {
    base::initBaseGlobals(kind == FlavourKind::device ? base::ProgramFlavour::deviceApp : base::ProgramFlavour::pc);
    setFlavour(kind);
}

}  // namespace kernel
