#ifndef MUSTACHE_ELEMENT_H_
#define MUSTACHE_ELEMENT_H_

#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mustache/render_context.h"

namespace mustache {

// One node of a parsed template. Each element owns the elements below it;
// render() writes the element's output for the scopes on `context`.
// Elements are built, rendered and deleted on one thread.
class Element {
 public:
  Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;
  virtual ~Element() = default;

  virtual void render(RenderContext* context, std::ostringstream* out) const = 0;
};

// An ordered list of elements rendered one after another with the same
// context: the root of a template and the body of every section.
class ContainerElement : public Element {
 public:
  ContainerElement() = default;
  ~ContainerElement() override;

  // Adds `element` at the end; the container takes it over.
  void append(Element* element) { children_.push_back(element); }
  size_t size() const { return children_.size(); }

  void render(RenderContext* context, std::ostringstream* out) const override;

 private:
  std::vector<Element*> children_;
};

// Literal text, written byte for byte.
class TextElement : public Element {
 public:
  explicit TextElement(std::string text) : text_(std::move(text)) {}
  TextElement(const char* text, size_t length) : text_(text, length) {}

  void render(RenderContext* context, std::ostringstream* out) const override;

 private:
  const std::string text_;
};

// "{{name}}": a scalar's text; nothing for an absent name, an array or a map.
class VariableElement : public Element {
 public:
  explicit VariableElement(std::string name) : name_(std::move(name)) {}

  void render(RenderContext* context, std::ostringstream* out) const override;

 private:
  const std::string name_;
};

// "{{#name}}...{{/name}}": the body once inside a map, once per element of
// an array, once unchanged for any scalar (0 and "" included), and not at
// all for an absent name.
class SectionElement : public Element {
 public:
  explicit SectionElement(std::string name) : name_(std::move(name)) {}

  // The body; the section owns it.
  ContainerElement* container() { return &body_; }

  void render(RenderContext* context, std::ostringstream* out) const override;

 protected:
  const std::string& name() const { return name_; }
  // Pushes `map`, renders the body, pops. A non-map element renders nothing:
  // the scopes hold maps only.
  void render_in(const Object* map, RenderContext* context, std::ostringstream* out) const;

 private:
  const std::string name_;
  ContainerElement body_;
};

// "{{#name[N]}}...{{/name}}": the body once inside element N of an array;
// nothing for any other value or an index outside the array (negative ones
// included).
class SubscriptElement : public SectionElement {
 public:
  SubscriptElement(std::string name, int index) : SectionElement(std::move(name)), index_(index) {}

  void render(RenderContext* context, std::ostringstream* out) const override;

 private:
  const int index_;
};

// "{{^name}}...{{/name}}": the body once when no scope holds the name,
// nothing when one does (an empty array too).
class InvertedSectionElement : public Element {
 public:
  explicit InvertedSectionElement(std::string name) : name_(std::move(name)) {}

  ContainerElement* container() { return &body_; }

  void render(RenderContext* context, std::ostringstream* out) const override;

 private:
  const std::string name_;
  ContainerElement body_;
};

// "{{$key}}": the string table's text for the key with its placeholders
// emptied; nothing for a key the table lacks.
class StringTableElement : public Element {
 public:
  explicit StringTableElement(std::string key) : key_(std::move(key)) {}

  void render(RenderContext* context, std::ostringstream* out) const override;

 private:
  const std::string key_;
};

}  // namespace mustache

#endif  // MUSTACHE_ELEMENT_H_
