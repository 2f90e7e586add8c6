/*
 * Backs the result viewer screen for one document: it publishes a JSON snapshot with the title,
 * segment labels, selected segment, page name and save error, and it serves each segment's HTML as
 * a resource named "segment-N". The "select-segment" and "end-editing" actions change the
 * selection, or rename the document and save it in place. Every change calls state_changed so that
 * a fresh snapshot is taken. Segment 0 is the result page, and segments 1 and 2 are the
 * single-core and multi-core comparisons, which only benchmark documents have.
 */
#include "interface/controllers/document_view_controller.h"

#include "interface/document/vx_document.h"
#include "interface/localization.h"

namespace app {

namespace {

// Shared by snapshot's "page" value and resource(), so the page name the snapshot hands out is
// always one that resource() can parse back.
constexpr char kSegmentPrefix[] = "segment-";

}  // namespace

// compare_enabled only passes through to the snapshot; nothing here uses it to decide which
// segments have pages.
VXDocumentViewController::VXDocumentViewController(std::shared_ptr<VXDocument> document,
                                                   bool compare_enabled)
    : ScreenController("viewer"), document_(std::move(document)), compare_enabled_(compare_enabled) {}

void VXDocumentViewController::set_save_error(std::string error) {
  save_error_ = std::move(error);
  state_changed();
}

void VXDocumentViewController::select_segment(int index) {
  selected_segment_ = index;
  state_changed();
}

// Returns nullopt when there is no document, when the index is outside 0..2, or when a comparison
// is asked of a non-benchmark document; resource() turns each of these into an empty page.
std::optional<std::string> VXDocumentViewController::html_for_segment(int index) {
  if (document_ == nullptr) return std::nullopt;
  // Null for battery and thermal documents, which have no comparison charts.
  auto* benchmark = dynamic_cast<VXBenchmarkDocument*>(document_.get());
  switch (index) {
    case 0: return document_->result_html_string();
    case 1:
      if (benchmark == nullptr) return std::nullopt;
      return benchmark->compare_single_core_html_string();
    case 2:
      if (benchmark == nullptr) return std::nullopt;
      return benchmark->compare_multi_core_html_string();
    default: return std::nullopt;
  }
}

void VXDocumentViewController::text_field_did_end_editing(const std::string& text) {
  if (document_ == nullptr) return;
  // title_revision_ changes on both paths so the page sees a new revision and resets its field,
  // even when the stored title stays the same.
  if (text.empty()) {
    // An empty title is never stored: the field shows the old one again.
    ++title_revision_;
    state_changed();
    return;
  }
  document_->set_title(text);
  ++title_revision_;
  std::string error;
  // If saving fails, the new title stays set in memory and the error shows in the snapshot; if it
  // succeeds, any earlier error is cleared.
  if (document_->save(VXDocument::SaveOperation::kForOverwriting, &error)) {
    save_error_.clear();
  } else {
    save_error_ = error;
  }
  // Called whether or not the save worked, because the in-memory title changed either way.
  if (document_title_did_change_handler_) document_title_did_change_handler_(document_);
  state_changed();
}

// For example, selected_segment_ 2 gives page "segment-2", which resource() resolves to the
// multi-core chart; an empty save_error_ becomes JSON null.
JsonValue VXDocumentViewController::snapshot() const {
  const std::optional<std::string>& title = document_ ? document_->title() : std::nullopt;
  JsonValue segments = JsonValue::array({localized_string("Result"),
                                         localized_string("Single-Core"),
                                         localized_string("Multi-Core")});
  return JsonValue::object({
      {"document_title", title ? JsonValue(*title) : JsonValue()},
      {"title_revision", title_revision_},
      {"title_placeholder", localized_string("Title")},
      {"compare_enabled", compare_enabled_},
      {"segments", segments},
      {"selected_segment", selected_segment_},
      {"top_layout_constant", top_layout_constant()},
      {"page", std::string(kSegmentPrefix) + std::to_string(selected_segment_)},
      {"save_error", save_error_.empty()
                         ? JsonValue()
                         : JsonValue(format_localized(
                               localized_string("The result could not be saved: %@"),
                               {save_error_}))},
  });
}

std::string VXDocumentViewController::title() const { return localized_string("Results"); }

bool VXDocumentViewController::handle_action(const std::string& action, const JsonValue& args) {
  if (action == "select-segment") {
    // A missing or non-numeric index becomes -1, so the page name becomes "segment--1", a name
    // resource() does not serve.
    select_segment(static_cast<int>(args["index"].as_number(-1)));
    return true;
  }
  if (action == "end-editing") {
    text_field_did_end_editing(args["text"].as_string());
    return true;
  }
  return false;
}

// Only a single-digit suffix passes: "segment-1" gives index 1, while "segment-10" and "segment-x"
// give nullopt. Digits 3 to 9 pass this check but get an empty page through value_or.
std::optional<std::string> VXDocumentViewController::resource(const std::string& name) {
  const std::string prefix = kSegmentPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string number = name.substr(prefix.size());
  if (number.size() != 1 || number[0] < '0' || number[0] > '9') return std::nullopt;
  // A segment without a page is a blank page, not a missing resource.
  return html_for_segment(number[0] - '0').value_or(std::string());
}

}  // namespace app
