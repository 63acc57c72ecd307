#pragma once

// The object that exists while any search page exists: it creates and frees
// the shared result set and keeps the list of objects last chosen from a
// search, most recent first, stored in the user settings per data file
// (under the data file's identifier, so that ids of a changed file are not
// read back).

#include "base/result.h"
#include "base/text/cp_string.h"
#include "data/object.h"

#include <vector>

namespace device {

inline constexpr int kLastFoundLimit = 100;

class CPSearchModule {
public:
    /// The module, created on first use.
    static CPSearchModule& getInstance();
    /// Whether the module exists.
    static bool exists();
    static void releaseInstance();

    void loadLastFound();
    void saveLastFound();
    /// Puts the object's id at the front (once) and saves the list.
    void addLastFound(data::CPObject& object);
    const std::vector<data::IDObject_t>& getLastFound() const { return m_lastFound; }

    /// The identifier of a data file as the settings name it, "{...}"; empty
    /// when no data file of that index is attached.
    static base::CPString fileIdentifierText(int fileIndex);

private:
    CPSearchModule();
    ~CPSearchModule();

    base::CPString m_keyPath;
    std::vector<data::IDObject_t> m_lastFound;
};

}  // namespace device
