#ifndef APP_CONTROLLERS_EXPORT_MENU_H_
#define APP_CONTROLLERS_EXPORT_MENU_H_

#include <string>
#include <vector>

#include "corvalane/document/document.h"

namespace app {

// The viewer's export menu ("Upload Results" / "Select destination"): which
// destinations a result offers. Pure; any thread.
class ExportMenu {
 public:
  enum class Entry { kWebsite, kEmail, kDropbox, kCancel };

  // Entries in the order they are shown, "Cancel" last. The result-browser
  // entry is left out for kinds the result browser takes no upload of
  // (thermal results): an entry that silently does nothing is worse than
  // none. "Email" needs a way to send mail, "Dropbox" a linked account.
  static std::vector<Entry> entries(DocumentType kind, bool can_send_mail, bool dropbox_linked);

  // Whether the result browser takes results of this kind.
  static bool uploads_to_website(DocumentType kind);

  // The bundle-localisation key of an entry, which is also its English text.
  static const char* title_key(Entry entry);
  // The action name the page sends back for an entry.
  static const char* action_name(Entry entry);

  static constexpr const char* kTitleKey = "Upload Results";
  static constexpr const char* kMessageKey = "Select destination";
};

}  // namespace app

#endif  // APP_CONTROLLERS_EXPORT_MENU_H_
