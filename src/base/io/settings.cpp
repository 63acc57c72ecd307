#include "base/io/settings.h"

namespace base {

HRESULT CPSettings::deleteAllKeys() {
    CPArray<CPString> keys;
    if (failed(enumKeys(keys))) return E_FAIL;
    // Every key is tried; the first that stays is the answer.
    HRESULT hr = S_OK;
    for (const auto& key : keys) hr = firstFailure(hr, deleteKey(key));
    return hr;
}

}  // namespace base
