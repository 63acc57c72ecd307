#include "attach/styling_files.h"

#include "config/kernel_config.h"
#include "metadata/obj_metadata_manager.h"
#include "metadata/object_metadata.h"

namespace kernel {

base::HRESULT loadMetadataFiles(const CPKernelConfig& config, metadata::CPObjMetadataManager*& manager) {
    // The archive form is read back through the class creators of its records.
    metadata::registerMetadataClasses();
    manager = metadata::getObjMetadataManager();
    if (!manager) return base::E_FAIL;
    metadata::CPObjMetadataManager* loaded = manager;
    return loadFirstCandidate(
        {{config.getMetaPath(), true}, {config.getDefaultMetaPath(), true}, {config.getDefaultMetaBinaryPath(), false}},
        [&](base::CPDiskFile& file, bool xml) { return xml ? loaded->loadXML(&file) : loaded->loadArchive(&file); });
}

}  // namespace kernel
