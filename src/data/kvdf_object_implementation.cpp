#include "data/kvdf_object_implementation.h"

namespace data {

DATA_DEFINE_IMPLEMENTATION_CLASS(CPKVDFObjectImplementation, CPKVDFObjectImplementationClass,
                                 CPObjectImplementationClass)

const CPObjectImplementationClass* CPKVDFObjectImplementation::getImplementationClass() {
    return &CPKVDFObjectImplementationClass::instance();
}

}  // namespace data
