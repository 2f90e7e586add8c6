/*
 * Works out which export destinations a result offers and maps each to its localisation key and
 * page action. It keeps no state.
 */
#include "app/controllers/export_menu.h"

namespace app {

bool ExportMenu::uploads_to_website(DocumentType kind) {
  // Only benchmark and battery results go to the result browser.
  return kind == kBenchmarkDocument || kind == kBatteryDocument;
}

std::vector<ExportMenu::Entry> ExportMenu::entries(DocumentType kind,
                                                   bool can_send_mail,
                                                   bool dropbox_linked) {
  std::vector<Entry> out;
  if (uploads_to_website(kind))
    out.push_back(Entry::kWebsite);
  if (can_send_mail)
    out.push_back(Entry::kEmail);
  if (dropbox_linked)
    out.push_back(Entry::kDropbox);
  // Cancel is always last, so the list is never empty. A battery result with mail and no link
  // gives Website, Email, Cancel.
  out.push_back(Entry::kCancel);
  return out;
}

const char* ExportMenu::title_key(Entry entry) {
  switch (entry) {
    case Entry::kWebsite:
      return "Corvalane Website";
    case Entry::kEmail:
      return "Email";
    case Entry::kDropbox:
      return "Dropbox";
    case Entry::kCancel:
      break;
  }
  // kCancel, and any value outside the enum, gets "Cancel".
  return "Cancel";
}

const char* ExportMenu::action_name(Entry entry) {
  switch (entry) {
    case Entry::kWebsite:
      return "export-website";
    case Entry::kEmail:
      return "export-email";
    case Entry::kDropbox:
      return "export-dropbox";
    case Entry::kCancel:
      break;
  }
  // As with title_key, everything else maps to the cancel action.
  return "export-cancel";
}

}  // namespace app
