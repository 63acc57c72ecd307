#pragma once

// The kernel's ordered map: a red-black tree whose nodes are also threaded
// into a list in key order, so a walk from the smallest key to the largest
// needs neither recursion nor a stack. Missing children point at a sentinel
// node embedded in the tree.

#include "base/containers/ids.h"
#include "base/containers/position.h"
#include "base/error.h"
#include "base/result.h"
#include "platform/os/large_blocks.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

/// How a tree orders its keys: by the key's own less-than. Keys whose kind
/// keeps duplicates (`kMulti`) never compare equal; an equal key goes left,
/// so the latest inserted comes first among equals.
template <class KEY>
struct CRBTreeKeyOrder {
    static constexpr bool kMulti = false;
    static bool less(const KEY& a, const KEY& b) { return a < b; }
};

template <>
struct CRBTreeKeyOrder<CPKey> {
    static constexpr bool kMulti = true;
    static bool less(const CPKey& a, const CPKey& b) { return a.value < b.value; }
};

template <class KEY, class VALUE, class ORDER = CRBTreeKeyOrder<KEY>>
class CRBTree {
    // The thread runs forward only, and a node's colour rides in the lowest
    // bit of its link to the next node (links are aligned, so the bit is
    // free): a node of two 32-bit fields then takes 40 bytes, less than the
    // standard map's node with the heap's header before it. Removing a node
    // finds its predecessor in the tree, a walk of a few levels.
    struct Links {
        Links* left;
        Links* right;
        Links* parent;
        std::uintptr_t nextAndColour;  // the next node's address; bit 0: 1 red, 0 black

        Links* next() const { return reinterpret_cast<Links*>(nextAndColour & ~std::uintptr_t{1}); }
        void setNext(Links* n) { nextAndColour = reinterpret_cast<std::uintptr_t>(n) | (nextAndColour & 1u); }
        std::int32_t colour() const { return static_cast<std::int32_t>(nextAndColour & 1u); }
        void setColour(std::int32_t c) {
            nextAndColour = (nextAndColour & ~std::uintptr_t{1}) | static_cast<std::uintptr_t>(c & 1);
        }
    };
    static_assert(alignof(Links) >= 2, "the colour bit needs aligned links");
    // The key comes first and the child links right after it, so that the
    // fields a descent reads lie together.
    struct Entry {
        KEY key;
        VALUE value;
    };
    struct Node : Entry, Links {};
    static constexpr std::int32_t kRed = 1;
    static constexpr std::int32_t kBlack = 0;

public:
    /// With a balance flag other than 1 the tree stays an unbalanced search
    /// tree; every tree of the system is made with 1.
    explicit CRBTree(std::uint8_t balance = 1) : m_balance(balance) {
        m_nil.left = m_nil.right = &m_nil;
        m_nil.parent = nullptr;
        m_nil.nextAndColour = 0;  // no next node, black
        m_root = &m_nil;
    }
    CRBTree(const CRBTree&) = delete;
    CRBTree& operator=(const CRBTree&) = delete;
    virtual ~CRBTree() { removeAll(); }

    /// 0, or kErrKeyExists with the tree unchanged.
    HRESULT insert(const KEY& key, const VALUE& value) {
        // One comparison a level; an equal key can then only be the in-order
        // predecessor of the place found (the last node the descent left to
        // the right), which one more comparison tells.
        Links* parent = nullptr;
        Links* before = nullptr;
        Links* cur = m_root;
        bool goLeft = false;
        while (cur != &m_nil) {
            parent = cur;
            if constexpr (ORDER::kMulti) {
                goLeft = !ORDER::less(node(cur)->key, key);
            } else {
                goLeft = ORDER::less(key, node(cur)->key);
            }
            if (goLeft) {
                cur = cur->left;
            } else {
                before = cur;
                cur = cur->right;
            }
        }
        if constexpr (!ORDER::kMulti) {
            if (before && !ORDER::less(node(before)->key, key)) return kErrKeyExists;
        }
        Node* n = makeNode(key, value, parent);
        if (!parent) {
            m_root = n;
        } else if (goLeft) {
            parent->left = n;
        } else {
            parent->right = n;
        }
        if (before) {
            n->setNext(before->next());
            before->setNext(n);
        } else {
            n->setNext(m_first);
            m_first = n;
        }
        if (before == m_last) m_last = n;
        if (m_balance == 1) insertFixup(n);
        ++m_count;
        return S_OK;
    }

    /// 0 and a copy of the value, or kErrKeyMissing.
    HRESULT lookup(const KEY& key, VALUE& out) const {
        const Links* n = find(key);
        if (!n) return kErrKeyMissing;
        out = node(n)->value;
        return S_OK;
    }
    /// 0 and the address of the stored value, or kErrKeyMissing.
    HRESULT lookup(const KEY& key, VALUE*& out) {
        Links* n = find(key);
        if (!n) return kErrKeyMissing;
        out = &node(n)->value;
        return S_OK;
    }
    /// The node of the key as a position, or null.
    CPPosition findPosition(const KEY& key) const { return CPPosition(const_cast<Links*>(find(key))); }

    /// 0 when removed; kErrKeyMissing when the tree is empty or lacks the key.
    HRESULT remove(const KEY& key) {
        Links* z = find(key);
        if (!z) return kErrKeyMissing;
        erase(z);
        return S_OK;
    }

    void removeAll() {
        if (!kSlotted || !std::is_trivially_destructible_v<Node>) freeSubtree(m_root);
        dropSlots();
        m_root = &m_nil;
        m_first = m_last = nullptr;
        m_count = 0;
    }

    std::int32_t getCount() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    CPPosition getFirstPosition() const { return CPPosition(m_first); }
    CPPosition getLastPosition() const { return CPPosition(m_last); }
    /// The key at pos; pos moves to the next key in order (null at the end).
    HRESULT getNextKey(CPPosition& pos, KEY& out) const {
        const Links* n = links(pos);
        out = node(n)->key;
        pos = CPPosition(n->next());
        return S_OK;
    }
    HRESULT getKeyAt(CPPosition pos, KEY& out) const {
        out = node(links(pos))->key;
        return S_OK;
    }
    HRESULT getValueAt(CPPosition pos, VALUE& out) const {
        out = node(links(pos))->value;
        return S_OK;
    }
    /// The stored value at pos, for changing it in place.
    VALUE& valueAt(CPPosition pos) { return node(links(pos))->value; }
    const KEY& keyAt(CPPosition pos) const { return node(links(pos))->key; }

    /// Checks the red-black rules, the key order, the thread and the count;
    /// used by tests and diagnostics. Returns the black height, or -1.
    int verify() const {
        if (m_root == &m_nil) return (m_first || m_last || m_count) ? -1 : 0;
        if (m_root->parent || (m_balance == 1 && m_root->colour() != kBlack)) return -1;
        std::int32_t seen = 0;
        const Links* prev = nullptr;
        for (const Links* n = m_first; n; n = n->next()) {
            if (prev && ORDER::less(node(n)->key, node(prev)->key)) return -1;
            prev = n;
            if (++seen > m_count) return -1;
        }
        if (seen != m_count || prev != m_last) return -1;
        return verifySubtree(m_root);
    }

protected:
    template <class F>
    void forEachValue(F&& f) {
        for (Links* n = m_first; n; n = n->next()) f(node(n)->value);
    }

private:
    // Nodes of up to a cache line lie back to back in blocks that the tree
    // keeps, without the heap's own bookkeeping between them: the tree takes
    // less room and a lookup fewer lines, and emptying it frees a few blocks
    // instead of every node. The blocks double in size up to a large page,
    // which the large-block resource backs with one: a tree of a million
    // entries then spans some twenty address-cache entries instead of ten
    // thousand, and its pages are reused by the next large tree instead of
    // being cleared afresh. A small tree keeps small blocks from the heap. A
    // removed node's room serves the next insert, and the blocks go back
    // when the tree becomes empty.
    static constexpr std::size_t kLine = 64;
    static constexpr bool kSlotted = sizeof(Node) <= kLine && alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    static constexpr std::size_t kFirstSlots = 2;
    static constexpr std::size_t kMostBlockBytes = std::size_t{2} << 20;
    struct FreeSlot {
        FreeSlot* next;
    };
    struct Block {
        void* memory;
        std::size_t bytes;
    };

    Node* makeNode(const KEY& key, const VALUE& value, Links* parent) {
        if constexpr (!kSlotted) {
            return new Node{{key, value}, {&m_nil, &m_nil, parent, kRed}};
        } else {
            void* slot = takeSlot();
            try {
                return new (slot) Node{{key, value}, {&m_nil, &m_nil, parent, kRed}};
            } catch (...) {
                m_freeSlot = new (slot) FreeSlot{m_freeSlot};
                throw;
            }
        }
    }
    void destroyNode(Node* n) {
        if constexpr (!kSlotted) {
            delete n;
        } else {
            n->~Node();
            m_freeSlot = new (static_cast<void*>(n)) FreeSlot{m_freeSlot};
        }
    }
    void* takeSlot() {
        if (m_freeSlot) {
            FreeSlot* slot = m_freeSlot;
            m_freeSlot = slot->next;
            return slot;
        }
        if (m_slotsLeft == 0) {
            const std::size_t bytes =
                m_blocks.empty() ? kFirstSlots * sizeof(Node) : std::min(kMostBlockBytes, 2 * m_blocks.back().bytes);
            m_blocks.reserve(m_blocks.size() + 1);
            void* block = platform::largeBlocks()->allocate(bytes, alignof(Node));
            m_blocks.push_back({block, bytes});
            m_nextSlot = static_cast<unsigned char*>(block);
            m_slotsLeft = bytes / sizeof(Node);
        }
        void* slot = m_nextSlot;
        m_nextSlot += sizeof(Node);
        --m_slotsLeft;
        return slot;
    }
    void dropSlots() {
        for (const Block& block : m_blocks)
            platform::largeBlocks()->deallocate(block.memory, block.bytes, alignof(Node));
        m_blocks.clear();
        m_freeSlot = nullptr;
        m_nextSlot = nullptr;
        m_slotsLeft = 0;
    }

    static Node* node(Links* l) { return static_cast<Node*>(l); }
    static const Node* node(const Links* l) { return static_cast<const Node*>(l); }
    static Links* links(CPPosition pos) { return static_cast<Links*>(pos.node()); }

    Links* find(const KEY& key) const {
        // The lowest node not less than the key, then one test for equality.
        Links* candidate = nullptr;
        Links* cur = m_root;
        while (cur != &m_nil) {
            if (ORDER::less(node(cur)->key, key)) {
                cur = cur->right;
            } else {
                candidate = cur;
                cur = cur->left;
            }
        }
        if (!candidate || ORDER::less(key, node(candidate)->key)) return nullptr;
        return candidate;
    }

    // The balancing steps are written once, for a node that hangs on the
    // `near` side of its parent; the mirror image swaps the two sides.
    using Side = Links* Links::*;
    static constexpr Side kLeft = &Links::left;
    static constexpr Side kRight = &Links::right;

    // Rotating x towards `near` lifts its child y on the far side:
    //
    //         x                    y
    //        / \       ->         / \      x goes down on the near side,
    //    near   y                x   far
    //          / \              / \        and y's near subtree moves
    //        mid  far       near  mid      over to x.
    void rotate(Links* x, Side near, Side far) {
        Links* y = x->*far;
        x->*far = y->*near;
        if (y->*near != &m_nil) (y->*near)->parent = x;
        y->parent = x->parent;
        if (!x->parent) {
            m_root = y;
        } else if (x == x->parent->*near) {
            x->parent->*near = y;
        } else {
            x->parent->*far = y;
        }
        y->*near = x;
        x->parent = y;
    }

    void insertFixup(Links* z) {
        while (z != m_root && z->parent->colour() == kRed) {
            Links* p = z->parent;
            Links* g = p->parent;
            const Side near = p == g->left ? kLeft : kRight;
            const Side far = near == kLeft ? kRight : kLeft;
            Links* uncle = g->*far;
            if (uncle->colour() == kRed) {
                p->setColour(kBlack);
                uncle->setColour(kBlack);
                g->setColour(kRed);
                z = g;
            } else {
                if (z == p->*far) {
                    z = p;
                    rotate(z, near, far);
                    p = z->parent;
                }
                p->setColour(kBlack);
                g->setColour(kRed);
                rotate(g, far, near);
            }
        }
        m_root->setColour(kBlack);
    }

    void erase(Links* z) {
        Links* y = (z->left == &m_nil || z->right == &m_nil) ? z : leftmost(z->right);
        // Out of the key-order thread. A node of two children takes the key of
        // its successor y, whose node goes: z then stands where y stood.
        if (y == z) {
            Links* before = predecessor(z);
            if (before) {
                before->setNext(z->next());
            } else {
                m_first = z->next();
            }
            if (z == m_last) m_last = before;
        } else {
            z->setNext(y->next());
            if (y == m_last) m_last = z;
        }

        Links* x = y->left != &m_nil ? y->left : y->right;
        x->parent = y->parent;
        if (!y->parent) {
            m_root = x;
        } else if (y == y->parent->left) {
            y->parent->left = x;
        } else {
            y->parent->right = x;
        }
        if (y != z) {
            node(z)->key = std::move(node(y)->key);
            node(z)->value = std::move(node(y)->value);
        }
        if (m_balance == 1 && y->colour() == kBlack) eraseFixup(x);
        m_nil.parent = nullptr;
        --m_count;
        destroyNode(node(y));
        if (m_count == 0) dropSlots();
    }

    Links* leftmost(Links* n) const {
        while (n->left != &m_nil) n = n->left;
        return n;
    }
    /// The node before n in key order, or null.
    Links* predecessor(Links* n) const {
        if (n->left != &m_nil) {
            n = n->left;
            while (n->right != &m_nil) n = n->right;
            return n;
        }
        Links* up = n->parent;
        while (up && n == up->left) {
            n = up;
            up = up->parent;
        }
        return up;
    }

    void eraseFixup(Links* x) {
        while (x != m_root && x->colour() == kBlack) {
            Links* p = x->parent;
            const Side near = x == p->left ? kLeft : kRight;
            const Side far = near == kLeft ? kRight : kLeft;
            Links* w = p->*far;
            if (w->colour() == kRed) {
                w->setColour(kBlack);
                p->setColour(kRed);
                rotate(p, near, far);
                w = p->*far;
            }
            if ((w->*near)->colour() == kBlack && (w->*far)->colour() == kBlack) {
                w->setColour(kRed);
                x = p;
            } else {
                if ((w->*far)->colour() == kBlack) {
                    (w->*near)->setColour(kBlack);
                    w->setColour(kRed);
                    rotate(w, far, near);
                    w = p->*far;
                }
                w->setColour(p->colour());
                p->setColour(kBlack);
                (w->*far)->setColour(kBlack);
                rotate(p, near, far);
                x = m_root;
            }
        }
        x->setColour(kBlack);
    }

    void freeSubtree(Links* n) {
        // Iterative post-order walk, so a deep unbalanced tree cannot
        // exhaust the stack.
        while (n != &m_nil) {
            if (n->left != &m_nil) {
                Links* l = n->left;
                n->left = &m_nil;
                n = l;
            } else if (n->right != &m_nil) {
                Links* r = n->right;
                n->right = &m_nil;
                n = r;
            } else {
                Links* up = n->parent;
                destroyNode(node(n));
                if (!up) break;
                n = up;
            }
        }
    }

    int verifySubtree(const Links* n) const {
        if (n == &m_nil) return 1;
        for (const Links* c : {n->left, n->right}) {
            if (c != &m_nil && c->parent != n) return -1;
        }
        if (n->left != &m_nil && ORDER::less(node(n)->key, node(n->left)->key)) return -1;
        if (n->right != &m_nil && ORDER::less(node(n->right)->key, node(n)->key)) return -1;
        if (m_balance == 1 && n->colour() == kRed && (n->left->colour() == kRed || n->right->colour() == kRed))
            return -1;
        const int l = verifySubtree(n->left);
        const int r = verifySubtree(n->right);
        if (l < 0 || r < 0) return -1;
        if (m_balance != 1) return 1 + (l > r ? l : r);
        if (l != r) return -1;
        return l + (n->colour() == kBlack ? 1 : 0);
    }

    std::uint8_t m_balance;
    Links* m_first = nullptr;
    Links* m_last = nullptr;
    Links* m_root;
    mutable Links m_nil;
    std::int32_t m_count = 0;
    std::vector<Block> m_blocks;
    FreeSlot* m_freeSlot = nullptr;
    unsigned char* m_nextSlot = nullptr;
    std::size_t m_slotsLeft = 0;
};

/// A two-level map: K1 to an inner tree from K2 to VALUE. The outer tree
/// owns its inner trees.
template <class K1, class K2, class VALUE>
class CRBTree2L : public CRBTree<K1, CRBTree<K2, VALUE>*> {
    using Outer = CRBTree<K1, CRBTree<K2, VALUE>*>;

public:
    using Inner = CRBTree<K2, VALUE>;

    CRBTree2L() : Outer(1) {}
    ~CRBTree2L() override { deleteInner(); }

    using Outer::insert;
    /// Creates the inner tree of k1 when needed; kErrKeyExists when the pair
    /// is present.
    HRESULT insert(const K1& k1, const K2& k2, const VALUE& value) {
        Inner* inner = nullptr;
        if (Outer::lookup(k1, inner) != S_OK || !inner) {
            inner = new Inner(1);
            base::ignoreResult(Outer::insert(k1, inner), "k1 was not filed, so filing it now cannot fail");
        }
        return inner->insert(k2, value);
    }
    /// Deletes every inner tree and the outer nodes.
    void removeAll() {
        deleteInner();
        Outer::removeAll();
    }

private:
    void deleteInner() {
        this->forEachValue([](Inner*& inner) {
            delete inner;
            inner = nullptr;
        });
    }
};

}  // namespace base
