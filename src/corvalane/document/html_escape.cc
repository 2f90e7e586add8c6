/*
 * Escapes every string in a template value tree before an HTML page is rendered, then marks the
 * rendered page when the document's checksum cannot vouch for it. escape_page_map walks the map
 * recursively, with escape_values and escape_object calling each other through hash maps and
 * arrays, and swaps each string value for its escaped copy. Afterwards it finds the processor row
 * of "sysinfo" and restores its one line break. render_page runs that walk, renders the asset, and
 * then inserts at most one banner through put_first_in_body.
 */
#include "corvalane/document/html_escape.h"

#include "base/string_util.h"

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "base/string_table.h"
#include "corvalane/document/document.h"
#include "mustache/array.h"
#include "mustache/mustache.h"

namespace document_internal {

namespace {

constexpr char kLineBreak[] = "<br />";

// Declared ahead because escape_object and escape_values recurse into each other, so a tree of any
// depth gets escaped.
void escape_values(mustache::HashMap* map);

void escape_object(mustache::Object* value) {
  // Null entries and non-string leaves such as numbers are left alone; only hash maps and arrays
  // are descended into.
  if (value == nullptr)
    return;
  if (value->type() == mustache::kHashMapObject) {
    escape_values(static_cast<mustache::HashMap*>(value));
  } else if (value->type() == mustache::kArrayObject) {
    const auto* array = static_cast<mustache::Array*>(value);
    for (size_t i = 0; i < array->size(); ++i)
      escape_object(array->get(i));
  }
}

void escape_values(mustache::HashMap* map) {
  for (const std::string& key : map->keys()) {
    mustache::Object* value = map->get(key);
    if (const auto* text = dynamic_cast<const mustache::Value<std::string>*>(value)) {
      // The string is not edited in place: a new Value holding the escaped text is set under the
      // same key.
      map->set(key, new mustache::Value<std::string>(escape_html(text->value())));
    } else {
      escape_object(value);
    }
  }
}

// The processor row's value, escaped around its line break. The counts after
// the break are numbers and labels, so the last break is the one the
// document put there.
std::string escaped_processor_count(const std::string& text) {
  // For "8 cores<br />16 threads", at is 7, and the result is escape("8 cores") + "<br />" +
  // escape("16 threads"); sizeof(kLineBreak) - 1 is 6, the break's length without the terminating
  // NUL.
  const size_t at = text.rfind(kLineBreak);
  if (at == std::string::npos)
    return escape_html(text);
  return escape_html(text.substr(0, at)) + kLineBreak +
         escape_html(text.substr(at + sizeof(kLineBreak) - 1));
}

// `mark` first inside the page's <body>, or at the very start without one.
std::string put_first_in_body(const std::string& page, const std::string& mark) {
  // The mark goes right after the '>' that closes the body tag, so attributes such as <body
  // class="x"> are skipped. Without "<body" or its '>', the mark's leading newline is moved after
  // it so the page starts with the mark itself.
  const size_t body = page.find("<body");
  const size_t end = body == std::string::npos ? std::string::npos : page.find('>', body);
  if (end == std::string::npos)
    return mark.substr(1) + "\n" + page;
  return page.substr(0, end + 1) + mark + page.substr(end + 1);
}

}  // namespace

void escape_page_map(const Document& document, mustache::HashMap* map) {
  escape_values(map);
  // Only a "sysinfo" array gets the line-break repair; without one, the map stays fully escaped.
  const mustache::Object* rows = map->get("sysinfo");
  if (rows == nullptr || rows->type() != mustache::kArrayObject)
    return;
  const std::string processor = document.processor_count();
  const std::string escaped = escape_html(processor);
  const auto* array = static_cast<const mustache::Array*>(rows);
  for (size_t i = 0; i < array->size(); ++i) {
    mustache::Object* row = array->get(i);
    if (row == nullptr || row->type() != mustache::kHashMapObject)
      continue;
    auto* row_map = static_cast<mustache::HashMap*>(row);
    const auto* value = dynamic_cast<const mustache::Value<std::string>*>(row_map->get("value"));
    // The comparison is against the escaped form because escape_values has already run. The match
    // singles out the processor row, whose value is then rebuilt from the unescaped text, so the
    // break stays markup while the text around it is escaped.
    if (value != nullptr && value->value() == escaped) {
      row_map->set("value", new mustache::Value<std::string>(escaped_processor_count(processor)));
    }
  }
}

std::string render_page(const Document& document, const char* asset, mustache::HashMap* map) {
  escape_page_map(document, map);
  std::string page = mustache::render(AssetManager::find_file(asset)->string(), map);
  // Returning early means a document whose checksum covers nothing gets only the not-checkable
  // note, never the not-genuine mark as well.
  if (!document.checksum_covers_contents())
    return mark_not_checkable(page);
  if (!document.genuine())
    page = mark_not_genuine(page);
  return page;
}

std::string mark_not_genuine(const std::string& page) {
  // Styled inline, so the e-mail page keeps its look in a mail program too.
  return put_first_in_body(
      page,
      "\n<p class=\"not-genuine\" role=\"alert\" style=\"margin:0;padding:12px 16px;"
      "background:#b91c1c;color:#ffffff;font:bold 16px/1.4 sans-serif;text-align:center;\">" +
          escape_html(StringTable::instance()->get_string("document.not_genuine")) + "</p>");
}

std::string mark_not_checkable(const std::string& page) {
  return put_first_in_body(
      page,
      "\n<p class=\"not-checkable\" role=\"note\" style=\"margin:0;padding:12px 16px;"
      "background:#92400e;color:#ffffff;font:bold 16px/1.4 sans-serif;text-align:center;\">" +
          escape_html(StringTable::instance()->get_string("document.not_checkable")) + "</p>");
}

}  // namespace document_internal
