/*
 * Holds one process-wide registry of database descriptors, graphic class pairs and live databases,
 * and creates databases from it. The constructor takes in the generic database class and the
 * graphic classes entered beforehand, so that list must be filled before the first
 * `getGraphicDatabaseManager` call. `createDatabase` then finds a descriptor by class id and hands
 * the new database the graphic classes paired with that id. Redraw and modified notices from the
 * route side are passed on to the generic database.
 */
#include "mapview/gdb/graphic_database_manager.h"

#include "mapview/gdb/generic_graphic_database.h"
#include "mapview/gdb/graphic_database.h"

#include "routing/calculator/route_calculator.h"

#include <algorithm>
#include <memory>

namespace mapview {

using base::E_FAIL;
using base::S_OK;

namespace {
// The slot starts empty on first use; `getGraphicDatabaseManager` fills it and
// `destroyGraphicDatabaseManager` empties it, after which a later call makes a new manager.
std::unique_ptr<CPGraphicDatabaseManager>& singleton() {
    static std::unique_ptr<CPGraphicDatabaseManager> manager;
    return manager;
}
/// The graphic classes that the manager registers for the generic database, in registration order.
std::vector<const CPGraphicObjectClass*>& genericClasses() {
    static std::vector<const CPGraphicObjectClass*> classes;
    return classes;
}
}  // namespace

// Replaces the whole list rather than adding to it. A manager that already exists keeps the pairs
// it copied in its constructor.
void setGenericObjectClasses(std::vector<const CPGraphicObjectClass*> classes) {
    genericClasses() = std::move(classes);
}

const std::vector<const CPGraphicObjectClass*>& genericObjectClasses() { return genericClasses(); }

CPGraphicDatabaseManager::CPGraphicDatabaseManager() {
    base::ignoreResult(registerDatabaseClass(&CPGenericGraphicDatabase::CPGenericGraphicDatabaseClass::instance(),
                                             kClassGenericGraphicDatabase),
                       "registering a class always answers success");
    for (const CPGraphicObjectClass* c : genericClasses())
        base::ignoreResult(registerObjectClass({c, kClassGenericGraphicDatabase}), "fails only for a missing class");
    base::ignoreResult(routing::addRouteViewSubscriber(this),
                       "a new manager cannot be listed already; no calculator is made for it");
}

CPGraphicDatabaseManager::~CPGraphicDatabaseManager() {
    (void)routing::removeRouteViewSubscriber(this);  // answers 0 whether or not listed
    // The loop walks a copy, so a `removeDatabase` call during a delete can erase from
    // `m_databases` without upsetting the iteration.
    const std::vector<CPGraphicDatabase*> copy = m_databases;
    for (CPGraphicDatabase* database : copy) delete database;
    m_databases.clear();
}

// The class id argument is ignored: `createDatabase` asks the descriptor itself for its id.
HRESULT CPGraphicDatabaseManager::registerDatabaseClass(const CPGDBClass* descriptor, std::uint16_t) {
    m_databaseClasses.push_back(descriptor);
    return S_OK;
}

// Databases receive their classes while they are created, so a pair added here later does not
// reach those that already exist.
HRESULT CPGraphicDatabaseManager::registerObjectClass(const SPGDBObjectClass& pair) {
    m_objectClasses.push_back(pair);
    return S_OK;
}

HRESULT CPGraphicDatabaseManager::getDatabaseClasses(std::vector<const CPGDBClass*>& out) const {
    // Appends to the caller's list without clearing it.
    out.insert(out.end(), m_databaseClasses.begin(), m_databaseClasses.end());
    return S_OK;
}

HRESULT CPGraphicDatabaseManager::createDatabase(std::uint16_t classId, CPGraphicDatabase** out) {
    if (!out) return base::E_POINTER;
    *out = nullptr;
    // Null descriptors are skipped, and with two descriptors of the same id the one registered
    // first wins.
    const auto it = std::find_if(m_databaseClasses.begin(), m_databaseClasses.end(), [&](const CPGDBClass* c) {
        return c && static_cast<std::uint16_t>(c->getClassId()) == classId;
    });
    if (it == m_databaseClasses.end()) return E_FAIL;
    CPGraphicDatabase* database = nullptr;
    // A descriptor that gives no database leaves no entry and registers nothing.
    if (base::failed((*it)->createInstance(&database)) || !database) {
        delete database;
        return E_FAIL;
    }
    // From here the manager owns the database. One deleted earlier must leave the list through
    // `removeDatabase`, or the destructor would delete it again.
    m_databases.push_back(database);
    for (const SPGDBObjectClass& pair : m_objectClasses)
        if (static_cast<std::uint16_t>(pair.databaseClassId) == classId)
            base::ignoreResult(database->registerObjectClass(pair.objectClass), "fails only for a missing class");
    *out = database;
    return S_OK;
}

// Searches by document kind, not by class id, in order of creation.
CPGraphicDatabase* CPGraphicDatabaseManager::findDatabase(std::uint16_t kind) const {
    for (CPGraphicDatabase* database : m_databases)
        if (static_cast<std::uint16_t>(database->getDocumentKind()) == kind) return database;
    return nullptr;
}

void CPGraphicDatabaseManager::refreshViews() {
    // Inside an update batch the database refreshes at its end; a window that fails to redraw is drawn at its next
    // paint, and the calculator has nobody to tell.
    if (CPGraphicDatabase* database = findDatabase(kGenericDocumentKind)) (void)database->refreshWindows();
}

void CPGraphicDatabaseManager::setModified() {
    if (CPGraphicDatabase* database = findDatabase(kGenericDocumentKind)) database->setModified(true);
}

void CPGraphicDatabaseManager::removeDatabase(CPGraphicDatabase* database) {
    const auto it = std::find(m_databases.begin(), m_databases.end(), database);
    if (it != m_databases.end()) m_databases.erase(it);
}

HRESULT getGraphicDatabaseManager(CPGraphicDatabaseManager** out) {
    if (!singleton()) singleton() = std::make_unique<CPGraphicDatabaseManager>();
    if (out) *out = singleton().get();
    return S_OK;
}

CPGraphicDatabaseManager* graphicDatabaseManager() {
    CPGraphicDatabaseManager* manager = nullptr;
    base::ignoreResult(getGraphicDatabaseManager(&manager),
                       "a miss leaves the output empty, which the lines below test");
    return manager;
}

// Reads the slot without filling it, unlike `graphicDatabaseManager`, which creates a manager when
// there is none.
CPGraphicDatabaseManager* existingGraphicDatabaseManager() { return singleton().get(); }

void destroyGraphicDatabaseManager() {
    // The slot is empty while the manager is deleted, so the databases it deletes do not report back to it.
    singleton().reset();
}

}  // namespace mapview
