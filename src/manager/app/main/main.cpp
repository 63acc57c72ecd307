// WendarManager: the PC program that puts Wendar and its maps on a device.

#include "manager/app/main/wendar_manager_app.h"
#include "platform/os/library.h"

WENDAR_MODULE_VERSION(2, 1, 0, 0, "2.1.0.0");

int main(int argc, char** argv) {
    manager::CWendarManagerApp app(argc, argv);
    return app.InitInstance();
}
