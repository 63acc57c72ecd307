/*
 * Expands the defining macro that pairs with the declaring one inside RecordObject.
 */
#include "kvdf_test_objects.h"

namespace kvdftest {

DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(RecordObject, RecordObjectClass,
                                          data::CPKVDFObjectImplementation::CPKVDFObjectImplementationClass)

}  // namespace kvdftest
