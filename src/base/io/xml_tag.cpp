#include "base/io/xml_tag.h"

namespace base {

CPXMLParam::CPXMLParam(const char16_t* name, const char16_t* value)
    : name_(name ? name : u""), value_(value ? value : u"") {}

CPXMLParam::CPXMLParam(const CPXMLParam& other) : name_(other.name_), value_(other.value_) {
    // Iterative, so that long attribute chains do not deepen the stack.
    CPXMLParam* tail = this;
    for (const CPXMLParam* p = other.next_.get(); p; p = p->next_.get()) {
        tail->next_.reset(new CPXMLParam(p->name_.c_str(), p->value_.c_str()));
        tail = tail->next_.get();
    }
}

CPXMLParam::~CPXMLParam() {
    // Unlinks the chain first so that its destruction does not recurse.
    std::unique_ptr<CPXMLParam> rest = std::move(next_);
    while (rest) rest = std::move(rest->next_);
}

void CPXMLParam::append(CPXMLParam* param) {
    CPXMLParam* tail = this;
    while (tail->next_) tail = tail->next_.get();
    tail->next_.reset(param);
}

CPXMLTag::CPXMLTag(const char16_t* name, const CPXMLParam* params) : name_(name ? name : u"") {
    if (params) firstParam_ = std::make_unique<CPXMLParam>(*params);
}

CPXMLTag::CPXMLTag(const CPXMLTag& other) : name_(other.name_) {
    if (other.firstParam_) firstParam_ = std::make_unique<CPXMLParam>(*other.firstParam_);
    if (other.firstChild_) {
        firstChild_.reset(new CPXMLTag(*other.firstChild_));
        for (CPXMLTag* child = firstChild_.get(); child; child = child->nextSibling_.get()) child->parent_ = this;
    }
    copyChainFrom(other);
}

void CPXMLTag::copyChainFrom(const CPXMLTag& other) {
    // Siblings are copied in a loop: a record may hold thousands of them.
    CPXMLTag* tail = this;
    for (const CPXMLTag* s = other.nextSibling_.get(); s; s = s->nextSibling_.get()) {
        auto copy = std::make_unique<CPXMLTag>(s->name_.c_str(), s->firstParam_.get());
        if (s->firstChild_) {
            copy->firstChild_.reset(new CPXMLTag(*s->firstChild_));
            for (CPXMLTag* child = copy->firstChild_.get(); child; child = child->nextSibling_.get())
                child->parent_ = copy.get();
        }
        copy->parent_ = parent_;
        tail->nextSibling_ = std::move(copy);
        tail = tail->nextSibling_.get();
    }
}

CPXMLTag::~CPXMLTag() {
    std::unique_ptr<CPXMLTag> rest = std::move(nextSibling_);
    while (rest) rest = std::move(rest->nextSibling_);
}

CPXMLTag* CPXMLTag::appendSibling(CPXMLTag* tag) {
    CPXMLTag* tail = this;
    while (tail->nextSibling_) tail = tail->nextSibling_.get();
    tail->nextSibling_.reset(tag);
    tag->parent_ = parent_;
    return tag;
}

CPXMLTag* CPXMLTag::appendChild(CPXMLTag* tag) {
    if (!firstChild_) {
        firstChild_.reset(tag);
        tag->parent_ = this;
        return tag;
    }
    return firstChild_->appendSibling(tag);
}

void CPXMLTag::appendText(const char16_t* text) {
    if (text) appendText(std::u16string_view(text));
}

void CPXMLTag::appendText(std::u16string_view text) {
    text_.append(text);
    hasText_ = true;
}

namespace {

// A kept text keeps its room unless that room is large.
void forget(std::u16string& text) {
    if (text.capacity() > CPXMLNodePool::kMaxKeptUnits) {
        std::u16string().swap(text);
    } else {
        text.clear();
    }
}

}  // namespace

std::unique_ptr<CPXMLTag> CPXMLNodePool::takeTag() {
    if (tags_.empty()) return std::make_unique<CPXMLTag>(std::u16string(), nullptr);
    std::unique_ptr<CPXMLTag> tag = std::move(tags_.back());
    tags_.pop_back();
    return tag;
}

std::unique_ptr<CPXMLParam> CPXMLNodePool::takeParam() {
    if (params_.empty()) return std::make_unique<CPXMLParam>(std::u16string(), std::u16string());
    std::unique_ptr<CPXMLParam> param = std::move(params_.back());
    params_.pop_back();
    return param;
}

void CPXMLNodePool::recycle(std::unique_ptr<CPXMLTag> tree) {
    // Depth first, with at most one waiting sibling for each level.
    if (tree) pending_.push_back(std::move(tree));
    while (!pending_.empty()) {
        std::unique_ptr<CPXMLTag> tag = std::move(pending_.back());
        pending_.pop_back();
        if (tag->nextSibling_) pending_.push_back(std::move(tag->nextSibling_));
        if (tag->firstChild_) pending_.push_back(std::move(tag->firstChild_));
        for (std::unique_ptr<CPXMLParam> param = std::move(tag->firstParam_); param;) {
            std::unique_ptr<CPXMLParam> next = std::move(param->next_);
            keep(std::move(param));
            param = std::move(next);
        }
        keep(std::move(tag));
    }
}

void CPXMLNodePool::keep(std::unique_ptr<CPXMLTag> tag) {
    if (tags_.size() >= kMaxKept) return;
    tag->parent_ = nullptr;
    tag->hasText_ = false;
    forget(tag->name_);
    forget(tag->text_);
    tags_.push_back(std::move(tag));
}

void CPXMLNodePool::keep(std::unique_ptr<CPXMLParam> param) {
    if (params_.size() >= kMaxKept) return;
    forget(param->name_);
    forget(param->value_);
    params_.push_back(std::move(param));
}

}  // namespace base
