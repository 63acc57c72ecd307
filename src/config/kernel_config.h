#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "config/config.h"

namespace kernel {

/// One draw set: the data volumes shown together and the scale divisor that goes with them.
struct SPDrawSet {
    /// The sub-key's name read as a number; -1 until read.
    std::int32_t id = -1;
    std::vector<std::int32_t> volumes;
    /// `DivScale`, 0 when absent.
    std::int32_t divScale = 0;

    std::uint32_t getVolumeCount() const { return static_cast<std::uint32_t>(volumes.size()); }
};

/// The kernel's machine and user settings: the styling files and their fallbacks, the data folder, the user-data
/// file, the draw sets and a few switches. Read from the machine key "SOFTWARE\TAWQ\<product>\<version>" and the
/// user key of the same path, or from a registry export text; written back on request. Every text is an owned copy
/// or null (not configured).
class CPKernelConfig : public CPConfig {
public:
    /// The texts the configuration keeps, each under its value name.
    enum class Text : std::uint8_t {
        applicationDir,
        glPath,
        profilePath,
        metaPath,
        objectCacheInit,
        objectRWFile,
        objectRWBackupFile,
        rasterPath,
        defaultProfilePath,
        defaultProfileBinaryPath,
        customPath,
        defaultGLPath,
        defaultGLBinaryPath,
        defaultMetaPath,
        defaultMetaBinaryPath,
        symbolPath,
        resource3DPath,
        autoKVDF,
        autoRoute,
        count
    };

    /// Loads from the registry once per process: after a success every later call, on any instance, answers that
    /// success without reading; a failure is tried again next time.
    [[nodiscard]] base::HRESULT load() override;
    [[nodiscard]] base::HRESULT save() override;
    [[nodiscard]] virtual base::HRESULT loadFromRegistry();
    /// Reads the machine values of a registry export text (at most its first 10000 bytes).
    [[nodiscard]] virtual base::HRESULT loadFromRegFile(const char16_t* path);

    /// The machine key path, written into the caller's buffer of `size` characters and returned.
    char16_t* getKeyPath(char16_t* buffer, std::uint32_t size) const;

    std::uint32_t getDrawSetCount() const { return static_cast<std::uint32_t>(drawSets_.size()); }
    const SPDrawSet* getDrawSet(std::uint32_t index) const { return &drawSets_[index]; }
    const std::vector<SPDrawSet>& getDrawSets() const { return drawSets_; }

    const char16_t* getText(Text which) const { return texts_[static_cast<std::size_t>(which)].get(); }
    void setText(Text which, const char16_t* text) { texts_[static_cast<std::size_t>(which)].set(text); }

    void setApplicationDir(const char16_t* t) { setText(Text::applicationDir, t); }
    const char16_t* getApplicationDir() const { return getText(Text::applicationDir); }
    void setSymbolPath(const char16_t* t) { setText(Text::symbolPath, t); }
    const char16_t* getSymbolPath() const { return getText(Text::symbolPath); }
    void set3DResourcePath(const char16_t* t) { setText(Text::resource3DPath, t); }
    const char16_t* get3DResourcePath() const { return getText(Text::resource3DPath); }
    void setGLPath(const char16_t* t) { setText(Text::glPath, t); }
    const char16_t* getGLPath() const { return getText(Text::glPath); }
    void setDefaultGLPath(const char16_t* t) { setText(Text::defaultGLPath, t); }
    const char16_t* getDefaultGLPath() const { return getText(Text::defaultGLPath); }
    const char16_t* getDefaultGLBinaryPath() const { return getText(Text::defaultGLBinaryPath); }
    void setDefaultGLBinaryPath(const char16_t* t) { setText(Text::defaultGLBinaryPath, t); }
    void setProfilePath(const char16_t* t) { setText(Text::profilePath, t); }
    const char16_t* getProfilePath() const { return getText(Text::profilePath); }
    const char16_t* getDefaultProfileBinaryPath() const { return getText(Text::defaultProfileBinaryPath); }
    void setDefaultProfileBinaryPath(const char16_t* t) { setText(Text::defaultProfileBinaryPath, t); }
    const char16_t* getCustomPath() const { return getText(Text::customPath); }
    void setCustomPath(const char16_t* t) { setText(Text::customPath, t); }
    const char16_t* getDefaultProfilePath() const { return getText(Text::defaultProfilePath); }
    void setDefaultProfilePath(const char16_t* t) { setText(Text::defaultProfilePath, t); }
    void setMetaPath(const char16_t* t) { setText(Text::metaPath, t); }
    const char16_t* getMetaPath() const { return getText(Text::metaPath); }
    void setDefaultMetaPath(const char16_t* t) { setText(Text::defaultMetaPath, t); }
    void setDefaultMetaBinaryPath(const char16_t* t) { setText(Text::defaultMetaBinaryPath, t); }
    const char16_t* getDefaultMetaPath() const { return getText(Text::defaultMetaPath); }
    const char16_t* getDefaultMetaBinaryPath() const { return getText(Text::defaultMetaBinaryPath); }
    /// The file name of the running kernel's module, found on first use; null when it cannot be had.
    const char16_t* getModulePath();
    const char16_t* getObjectCacheInit() const { return getText(Text::objectCacheInit); }
    void setObjectCacheInit(const char16_t* t) { setText(Text::objectCacheInit, t); }
    const char16_t* getObjectRWFile() const { return getText(Text::objectRWFile); }
    void setObjectRWFile(const char16_t* t) { setText(Text::objectRWFile, t); }
    const char16_t* getObjectRWBackupFile() const { return getText(Text::objectRWBackupFile); }
    void setObjectRWBackupFile(const char16_t* t) { setText(Text::objectRWBackupFile, t); }
    std::uint32_t getRWCacheStatus() const { return rwCacheStatus_; }
    void setRWCacheStatus(std::uint32_t v) { rwCacheStatus_ = v; }
    const char16_t* getRasterPath() const { return getText(Text::rasterPath); }
    void setRasterPath(const char16_t* t) { setText(Text::rasterPath, t); }
    std::uint32_t getAutoRun() const { return autoRun_; }
    void setAutoRun(std::uint32_t v) { autoRun_ = v; }
    const char16_t* getAutoKVDF() const { return getText(Text::autoKVDF); }
    void setAutoKVDF(const char16_t* t) { setText(Text::autoKVDF, t); }
    const char16_t* getAutoRoute() const { return getText(Text::autoRoute); }
    void setAutoRoute(const char16_t* t) { setText(Text::autoRoute, t); }
    bool getUsePOIFile() const { return usePOIFile_; }
    /// Only the exact text "OK" switches the user point files on.
    void setUsePOIFile(const char16_t* text);
    std::uint32_t getDontReducePOI() const { return dontReducePOI_; }

    /// Forgets the process-wide result of `load`, so that the next call reads again. For tests and tools that
    /// load more than one configuration in one process.
    static void forgetLoadResult();
    /// Takes the texts set so far as the loaded settings: until `forgetLoadResult`, `load` keeps them and reads no
    /// store. For tools that run the kernel on settings of their own making.
    static void markLoaded();

private:
    std::u16string machineKeyPath() const;
    base::HRESULT checkBinaryFallbacks() const;
    void loadDrawSets(const std::u16string& machineKey);

    std::array<CPOwnedText, static_cast<std::size_t>(Text::count)> texts_;
    std::array<char16_t, 260> modulePath_{};
    std::uint32_t rwCacheStatus_ = 0;
    std::uint32_t autoRun_ = 0;
    bool usePOIFile_ = false;
    std::uint32_t dontReducePOI_ = 0;
    std::vector<SPDrawSet> drawSets_;
};

}  // namespace kernel
