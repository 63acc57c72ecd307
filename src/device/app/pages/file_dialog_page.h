#pragma once
// The program's own file chooser. A caller fills the request (folder, name
// pattern, extensions, browsing), shows the page with a mode and reads the
// result path once the page has been left: empty when the user cancelled.
// The dialog stays inside the device's storage: a folder with ".." in it or a
// path of the host ("C:\...") is not shown.

#include <cstdint>
#include <vector>

#include "base/text/cp_string.h"
#include "device/ui/button.h"
#include "device/ui/list_box.h"
#include "device/ui/page.h"
#include "device/ui/text_controls.h"

namespace device {

inline constexpr int kFileDialogPageId = 19;

class CPFileListItem;

class CPFileDialogPg : public CPQVPage {
public:
    enum Mode : std::int32_t {
        kOpenGPSTrace = 0,
        kOpenRoute = 1,
        kSaveRoute = 2,
        kExportCategory = 4,
        kImportCategory = 5,
    };

    CPFileDialogPg();
    ~CPFileDialogPg() override;

    void createControls() override;
    int activate(CPPageState* pageState, CPQVPage* commandTarget, int forward, int quiet) override;
    int onCommand(std::int32_t command) override;

    // ---- the request
    /// The folder shown, with a '\' appended when it lacks one.
    void setFolder(const base::CPString& path);
    /// A pattern such as "*.ups": the extension after the last '.', the name prefix before the first wildcard.
    void setFileName(const base::CPString& pattern);
    base::CPString extension;
    std::vector<base::CPString> extraExtensions;
    std::int32_t browse = 0;
    base::CPString exportBaseName;

    // ---- the result
    const base::CPString& getResultPath() const { return resultPath_; }

    /// "%d %s" with the size in B, kB, MB or GB: divided by 1024 while it exceeds 1023.
    static base::CPString sizeText(std::uint32_t size);
    /// Whether a folder lies inside the device's storage: it starts with '\', names no host drive and has no "..".
    static bool isStorageFolder(const base::CPString& folder);

    // ---- what the controls do
    void openRow();
    void tapRow();
    void deleteRow();
    const base::CPString& getFolder() const { return folder_; }
    CPListBox& files() { return files_; }
    CPEdit& fileNameField() { return name_; }

private:
    void fillList();
    bool makeFolder();
    void listFolder();
    bool accepts(const base::CPString& fileName) const;
    CPFileListItem* highlighted() const;
    void enterFolder(const base::CPString& folder);
    void proposeExportName();
    void openCheck();
    void saveCheck();
    void confirm();
    void close();

    CPFileListBox files_;
    CPButton delete_;
    CPButton up_;
    CPButton down_;
    CPEdit name_;
    CPStatic title_;

    base::CPString folder_;
    base::CPString startFolder_;
    base::CPString namePrefix_;
    base::CPString fileName_;
    base::CPString resultPath_;
    std::int32_t mode_ = kOpenRoute;
    bool running_ = false;
    bool closed_ = true;
    bool asking_ = false;
};

}  // namespace device
