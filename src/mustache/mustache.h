#ifndef MUSTACHE_MUSTACHE_H_
#define MUSTACHE_MUSTACHE_H_

#include <string>

#include "mustache/element.h"
#include "mustache/hash_map.h"

// The result pages' template engine. It knows seven tags and nothing else:
//
//   {{name}}          a scalar's text, written as it is: nothing is escaped
//   {{#name}}..{{/}}  a section over a map, an array of maps or any scalar
//   {{#name[N]}}      element N of an array
//   {{^name}}..{{/}}  the body when no scope holds the name
//   {{>path}}         the asset at `path`, parsed in place at parse time
//   {{$key}}          the string table's text for the key
//
// A close tag's name is not compared with anything, a name is a whole key
// ("a.b" is one key), and "{{{x}}}" is the variable "{x" then the text "}".
// Callers that put outside text into markup escape it in the value tree.
namespace mustache {

// The element tree of `text` (up to its first zero byte); the caller owns it.
// A "{{" without a closing "}}" is taken as text. Throws std::runtime_error
// for a partial that the asset registry does not hold and for partials that
// include themselves.
ContainerElement* parse(const std::string& text);

// Parses `text` and renders it with `map` as the outermost scope; `map`
// stays the caller's. Throws what parse() throws.
std::string render(const std::string& text, HashMap* map);

}  // namespace mustache

#endif  // MUSTACHE_MUSTACHE_H_
