#pragma once

// The process-wide registry of graphic database classes, of the graphic
// object classes each database class draws, and of the databases created.
// The kernel makes it during its start and feeds it the classes of the route
// modules; databases are created through it.

#include "base/result.h"
#include "routing/stops/subscriber_mgr.h"

#include <cstdint>
#include <vector>

namespace mapview {

using base::HRESULT;

class CPGDBClass;
class CPGraphicDatabase;
class CPGraphicObjectClass;

/// A graphic object class and the database class that draws it.
struct SPGDBObjectClass {
    const CPGraphicObjectClass* objectClass = nullptr;
    std::uint32_t databaseClassId = 0;
};

/// It is also the route's map view: while it exists it is listed with the process's route calculator, and the
/// generic database it made redraws the route and notes the change when told.
class CPGraphicDatabaseManager : public routing::CPViewRouteCalculatorSubscriber {
public:
    /// Registers the generic database class and the graphic classes it draws.
    CPGraphicDatabaseManager();
    /// Deletes every database created through the manager.
    ~CPGraphicDatabaseManager() override;
    CPGraphicDatabaseManager(const CPGraphicDatabaseManager&) = delete;
    CPGraphicDatabaseManager& operator=(const CPGraphicDatabaseManager&) = delete;

    HRESULT registerDatabaseClass(const CPGDBClass* descriptor, std::uint16_t classId);
    HRESULT registerObjectClass(const SPGDBObjectClass& pair);
    HRESULT getDatabaseClasses(std::vector<const CPGDBClass*>& out) const;
    /// A new database of the class, with the object classes registered for it; E_FAIL for an unknown class.
    HRESULT createDatabase(std::uint16_t classId, CPGraphicDatabase** out);
    /// The first database of the document kind, or null.
    CPGraphicDatabase* findDatabase(std::uint16_t kind) const;
    /// Forgets a database (the first equal entry); deletes nothing.
    void removeDatabase(CPGraphicDatabase* database);

    /// The generic database's `refreshViews` and `setModified` (true), when the manager made one.
    void refreshViews() override;
    void setModified() override;

    const std::vector<SPGDBObjectClass>& getObjectClasses() const { return m_objectClasses; }
    std::size_t getDatabaseCount() const { return m_databases.size(); }

private:
    std::vector<const CPGDBClass*> m_databaseClasses;
    std::vector<CPGraphicDatabase*> m_databases;
    std::vector<SPGDBObjectClass> m_objectClasses;
};

/// The manager, created on the first call; 0.
HRESULT getGraphicDatabaseManager(CPGraphicDatabaseManager** out);
CPGraphicDatabaseManager* graphicDatabaseManager();
/// The manager when it exists, else null.
CPGraphicDatabaseManager* existingGraphicDatabaseManager();
void destroyGraphicDatabaseManager();

/// The graphic classes that the manager registers for the generic database, in registration order; entered before the
/// manager is made (`registerGraphicObjectClasses` enters the map's own).
void setGenericObjectClasses(std::vector<const CPGraphicObjectClass*> classes);
const std::vector<const CPGraphicObjectClass*>& genericObjectClasses();

}  // namespace mapview
