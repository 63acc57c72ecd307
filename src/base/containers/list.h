#pragma once

// Linked lists. Every node is its own heap block holding the links and the
// element together; positions are node addresses and a null position is past
// the end. Neither list checks for emptiness or a null position: callers test
// `isEmpty` or the position first.

#include "base/containers/position.h"

#include <cstdint>
#include <utility>

namespace base {

/// Doubly linked list with a head, a tail and a count.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CPList {
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };

public:
    CPList() = default;
    CPList(const CPList&) = delete;
    CPList& operator=(const CPList&) = delete;
    virtual ~CPList() { removeAll(); }

    std::int32_t getCount() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    CPPosition getHeadPosition() const { return CPPosition(m_head); }
    CPPosition getTailPosition() const { return CPPosition(m_tail); }

    /// The element at pos; pos moves to the following node.
    TYPE& getNext(CPPosition& pos) const {
        Node* node = toNode(pos);
        pos = CPPosition(node->next);
        return node->data;
    }
    /// The element at pos; pos moves to the preceding node.
    TYPE& getPrev(CPPosition& pos) const {
        Node* node = toNode(pos);
        pos = CPPosition(node->prev);
        return node->data;
    }
    TYPE& getAt(CPPosition pos) const { return toNode(pos)->data; }

    CPPosition addHead(ARG_TYPE x) {
        Node* node = new Node{m_head, nullptr, TYPE(x)};
        ++m_count;
        if (m_head) {
            m_head->prev = node;
        } else {
            m_tail = node;
        }
        m_head = node;
        return CPPosition(node);
    }
    CPPosition addTail(ARG_TYPE x) {
        Node* node = new Node{nullptr, m_tail, TYPE(x)};
        ++m_count;
        if (m_tail) {
            m_tail->next = node;
        } else {
            m_head = node;
        }
        m_tail = node;
        return CPPosition(node);
    }
    /// A node in front of pos; a null pos means `addHead`.
    CPPosition insertBefore(CPPosition pos, ARG_TYPE x) {
        if (!pos) return addHead(x);
        Node* at = toNode(pos);
        Node* node = new Node{at, at->prev, TYPE(x)};
        ++m_count;
        if (at->prev) {
            at->prev->next = node;
        } else {
            m_head = node;
        }
        at->prev = node;
        return CPPosition(node);
    }
    /// A node behind pos; a null pos means `addTail`.
    CPPosition insertAfter(CPPosition pos, ARG_TYPE x) {
        if (!pos) return addTail(x);
        Node* at = toNode(pos);
        Node* node = new Node{at->next, at, TYPE(x)};
        ++m_count;
        if (at->next) {
            at->next->prev = node;
        } else {
            m_tail = node;
        }
        at->next = node;
        return CPPosition(node);
    }

    TYPE removeHead() {
        Node* node = m_head;
        TYPE value(std::move(node->data));
        unlink(node);
        delete node;
        --m_count;
        return value;
    }
    TYPE removeTail() {
        Node* node = m_tail;
        TYPE value(std::move(node->data));
        unlink(node);
        delete node;
        --m_count;
        return value;
    }
    void removeAt(CPPosition pos) {
        Node* node = toNode(pos);
        unlink(node);
        delete node;
        --m_count;
    }
    /// Moves the node at pos to the front; the count does not change.
    void moveToHead(CPPosition pos) {
        Node* node = toNode(pos);
        if (node == m_head) return;
        unlink(node);
        node->prev = nullptr;
        node->next = m_head;
        if (m_head) {
            m_head->prev = node;
        } else {
            m_tail = node;
        }
        m_head = node;
    }
    void removeAll() {
        Node* node = m_head;
        while (node) {
            Node* next = node->next;
            delete node;
            --m_count;
            node = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

private:
    static Node* toNode(CPPosition pos) { return static_cast<Node*>(pos.node()); }
    void unlink(Node* node) {
        if (node == m_head) {
            m_head = node->next;
        } else {
            node->prev->next = node->next;
        }
        if (node == m_tail) {
            m_tail = node->prev;
        } else {
            node->next->prev = node->prev;
        }
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    std::int32_t m_count = 0;
};

/// Singly linked list that keeps only its head; the length is found by
/// walking it. Short lists only: `addTail` and `remove` walk from the head.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CPList1 {
    struct Node {
        Node* next;
        TYPE data;
    };

public:
    CPList1() = default;
    CPList1(const CPList1&) = delete;
    CPList1& operator=(const CPList1&) = delete;
    ~CPList1() { removeAll(); }

    CPPosition getHeadPosition() const { return CPPosition(m_head); }
    bool isEmpty() const { return m_head == nullptr; }
    /// Walks the list.
    std::int32_t getCount() const {
        std::int32_t count = 0;
        for (Node* node = m_head; node; node = node->next) ++count;
        return count;
    }

    CPPosition addHead(ARG_TYPE x) {
        m_head = new Node{m_head, TYPE(x)};
        return CPPosition(m_head);
    }
    /// A node behind the given one; a null node means `addHead`.
    CPPosition insertAfter(CPPosition pos, ARG_TYPE x) {
        if (!pos) return addHead(x);
        Node* at = toNode(pos);
        at->next = new Node{at->next, TYPE(x)};
        return CPPosition(at->next);
    }
    CPPosition addTail(ARG_TYPE x) {
        if (!m_head) return addHead(x);
        Node* last = m_head;
        while (last->next) last = last->next;
        return insertAfter(CPPosition(last), x);
    }
    TYPE& getNext(CPPosition& pos) const {
        Node* node = toNode(pos);
        pos = CPPosition(node->next);
        return node->data;
    }
    TYPE& getAt(CPPosition pos) const { return toNode(pos)->data; }

    /// Unlinks and frees the node and returns the new head; a node that is
    /// not in the list is left alone and null is returned.
    CPPosition remove(CPPosition pos) {
        Node* node = toNode(pos);
        if (!node || !m_head) return CPPosition();
        if (node == m_head) {
            m_head = node->next;
        } else {
            Node* before = m_head;
            while (before->next && before->next != node) before = before->next;
            if (before->next != node) return CPPosition();
            before->next = node->next;
        }
        delete node;
        return CPPosition(m_head);
    }
    void removeAll() {
        while (m_head) {
            Node* next = m_head->next;
            delete m_head;
            m_head = next;
        }
    }

private:
    static Node* toNode(CPPosition pos) { return static_cast<Node*>(pos.node()); }

    Node* m_head = nullptr;
};

}  // namespace base
