#pragma once

// Element trees of the kernel's XML files. A tag owns its attributes, its
// children and the siblings that follow it, so destroying the first record of
// a chain frees the whole chain. Texts are UTF-16.

#include <memory>
#include <string>

namespace base {

/// One attribute, with the attributes after it on the same element.
class CPXMLParam {
public:
    CPXMLParam(const char16_t* name, const char16_t* value);
    CPXMLParam(std::u16string name, std::u16string value) : name_(std::move(name)), value_(std::move(value)) {}
    /// Deep copy of this attribute and every one after it.
    CPXMLParam(const CPXMLParam& other);
    CPXMLParam& operator=(const CPXMLParam&) = delete;
    virtual ~CPXMLParam();

    /// Adds an attribute at the end of the chain (takes ownership).
    void append(CPXMLParam* param);
    CPXMLParam* getNext() const { return next_.get(); }
    void getName(const char16_t** name) const { *name = name_.c_str(); }
    void getValue(const char16_t** value) const { *value = value_.c_str(); }

private:
    std::u16string name_;
    std::u16string value_;
    std::unique_ptr<CPXMLParam> next_;
};

class CPXMLTag {
public:
    /// Copies the name and the attribute chain; the caller keeps its own chain.
    CPXMLTag(const char16_t* name, const CPXMLParam* params);
    /// Takes the name and the attribute chain over.
    CPXMLTag(std::u16string name, std::unique_ptr<CPXMLParam> params)
        : name_(std::move(name)), firstParam_(std::move(params)) {}
    /// Deep copy of the tag, its subtree and the siblings that follow it, with
    /// their subtrees. The character data is not copied.
    CPXMLTag(const CPXMLTag& other);
    CPXMLTag& operator=(const CPXMLTag&) = delete;
    virtual ~CPXMLTag();

    CPXMLTag* getNextSibling() const { return nextSibling_.get(); }
    CPXMLTag* getFirstChild() const { return firstChild_.get(); }
    CPXMLTag* getParent() const { return parent_; }
    CPXMLParam* getFirstParam() const { return firstParam_.get(); }
    void getName(const char16_t** name) const { *name = name_.c_str(); }
    /// Null when the tag has no character data.
    void getText(const char16_t** text) const { *text = hasText_ ? text_.c_str() : nullptr; }

    /// Appends at the end of this tag's sibling chain (takes ownership); the
    /// new sibling gets this tag's parent.
    CPXMLTag* appendSibling(CPXMLTag* tag);
    /// Appends as the last child (takes ownership).
    CPXMLTag* appendChild(CPXMLTag* tag);
    void appendText(const char16_t* text);
    void appendText(std::u16string_view text);

private:
    void copyChainFrom(const CPXMLTag& other);

    std::u16string name_;
    CPXMLTag* parent_ = nullptr;
    std::unique_ptr<CPXMLTag> nextSibling_;
    std::unique_ptr<CPXMLTag> firstChild_;
    std::unique_ptr<CPXMLParam> firstParam_;
    std::u16string text_;
    bool hasText_ = false;
};

}  // namespace base
