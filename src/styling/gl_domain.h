#pragma once

// The containers of style objects: a domain is a named group of objects with
// its own id; its cache maps object ids to the objects it owns. The library
// holds the predefined domain (id 0, built in code) and the domains read from
// the graphics definitions file.

#include "styling/gl_object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace base {
class CPArchive;
class CPXMLTag;
}  // namespace base

namespace styling {

class CPGL;

/// Objects by id, owned. Iteration runs in ascending id order.
class CPGLContainer {
public:
    using Position = std::map<std::int32_t, CPGLObject*>::const_iterator;

    CPGLContainer() = default;
    virtual ~CPGLContainer();
    CPGLContainer(const CPGLContainer&) = delete;
    CPGLContainer& operator=(const CPGLContainer&) = delete;

    virtual bool lookup(std::int32_t key, CPGLObject*& out) const;
    /// Enters the object; an object already under the key is deleted (the cache owns its objects).
    virtual void setAt(std::int32_t key, CPGLObject* value);
    /// Removes the key without deleting the object.
    virtual bool removeKey(std::int32_t key);
    virtual void deleteAll();
    virtual void removeAll() { map_.clear(); }
    virtual CPGLObject* get(std::int32_t key) const;
    std::size_t getCount() const { return map_.size(); }
    bool isEmpty() const { return map_.empty(); }
    const std::map<std::int32_t, CPGLObject*>& items() const { return map_; }

private:
    std::map<std::int32_t, CPGLObject*> map_;
};

class CPGLCache : public CPGLContainer {
public:
    explicit CPGLCache(CPGL* owner) : owner_(owner) {}

    [[nodiscard]] virtual HRESULT openSource(const void*, std::uint16_t) { return kErrGLNotSupported; }
    [[nodiscard]] virtual HRESULT saveSource(void*, std::uint16_t) { return kErrGLNotSupported; }
    /// Reads the sections that follow, starting at the first section element.
    [[nodiscard]] virtual HRESULT loadXML(const base::CPXMLTag* firstSectionTag);
    /// Appends the non-empty sections to the domain element.
    [[nodiscard]] virtual HRESULT saveXML(base::CPXMLTag* domainTag) const;
    virtual HRESULT getObject(std::int32_t id, CPGLObject*& out) const;
    virtual HRESULT findObject2(std::int32_t, CPGLObject*&) const { return kErrGLNotFound; }
    virtual HRESULT addObject(CPGLObject* object);
    void serialize(base::CPArchive& archive);
    CPGL* getOwner() const { return owner_; }
    void setOwner(CPGL* owner) { owner_ = owner; }

private:
    CPGL* owner_;
};

class CPGLDomain {
public:
    CPGLDomain(CPGL* owner, std::uint16_t id, const char16_t* name);
    virtual ~CPGLDomain();
    CPGLDomain(const CPGLDomain&) = delete;
    CPGLDomain& operator=(const CPGLDomain&) = delete;

    virtual void setName(const char16_t* name);
    virtual std::uint16_t getId() const { return id_; }
    virtual const char16_t* getName() const { return name_.get(); }
    [[nodiscard]] virtual HRESULT openSource(const void* source);
    [[nodiscard]] virtual HRESULT saveSource(void* target);
    [[nodiscard]] virtual HRESULT saveXML(base::CPXMLTag* parentTag) const;
    [[nodiscard]] virtual HRESULT loadXML(const base::CPXMLTag* domainTag);
    virtual HRESULT findObject2(std::int32_t id, CPGLObject*& out) const { return cache_->findObject2(id, out); }
    virtual HRESULT getObject(std::int32_t id, CPGLObject*& out) const { return cache_->getObject(id, out); }
    virtual CPGLDomain* clone(CPGL* newOwner) const;
    virtual HRESULT releaseResources();
    void serialize(base::CPArchive& archive);

    CPGLCache& cache() { return *cache_; }
    const CPGLCache& cache() const { return *cache_; }
    CPGL* getOwner() const { return owner_; }

protected:
    std::unique_ptr<CPGLCache> cache_;
    std::uint16_t id_;
    GLText name_;
    CPGL* owner_;
};

}  // namespace styling
