#pragma once

// Class descriptors. Every interface and every storage implementation has one
// descriptor instance that tells its numeric class id, can create an instance
// (implementations only) and answers whether it is a kind of another
// descriptor by walking its parent chain. Interface descriptors hang below
// `CPObjectClass`, implementation descriptors below
// `CPObjectImplementationClass`; the two roots have no parent. Descriptors are
// made once and never freed.

#include "base/result.h"

namespace data {

class CPObject;
class CPObjectImplementation;

/// Root of the interface descriptors (class id 147).
class CPObjectClass {
public:
    virtual ~CPObjectClass() = default;
    CPObjectClass(const CPObjectClass&) = delete;
    CPObjectClass& operator=(const CPObjectClass&) = delete;

    /// The root cannot create objects: kErrRootClassInstance, out untouched.
    virtual base::HRESULT createInstance(CPObject** out) const;
    virtual int getClassId() const;
    /// True when other is this descriptor or one of its ancestors.
    virtual bool isKindOf(const CPObjectClass* other) const;

    static CPObjectClass& instance();

protected:
    CPObjectClass() = default;
};

/// An interface descriptor below the root. Interfaces are abstract: creating
/// one gives S_OK and a null object.
class CPDerivedObjectClass : public CPObjectClass {
public:
    base::HRESULT createInstance(CPObject** out) const override;
    bool isKindOf(const CPObjectClass* other) const override;
    const CPObjectClass* getParent() const { return m_parent; }

protected:
    explicit CPDerivedObjectClass(const CPObjectClass& parent) : m_parent(&parent) {}

private:
    const CPObjectClass* m_parent;
};

/// Root of the implementation descriptors (class id 144).
class CPObjectImplementationClass {
public:
    virtual ~CPObjectImplementationClass() = default;
    CPObjectImplementationClass(const CPObjectImplementationClass&) = delete;
    CPObjectImplementationClass& operator=(const CPObjectImplementationClass&) = delete;

    /// The root cannot create objects: kErrRootClassInstance, out untouched.
    virtual base::HRESULT createInstance(CPObjectImplementation** out) const;
    virtual int getClassId() const;
    virtual bool isKindOf(const CPObjectImplementationClass* other) const;

    static CPObjectImplementationClass& instance();

protected:
    CPObjectImplementationClass() = default;
};

/// An implementation descriptor below the root; abstract unless a subclass
/// creates instances.
class CPDerivedImplementationClass : public CPObjectImplementationClass {
public:
    base::HRESULT createInstance(CPObjectImplementation** out) const override;
    bool isKindOf(const CPObjectImplementationClass* other) const override;
    const CPObjectImplementationClass* getParent() const { return m_parent; }

protected:
    explicit CPDerivedImplementationClass(const CPObjectImplementationClass& parent) : m_parent(&parent) {}

private:
    const CPObjectImplementationClass* m_parent;
};

/// The descriptor of a concrete implementation class T: creates a new T with
/// a reference count of 0. A class whose pool has run dry yields null and
/// E_OUTOFMEMORY.
template <class T>
class CPConcreteImplementationClass : public CPDerivedImplementationClass {
public:
    base::HRESULT createInstance(CPObjectImplementation** out) const override {
        *out = new T();
        return *out != nullptr ? base::S_OK : base::E_OUTOFMEMORY;
    }

protected:
    using CPDerivedImplementationClass::CPDerivedImplementationClass;
};

}  // namespace data

// Declares the nested descriptor NAME with class id ID inside an interface
// class; DATA_DEFINE_INTERFACE_CLASS(OWNER, NAME, PARENT) in one source file
// defines it with PARENT's instance as its parent.
#define DATA_INTERFACE_CLASS(NAME, ID)                 \
    class NAME : public ::data::CPDerivedObjectClass { \
    public:                                            \
        static NAME& instance();                       \
        int getClassId() const override { return ID; } \
                                                       \
    private:                                           \
        NAME();                                        \
    }

#define DATA_DEFINE_INTERFACE_CLASS(OWNER, NAME, PARENT)                                                 \
    OWNER::NAME::NAME()                                                                                  \
        : ::data::CPDerivedObjectClass(static_cast<const ::data::CPObjectClass&>(PARENT::instance())) {} \
    OWNER::NAME& OWNER::NAME::instance() {                                                               \
        static NAME* const descriptor = new NAME();                                                      \
        return *descriptor;                                                                              \
    }

// The same for abstract implementation classes.
#define DATA_IMPLEMENTATION_CLASS(NAME, ID)                    \
    class NAME : public ::data::CPDerivedImplementationClass { \
    public:                                                    \
        static NAME& instance();                               \
        int getClassId() const override { return ID; }         \
                                                               \
    private:                                                   \
        NAME();                                                \
    }

#define DATA_DEFINE_IMPLEMENTATION_CLASS(OWNER, NAME, PARENT)                                 \
    OWNER::NAME::NAME()                                                                       \
        : ::data::CPDerivedImplementationClass(                                               \
              static_cast<const ::data::CPObjectImplementationClass&>(PARENT::instance())) {} \
    OWNER::NAME& OWNER::NAME::instance() {                                                    \
        static NAME* const descriptor = new NAME();                                           \
        return *descriptor;                                                                   \
    }

// And for concrete implementation classes, which create instances of OWNER.
#define DATA_CONCRETE_IMPLEMENTATION_CLASS(NAME, ID, OWNER)            \
    class NAME : public ::data::CPConcreteImplementationClass<OWNER> { \
    public:                                                            \
        static NAME& instance();                                       \
        int getClassId() const override { return ID; }                 \
                                                                       \
    private:                                                           \
        NAME();                                                        \
    }

#define DATA_DEFINE_CONCRETE_IMPLEMENTATION_CLASS(OWNER, NAME, PARENT)                        \
    OWNER::NAME::NAME()                                                                       \
        : ::data::CPConcreteImplementationClass<OWNER>(                                       \
              static_cast<const ::data::CPObjectImplementationClass&>(PARENT::instance())) {} \
    OWNER::NAME& OWNER::NAME::instance() {                                                    \
        static NAME* const descriptor = new NAME();                                           \
        return *descriptor;                                                                   \
    }
