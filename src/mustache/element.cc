/*
 * Renders each template node into the output stream, looking names up through the context's stack
 * of scopes. Sections push a map for each map they enter and pop it after the body, so names
 * inside find that map first. Scalars are written through detail::Value, and any other value is
 * skipped by variables.
 */
#include "mustache/element.h"

#include "base/string_table.h"
#include "mustache/array.h"

namespace mustache {

ContainerElement::~ContainerElement() {
  for (Element* child : children_)
    delete child;
}

void ContainerElement::render(RenderContext* context, std::ostringstream* out) const {
  for (const Element* child : children_) {
    if (child != nullptr)
      child->render(context, out);
  }
}

void TextElement::render(RenderContext* /*context*/, std::ostringstream* out) const {
  *out << text_;
}

void VariableElement::render(RenderContext* context, std::ostringstream* out) const {
  const Object* value = context->lookup(name_);
  // An absent name, an array or a map writes nothing for a variable.
  if (value == nullptr || value->type() != kValueObject)
    return;
  static_cast<const detail::Value*>(value)->render(out);
}

void SectionElement::render_in(const Object* map,
                               RenderContext* context,
                               std::ostringstream* out) const {
  // Non-map elements are skipped because the scopes hold maps only.
  if (map == nullptr || map->type() != kHashMapObject)
    return;
  context->push(static_cast<const HashMap*>(map));
  body_.render(context, out);
  context->pop();
}

void SectionElement::render(RenderContext* context, std::ostringstream* out) const {
  const Object* value = context->lookup(name_);
  if (value == nullptr)
    return;
  switch (value->type()) {
    // Any scalar, 0 or "" included, renders the body once without pushing a scope.
    case kValueObject:
      body_.render(context, out);
      break;
    case kArrayObject: {
      const auto* array = static_cast<const Array*>(value);
      // The size is read on every pass, as the body cannot change it anyway.
      for (size_t i = 0; i < array->size(); ++i)
        render_in(array->get(i), context, out);
      break;
    }
    case kHashMapObject:
      render_in(value, context, out);
      break;
  }
}

void SubscriptElement::render(RenderContext* context, std::ostringstream* out) const {
  const Object* value = context->lookup(name());
  // Negative indexes are rejected before the cast to size_t. On a three-element array, index 2
  // renders the last element and index 3 renders nothing.
  if (value == nullptr || value->type() != kArrayObject || index_ < 0)
    return;
  const auto* array = static_cast<const Array*>(value);
  const auto index = static_cast<size_t>(index_);
  if (index >= array->size())
    return;
  render_in(array->get(index), context, out);
}

void InvertedSectionElement::render(RenderContext* context, std::ostringstream* out) const {
  if (context->lookup(name_) == nullptr)
    body_.render(context, out);
}

void StringTableElement::render(RenderContext* /*context*/, std::ostringstream* out) const {
  *out << StringTable::instance()->get_string(key_, "", "", "", "");
}

}  // namespace mustache
