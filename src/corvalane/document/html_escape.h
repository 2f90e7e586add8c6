#ifndef CORVALANE_DOCUMENT_HTML_ESCAPE_H_
#define CORVALANE_DOCUMENT_HTML_ESCAPE_H_

#include <string>

#include "mustache/hash_map.h"

class Document;

namespace document_internal {

// Prepares a document's page map for an HTML template. The template engine
// writes values as they are, and a result file's texts are outside input, so
// every string value of the tree is escaped. The one piece of markup a
// document puts in its map, the line break inside the processor row of
// "sysinfo" (Document::processor_count), is kept as a line break.
void escape_page_map(const Document& document, mustache::HashMap* map);

// A result page: escapes `map` (escape_page_map) and renders the template
// asset with it; a document that is not genuine gets the mark of
// mark_not_genuine, and one whose checksum covers nothing
// (Document::checksum_covers_contents) the note of mark_not_checkable
// instead. Throws what AssetManager::find_file throws for a missing asset.
std::string render_page(const Document& document, const char* asset, mustache::HashMap* map);

// The page with the plain "NOT GENUINE: ..." line (the string table's
// "document.not_genuine") first inside its <body>, where a reader sees it
// before anything else; at the very start for a page without a body tag.
std::string mark_not_genuine(const std::string& page);

// The page with the plain line under "document.not_checkable" (a thermal
// result carries no checksum of its contents) where mark_not_genuine puts
// its mark.
std::string mark_not_checkable(const std::string& page);

}  // namespace document_internal

#endif  // CORVALANE_DOCUMENT_HTML_ESCAPE_H_
