#pragma once

// The update description: one XML file beside the manager that lists what it
// can install on a storage (the components, each a folder of files beside
// the description) and the known data sets that may be installed already.
//
//   <WendarManager>
//     <WendarUpdate>
//       <Version major=".." minor=".." control=".."/>
//       <Update about=".." source="App\" destination="Wendar\" type="application" version="2.1">
//         <Include source=".." destination=".."/>  <Exclude path=".."/>
//       </Update>
//     </WendarUpdate>
//     <WendarDataSets>
//       <Set about=".." path="Wendar\Maps\pl.kvdf" removeable="true"><Exclude path=".."/></Set>
//     </WendarDataSets>
//   </WendarManager>
//
// Sources are relative to the base folder (the description's folder and its
// file title: update.xml in F gives F\update\), destinations and data-set
// paths to a storage's root. Paths that would leave their folder are refused.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/text/cp_string.h"

namespace manager {

inline constexpr std::int32_t kComponentApplication = 0;
inline constexpr std::int32_t kComponentData = 1;
inline constexpr std::int32_t kComponentPoi = 2;
inline constexpr std::int32_t kComponentOther = 3;

/// 0 "application", 1 "data", 2 "poi", else 3 (exact comparison).
std::int32_t parseComponentType(const char* text);

struct SPUpdateFile {
    base::CPString source;       ///< full local path
    base::CPString destination;  ///< relative to the storage root
    std::uint64_t size = 0;
};

class CPUpdateComponent {
public:
    CPUpdateComponent(const base::CPString& description, std::int32_t type, const base::CPString& identifier,
                      bool optional);

    /// Collects the files matching a source folder (ending with a backslash)
    /// or pattern, below a destination folder; false when nothing matches.
    bool addFiles(const base::CPString& source, const base::CPString& destination);
    /// Leaves out every collected file whose source contains the path.
    void addExclude(const base::CPString& path);

    base::CPString description;
    std::uint64_t size = 0;
    base::CPString identifier;
    base::CPString version;
    base::CPString sourceFolder;
    base::CPString destination;
    std::int32_t optional = 0;
    std::int32_t selected = 1;
    std::int32_t type = kComponentOther;
    std::vector<base::CPString> excludedPaths;
    std::vector<SPUpdateFile> files;
};

struct SPDataSetEntry {
    base::CPString description;
    std::uint64_t size = 0;
    base::CPString path;
    std::int32_t present = 0;
    std::int32_t toBeDeleted = 0;
    std::int32_t removable = 1;
    std::vector<base::CPString> excludedPaths;
};

class CPUpdateManifest {
public:
    /// Empties the manifest and reads the components; 1 or 0. A component
    /// whose paths would leave their folders is dropped and makes it 0.
    int load(const base::CPString& path);
    void clear() { components_.clear(); }

    const base::CPString& path() const { return path_; }
    std::vector<std::unique_ptr<CPUpdateComponent>>& components() { return components_; }
    const std::vector<std::unique_ptr<CPUpdateComponent>>& components() const { return components_; }

    /// Reads a description's text (the fuzz target's entry).
    int loadText(std::string_view text, const base::CPString& path);

private:
    base::CPString path_;
    std::vector<std::unique_ptr<CPUpdateComponent>> components_;
};

/// Appends the data sets of a description to a list; entries without a
/// description or a path, or whose path would leave the storage, are dropped.
void readDataSets(std::string_view text, std::vector<SPDataSetEntry>& out);

/// The bytes of a description file; false when it cannot be read.
bool readDescriptionFile(const base::CPString& path, std::string& out);

}  // namespace manager
