#ifndef CORVALANE_WORKLOAD_FIBONACCI_QUEUE_H_
#define CORVALANE_WORKLOAD_FIBONACCI_QUEUE_H_

#include <cmath>
#include <cstdint>

#include "base/check.h"

// A queue entry: the key it is ordered by and the value it carries. The
// queue that made it hands it out so that the caller can lower its key.
template <typename K, typename V>
struct QueueNode {
  K key_;
  V value_;
};

// A min-priority queue whose entries' keys can be lowered in place.
template <typename K, typename V>
class PriorityQueue {
 public:
  virtual ~PriorityQueue() = default;

  // Adds value under key; the returned entry lives as long as the queue.
  virtual QueueNode<K, V>* enqueue(K key, V value) = 0;
  // Removes an entry of smallest key and returns its value.
  // REQUIRES: !empty() (checked).
  virtual V pop_front() = 0;
  // REQUIRES: key < node's key (checked) and node still queued.
  virtual void update_key(QueueNode<K, V>* node, K key) = 0;
  virtual bool empty() const = 0;
};

// An entry of the Fibonacci heap. A plain aggregate so that pools of them can
// live in uninitialised aligned blocks; the queue fills every field.
template <typename K, typename V>
struct FibQueueNode : QueueNode<K, V> {
  FibQueueNode* parent;
  FibQueueNode* left;   // siblings form a circular list;
  FibQueueNode* right;  // a lone node is its own left and right
  FibQueueNode* child;  // any one child
  uint64_t degree;
  bool mark;
};

// A Fibonacci heap over entries handed out by Allocator, which must offer
// `Node* allocate()` (never null) and `void deallocate(Node*)`. Entries are
// never given back one by one: a queue is made for one search and its
// allocator's block is reused afterwards.
//
// The degree table is sized for `capacity` entries, the most the queue may
// hold at once (checked when it is consolidated). Not for use by several
// threads at once.
template <typename K, typename V, typename Allocator>
class FibonacciPriorityQueue : public PriorityQueue<K, V> {
 public:
  using Node = FibQueueNode<K, V>;

  FibonacciPriorityQueue(Allocator allocator, uint64_t capacity) : allocator_(allocator) {
    // One entry more than the largest degree consolidation can meet.
    table_size_ = capacity > 1 ? max_degree(capacity) + 1 : 1;
    CV_CHECK(table_size_ <= kMaxTableSize);
  }
  FibonacciPriorityQueue(const FibonacciPriorityQueue&) = delete;
  FibonacciPriorityQueue& operator=(const FibonacciPriorityQueue&) = delete;

  // Unlinks every entry; nothing is freed one by one.
  ~FibonacciPriorityQueue() override {
    if (min_ == nullptr)
      return;
    // Splices each node's children into the list right after it, so one walk
    // round the root list reaches every node, the deepest included.
    Node* x = min_;
    do {
      if (x->child != nullptr) {
        Node* first = x->child;
        Node* last = first->left;
        Node* after = x->right;
        x->right = first;
        first->left = x;
        last->right = after;
        after->left = last;
        x->child = nullptr;
      }
      x->parent = nullptr;
      x = x->right;
    } while (x != min_);
    min_ = nullptr;
  }

  QueueNode<K, V>* enqueue(K key, V value) override {
    Node* node = allocator_.allocate();
    node->key_ = key;
    node->value_ = value;
    node->parent = nullptr;
    node->child = nullptr;
    node->degree = 0;
    node->mark = false;
    node->left = node;
    node->right = node;
    if (min_ == nullptr) {
      min_ = node;
    } else {
      insert_right_of(min_, node);
      if (key < min_->key_)
        min_ = node;
    }
    ++num_nodes_;
    return node;
  }

  V pop_front() override {
    CV_CHECK(num_nodes_ > 0);
    Node* z = min_;
    while (z->child != nullptr) {
      Node* child = z->child;
      z->child = child->right == child ? nullptr : child->right;
      unlink(child);
      insert_right_of(min_, child);
      child->parent = nullptr;
    }
    Node* right = z->right;
    unlink(z);
    if (num_nodes_ == 1) {
      min_ = nullptr;
    } else {
      min_ = right;
      consolidate(num_nodes_);
    }
    --num_nodes_;
    V value = z->value_;
    allocator_.deallocate(z);
    return value;
  }

  void update_key(QueueNode<K, V>* entry, K key) override {
    Node* queue_node = static_cast<Node*>(entry);
    CV_CHECK(key < queue_node->key_);
    queue_node->key_ = key;
    Node* parent = queue_node->parent;
    if (parent != nullptr && parent->key_ > key) {
      move_updated_node_to_root_list(queue_node, parent);
      check_for_second_child_removed(parent);
    }
    if (key < min_->key_)
      min_ = queue_node;
  }

  bool empty() const override { return num_nodes_ == 0; }

  uint64_t size() const { return num_nodes_; }

 protected:
  // Cuts node from parent's children into the root list, unmarked.
  virtual void move_updated_node_to_root_list(Node* node, Node* parent) {
    parent->child = node->right == node ? nullptr : node->right;
    unlink(node);
    --parent->degree;
    insert_right_of(min_, node);
    node->parent = nullptr;
    node->mark = false;
  }

  // Marks a node that lost its first child; cuts one that lost its second
  // and goes on with its parent.
  virtual void check_for_second_child_removed(Node* node) {
    while (node->parent != nullptr) {
      if (!node->mark) {
        node->mark = true;
        return;
      }
      Node* parent = node->parent;
      move_updated_node_to_root_list(node, parent);
      node = parent;
    }
  }

 private:
  // Enough for any count a 64-bit counter can hold.
  static constexpr uint64_t kMaxTableSize = 96;

  // floor(log_phi(n)) in single precision, as the table is sized.
  static uint64_t max_degree(uint64_t n) {
    return static_cast<uint64_t>(std::log(static_cast<float>(n)) / std::log(1.618034f));
  }

  static void insert_right_of(Node* anchor, Node* node) {
    node->left = anchor;
    node->right = anchor->right;
    anchor->right->left = node;
    anchor->right = node;
  }

  static void unlink(Node* node) {
    node->left->right = node->right;
    node->right->left = node->left;
    node->left = node;
    node->right = node;
  }

  // Makes child (a root) a child of parent (a root).
  static void link(Node* child, Node* parent) {
    unlink(child);
    child->parent = parent;
    if (parent->child == nullptr) {
      parent->child = child;
    } else {
      insert_right_of(parent->child, child);
    }
    ++parent->degree;
    child->mark = false;
  }

  // Joins roots of equal degree until all degrees differ; count is the number
  // of entries before the pop that called it.
  void consolidate(uint64_t count) {
    const uint64_t max_degree_now = max_degree(count);
    CV_CHECK(max_degree_now < table_size_);
    for (uint64_t i = 0; i <= max_degree_now; ++i)
      table_[i] = nullptr;

    // Visits the roots from the minimum's right neighbour round to the
    // minimum itself. Only visited roots are ever linked below another, so
    // the noted neighbour is always still a root.
    Node* const last = min_;
    Node* next = min_->right;
    bool done = false;
    while (!done) {
      Node* x = next;
      next = x->right;
      done = x == last;
      uint64_t d = x->degree;
      CV_CHECK(d <= max_degree_now);
      while (table_[d] != nullptr) {
        Node* y = table_[d];
        // On equal keys the one from the table goes below.
        if (!(y->key_ < x->key_)) {
          link(y, x);
        } else {
          link(x, y);
          x = y;
        }
        table_[d] = nullptr;
        ++d;
        CV_CHECK(d <= max_degree_now);
      }
      table_[d] = x;
    }

    min_ = nullptr;
    for (uint64_t i = 0; i <= max_degree_now; ++i) {
      Node* node = table_[i];
      if (node == nullptr)
        continue;
      if (min_ == nullptr) {
        node->left = node;
        node->right = node;
        min_ = node;
      } else {
        insert_right_of(min_, node);
        node->parent = nullptr;
        if (node->key_ < min_->key_)
          min_ = node;
      }
    }
  }

  Allocator allocator_;
  uint64_t num_nodes_ = 0;
  Node* min_ = nullptr;
  uint64_t table_size_ = 1;
  Node* table_[kMaxTableSize];
};

#endif  // CORVALANE_WORKLOAD_FIBONACCI_QUEUE_H_
