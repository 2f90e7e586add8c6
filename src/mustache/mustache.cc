#include "mustache/mustache.h"

#include <cstdlib>
#include <locale>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/asset_manager.h"
#include "base/check.h"
#include "base/file_asset.h"
#include "base/string_util.h"

namespace mustache {

namespace mustache_internal {

// Partials nest this deep at most: a partial that includes itself would
// otherwise never finish parsing.
constexpr int kMaxPartialDepth = 16;

ContainerElement* parse_at_depth(const std::string& source, int depth);

// A section tag's element: "name[N]" with at least one character between
// the brackets is a subscript, anything else a plain section.
SectionElement* make_section(const std::string& text) {
  const size_t open = text.find('[');
  const size_t close = text.find(']');
  if (open != std::string::npos && close != std::string::npos && close > open + 1) {
    const std::string index = trim(text.substr(open + 1, close - open - 1));
    return new SubscriptElement(trim(text.substr(0, open)), std::atoi(index.c_str()));
  }
  return new SectionElement(text);
}

ContainerElement* parse_partial(const std::string& path, int depth) {
  if (depth >= kMaxPartialDepth) {
    throw std::runtime_error("Template partials nest more than " +
                             std::to_string(kMaxPartialDepth) + " deep at '" + path + "'");
  }
  return parse_at_depth(AssetManager::find_file(path)->string(), depth + 1);
}

ContainerElement* parse_at_depth(const std::string& source, int depth) {
  // A zero byte ends the text.
  const std::string text(source.c_str());
  auto root = std::make_unique<ContainerElement>();
  ContainerElement* current = root.get();
  std::vector<ContainerElement*> stack;
  size_t position = 0;
  for (;;) {
    const size_t open = text.find("{{", position);
    if (open == std::string::npos)
      break;
    const size_t end = text.find("}}", open + 2);
    if (end == std::string::npos)
      break;  // the rest is text
    current->append(new TextElement(text.data() + position, open - position));
    size_t start = open + 2;
    const char sigil = start < end ? text[start] : '\0';
    const bool has_sigil =
        sigil == '#' || sigil == '^' || sigil == '/' || sigil == '>' || sigil == '$';
    if (has_sigil)
      ++start;
    const std::string tag = trim(text.substr(start, end - start));
    position = end + 2;
    if (!has_sigil) {
      current->append(new VariableElement(tag));
      continue;
    }
    switch (sigil) {
      case '#': {
        SectionElement* section = make_section(tag);
        current->append(section);
        stack.push_back(current);
        current = section->container();
        break;
      }
      case '^': {
        auto* section = new InvertedSectionElement(tag);
        current->append(section);
        stack.push_back(current);
        current = section->container();
        break;
      }
      case '/':
        // A stray close tag is reported and ignored.
        if (CV_SOFT_CHECK(!stack.empty())) {
          current = stack.back();
          stack.pop_back();
        }
        break;
      case '>':
        current->append(parse_partial(tag, depth));
        break;
      case '$':
        current->append(new StringTableElement(tag));
        break;
    }
  }
  // Sections still open are closed by the end of the text.
  current->append(new TextElement(text.substr(position)));
  return root.release();
}

}  // namespace mustache_internal

ContainerElement* parse(const std::string& text) {
  return mustache_internal::parse_at_depth(text, 0);
}

std::string render(const std::string& text, HashMap* map) {
  std::unique_ptr<ContainerElement> root(parse(text));
  std::ostringstream out;
  // Pages print numbers the same way whatever the process's locale is.
  out.imbue(std::locale::classic());
  RenderContext context;
  context.push(map);
  root->render(&context, &out);
  context.pop();
  return out.str();
}

}  // namespace mustache
