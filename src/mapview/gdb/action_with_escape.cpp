/*
 * Passes Escape registrations to one shared, replaceable pair of callbacks; an empty callback is
 * skipped.
 */
#include "mapview/gdb/action_with_escape.h"

namespace mapview {

namespace {
CPActionWithEscape::SPRegistrar& registrar() {
    static CPActionWithEscape::SPRegistrar r;
    return r;
}
}  // namespace

// Overrides in derived classes are out of reach by now, so this class's own version is named.
CPActionWithEscape::~CPActionWithEscape() { CPActionWithEscape::unregisterEscape(); }

void CPActionWithEscape::registerEscape() {
    if (registrar().add) registrar().add(this);
}

void CPActionWithEscape::unregisterEscape() {
    if (registrar().remove) registrar().remove(this);
}

void CPActionWithEscape::setRegistrar(SPRegistrar r) { registrar() = std::move(r); }

}  // namespace mapview
