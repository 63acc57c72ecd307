#pragma once

// Element trees of the kernel's XML files. A tag owns its attributes, its
// children and the siblings that follow it, so destroying the first record of
// a chain frees the whole chain. Texts are UTF-16.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace base {

class CPXMLNodePool;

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
    friend class CPXMLNodePool;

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
    friend class CPXMLNodePool;

    void copyChainFrom(const CPXMLTag& other);

    std::u16string name_;
    CPXMLTag* parent_ = nullptr;
    std::unique_ptr<CPXMLTag> nextSibling_;
    std::unique_ptr<CPXMLTag> firstChild_;
    std::unique_ptr<CPXMLParam> firstParam_;
    std::u16string text_;
    bool hasText_ = false;
};

/// Tags and attributes of trees that are done with, kept with the room their
/// texts had, so that a reader that builds one tree after another allocates
/// only when a tree outgrows those before it. What it hands out is owned as
/// any other tag or attribute and may be destroyed as such.
class CPXMLNodePool {
public:
    /// The most tags, and the most attributes, kept; the rest are freed.
    static constexpr std::size_t kMaxKept = 4096;
    /// A text whose room exceeds this many units gives its room back.
    static constexpr std::size_t kMaxKeptUnits = 1024;

    /// A tag with an empty name and no attributes, text, parent or links.
    std::unique_ptr<CPXMLTag> takeTag();
    /// An attribute with an empty name and value and nothing after it.
    std::unique_ptr<CPXMLParam> takeParam();
    /// Takes a tree apart and keeps its pieces: the tag, its attributes, its
    /// subtree and the siblings that follow it with theirs.
    void recycle(std::unique_ptr<CPXMLTag> tree);

    // The texts that a reader fills in place.
    static std::u16string& nameOf(CPXMLTag& tag) { return tag.name_; }
    static std::u16string& nameOf(CPXMLParam& param) { return param.name_; }
    static std::u16string& valueOf(CPXMLParam& param) { return param.value_; }
    /// The tag's character data, to be appended to; the tag has text from now on.
    static std::u16string& textOf(CPXMLTag& tag) {
        tag.hasText_ = true;
        return tag.text_;
    }
    /// Puts `next` after `param`, which must be the end of its chain.
    static CPXMLParam* link(CPXMLParam& param, std::unique_ptr<CPXMLParam> next) {
        param.next_ = std::move(next);
        return param.next_.get();
    }
    /// Makes `first` the first attribute of a tag that has none.
    static CPXMLParam* link(CPXMLTag& tag, std::unique_ptr<CPXMLParam> first) {
        tag.firstParam_ = std::move(first);
        return tag.firstParam_.get();
    }

private:
    void keep(std::unique_ptr<CPXMLTag> tag);
    void keep(std::unique_ptr<CPXMLParam> param);

    std::vector<std::unique_ptr<CPXMLTag>> tags_;
    std::vector<std::unique_ptr<CPXMLParam>> params_;
    // The parts of a tree still to be taken apart.
    std::vector<std::unique_ptr<CPXMLTag>> pending_;
};

}  // namespace base
