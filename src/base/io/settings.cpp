#include "base/io/settings.h"

namespace base {

HRESULT CPSettings::deleteAllKeys() {
    CPArray<CPString> keys;
    if (failed(enumKeys(keys))) return E_FAIL;
    for (const auto& key : keys) deleteKey(key);
    return S_OK;
}

}  // namespace base
