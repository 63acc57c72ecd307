#pragma once

// The bounded back-and-forward history of map views. The map window adds an
// entry after every change of view and walks back and forward through them;
// adding after going back discards the entries ahead. A list made with the
// limit n holds at most n - 1 states.
//
// The history holds any copyable view value; the map window's is the view
// transform (`CPWndState` and `CPWndStateList`).

#include <cstdint>

#include "base/coords/view_transform.h"

namespace base {

template <class Transform>
class CPWndStateT {
public:
    CPWndStateT() = default;
    explicit CPWndStateT(const Transform& transform) : transform(transform) {}
    virtual ~CPWndStateT() = default;
    CPWndStateT(const CPWndStateT&) = default;
    CPWndStateT& operator=(const CPWndStateT&) = default;

    Transform transform{};
};

template <class Transform>
class CPWndStateListT {
public:
    using State = CPWndStateT<Transform>;

    explicit CPWndStateListT(std::int32_t limit) : limit_(limit) {}
    virtual ~CPWndStateListT() {
        while (first_) {
            Node* next = first_->next;
            delete first_;
            first_ = next;
        }
    }
    CPWndStateListT(const CPWndStateListT&) = delete;
    CPWndStateListT& operator=(const CPWndStateListT&) = delete;

    /// Adds a state after the current one, dropping those ahead of it and, when
    /// the list is full, the oldest or the newest state (whichever side of the
    /// current one is shorter keeps its states). Returns 0.
    int add(const Transform& transform) {
        Node* node = new Node{nullptr, nullptr, State(transform)};
        if (count_ + 1 < limit_) {
            ++count_;
            if (!first_) {
                first_ = last_ = current_ = node;
                return 0;
            }
        } else if (current_) {
            int after = 0, before = 0;
            for (Node* n = current_->next; n; n = n->next) ++after;
            for (Node* n = current_->previous; n; n = n->previous) ++before;
            if (before < after)
                removeNode(last_);
            else
                removeNode(first_);
            ++count_;  // the node inserted below takes the dropped one's place
        } else {
            delete node;
            return 0;
        }
        insertAfterCurrent(node);
        return 0;
    }

    /// Moves to the previous state when there is one; gives the current state.
    void goBack(State& out) {
        if (current_ && current_->previous) current_ = current_->previous;
        if (current_) out = current_->state;
    }
    void goForward(State& out) {
        if (current_ && current_->next) current_ = current_->next;
        if (current_) out = current_->state;
    }
    bool canGoBack() const { return current_ && current_->previous; }
    bool canGoForward() const { return current_ && current_->next; }
    std::int32_t getCount() const { return count_; }

private:
    struct Node {
        Node* next;      // newer
        Node* previous;  // older
        State state;
    };

    void removeNode(Node* node) {
        if (node->previous)
            node->previous->next = node->next;
        else
            first_ = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            last_ = node->previous;
        if (current_ == node) current_ = node->previous ? node->previous : node->next;
        delete node;
        --count_;
    }

    void insertAfterCurrent(Node* node) {
        if (!current_) {  // everything was dropped: the node is the whole list
            first_ = last_ = current_ = node;
            return;
        }
        dropAfter(current_);
        node->previous = current_;
        current_->next = node;
        last_ = current_ = node;
    }

    /// Drops every state newer than keep, which becomes the newest.
    void dropAfter(Node* keep) {
        Node* n = keep->next;
        keep->next = nullptr;
        last_ = keep;
        while (n) {
            Node* newer = n->next;
            delete n;
            --count_;
            n = newer;
        }
    }

    Node* first_ = nullptr;
    Node* last_ = nullptr;
    Node* current_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t limit_;
};

using CPWndState = CPWndStateT<CPViewTransform>;
using CPWndStateList = CPWndStateListT<CPViewTransform>;

}  // namespace base
