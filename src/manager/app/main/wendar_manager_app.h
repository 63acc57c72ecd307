#pragma once

// The PC manager's application: it chooses the language, reads the
// settings, links the device, loads the update description and then shows
// the wizard again and again until the user cancels it.

#include <cstdint>

#include "base/text/cp_string.h"
#include "manager/app/import_worker.h"
#include "manager/app/manager_settings.h"

namespace manager {

class CWendarManagerApp {
public:
    CWendarManagerApp(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    /// Runs the whole program; the process's exit code.
    int InitInstance();
    void loadLanguage();
    /// 1 when the language changed (0 Polish, anything else English).
    int setLanguage(int language);
    /// The finish step of the import task: the source address joins the favourites.
    void saveImportFavourites();

    /// The import's source file and address, chosen on the import source page.
    SPImportSource importSource;
    std::int32_t language = -1;
    CPManagerSettings settings;

private:
    int& argc_;
    char** argv_;
};

CWendarManagerApp* theApp();

}  // namespace manager
