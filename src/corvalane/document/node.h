#ifndef CORVALANE_DOCUMENT_NODE_H_
#define CORVALANE_DOCUMENT_NODE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "base/refcountable.h"

// The JSON library's value; the document library links it privately.
struct json_t;

namespace mustache {
class HashMap;
}

class Node;

// The kind of a serialised field; the code is part of every element record.
enum NodeElementType : uint32_t {
  kEndElement = 0,           // ends a table
  kIntElement = 1,           // int32_t, or an enumeration 32 bits wide
  kInt64Element = 2,         // uint64_t
  kDoubleElement = 3,        // double
  kStringElement = 4,        // std::string
  kDoubleVectorElement = 5,  // std::vector<double>
  kInt64VectorElement = 6,   // std::vector<uint64_t>
  kNodeVectorElement = 7,    // std::vector<T*>: owned child nodes, never null
  kNodeElement = 8,          // T*: one owned child node, or null
};

// How a record reaches its field inside a node of its table's class. It is
// made by node_element() together with the record's type, so the two always
// agree; only the members for that type are set.
struct NodeField {
  // kIntElement.
  int32_t (*get_int)(const Node&) = nullptr;
  void (*set_int)(Node&, int32_t) = nullptr;
  // kInt64Element to kInt64VectorElement: the field object, of the C++ type
  // its code names.
  const void* (*get)(const Node&) = nullptr;
  void* (*get_mutable)(Node&) = nullptr;
  // kNodeVectorElement and kNodeElement (which has 0 or 1 children).
  size_t (*child_count)(const Node&) = nullptr;
  Node* (*child)(const Node&, size_t index) = nullptr;
  // Hands a child over to the node: a list appends it; a single-child field
  // stores it and releases the child it held before.
  void (*adopt)(Node&, Node* child) = nullptr;
};

// One serialised field of a node class: its JSON key, XML element name and
// template map key, where it lies, and for child fields how to make an empty
// child of the right class. A record of type kEndElement ends a table.
struct NodeElement {
  NodeElementType type = kEndElement;
  std::string name;
  NodeField field;
  Node* (*factory)() = nullptr;
};

// Base of every object of a result tree. A subclass declares its serialised
// fields once, in a static table of NodeElement records ending with a
// terminator; the base walks that table, in its order, to write JSON and XML,
// to read JSON back and to build a template value map.
//
// Nodes are reference-counted (the count is a plain integer: a tree belongs
// to one thread at a time) and own the children in their child fields with
// one reference each. A node is never deleted directly: release() it.
class Node : public Refcountable {
 public:
  Node() = default;

  // The node as one line of JSON followed by "\n"; "" if the JSON library
  // cannot write it.
  virtual std::string json();
  // The node as XML, one element per line.
  virtual std::string xml() const;
  // The text the node contributes to its document's digest.
  virtual std::string checksum() const = 0;
  // The class's static table.
  virtual const NodeElement* elements() const = 0;
  // A new map of the scalar fields and child lists; owned by the caller.
  virtual mustache::HashMap* mustache_hash_map() const;
  // The XML element name of the node.
  virtual std::string node_name() const = 0;

  // A new JSON object of the node and its children; owned by the caller.
  json_t* json_node() const;

  // Fills the fields from a JSON object. Never fails: values of the wrong
  // kind read as 0, 0.0, empty lists or children left as constructed (a
  // string field keeps its value); unknown keys are ignored; child lists are
  // appended to. Always returns true.
  bool parse_json(json_t* value);

  // Releases every node of a child list; the vector itself is left as it is.
  template <typename T>
  static void release_node_array(const std::vector<T*>& nodes) {
    for (T* node : nodes)
      node->release();
  }

  // Puts child in an owned single-child slot, taking over the caller's
  // reference to it (child may be null), and releases the node the slot held
  // unless it is child itself.
  template <typename T>
  static void replace_child(T*& slot, T* child) {
    if (slot != nullptr && slot != child)
      slot->release();
    slot = child;
  }

  // Makes an empty node of class T; the child records' factories.
  template <typename T>
  static Node* factory() {
    return new T;
  }

 protected:
  ~Node() override = default;
};

namespace document_internal {

template <typename T>
struct MemberPointer;
template <typename C, typename F>
struct MemberPointer<F C::*> {
  using Class = C;
  using Field = F;
};

template <typename T>
struct NodeVectorTraits : std::false_type {};
template <typename T>
struct NodeVectorTraits<std::vector<T*>> : std::is_base_of<Node, T> {
  using Child = T;
};

template <typename T>
inline constexpr bool kDependentFalse = false;

// Replaces invalid UTF-8 in every string field of the node and its
// children, so that what is digested is what the JSON library can save.
void replace_invalid_utf8(Node* node);

}  // namespace document_internal

// The record of the field `Member` (a pointer to a data member, such as
// &OptionsNode::workers) under `name`; its code follows from the field's
// C++ type (see NodeElementType).
template <auto Member>
NodeElement node_element(std::string name) {
  using C = typename document_internal::MemberPointer<decltype(Member)>::Class;
  using F = typename document_internal::MemberPointer<decltype(Member)>::Field;
  static_assert(std::is_base_of_v<Node, C>);
  NodeElement element;
  element.name = std::move(name);
  NodeField& field = element.field;
  if constexpr (std::is_same_v<F, int32_t> || (std::is_enum_v<F> && sizeof(F) == 4)) {
    element.type = kIntElement;
    field.get_int = [](const Node& node) {
      return static_cast<int32_t>(static_cast<const C&>(node).*Member);
    };
    field.set_int = [](Node& node, int32_t value) {
      static_cast<C&>(node).*Member = static_cast<F>(value);
    };
  } else if constexpr (std::is_same_v<F, uint64_t> || std::is_same_v<F, double> ||
                       std::is_same_v<F, std::string> || std::is_same_v<F, std::vector<double>> ||
                       std::is_same_v<F, std::vector<uint64_t>>) {
    if constexpr (std::is_same_v<F, uint64_t>) {
      element.type = kInt64Element;
    } else if constexpr (std::is_same_v<F, double>) {
      element.type = kDoubleElement;
    } else if constexpr (std::is_same_v<F, std::string>) {
      element.type = kStringElement;
    } else if constexpr (std::is_same_v<F, std::vector<double>>) {
      element.type = kDoubleVectorElement;
    } else {
      element.type = kInt64VectorElement;
    }
    field.get = [](const Node& node) -> const void* {
      return &(static_cast<const C&>(node).*Member);
    };
    field.get_mutable = [](Node& node) -> void* { return &(static_cast<C&>(node).*Member); };
  } else if constexpr (document_internal::NodeVectorTraits<F>::value) {
    using Child = typename document_internal::NodeVectorTraits<F>::Child;
    element.type = kNodeVectorElement;
    element.factory = &Node::factory<Child>;
    field.child_count = [](const Node& node) {
      return (static_cast<const C&>(node).*Member).size();
    };
    field.child = [](const Node& node, size_t index) -> Node* {
      return (static_cast<const C&>(node).*Member)[index];
    };
    field.adopt = [](Node& node, Node* child) {
      (static_cast<C&>(node).*Member).push_back(static_cast<Child*>(child));
    };
  } else if constexpr (std::is_pointer_v<F> && std::is_base_of_v<Node, std::remove_pointer_t<F>>) {
    using Child = std::remove_pointer_t<F>;
    element.type = kNodeElement;
    element.factory = &Node::factory<Child>;
    field.child_count = [](const Node& node) -> size_t {
      return static_cast<const C&>(node).*Member != nullptr ? 1 : 0;
    };
    field.child = [](const Node& node, size_t) -> Node* {
      return static_cast<const C&>(node).*Member;
    };
    field.adopt = [](Node& node, Node* child) {
      Node::replace_child(static_cast<C&>(node).*Member, static_cast<Child*>(child));
    };
  } else {
    static_assert(document_internal::kDependentFalse<F>, "no element type for this field");
  }
  return element;
}

#endif  // CORVALANE_DOCUMENT_NODE_H_
