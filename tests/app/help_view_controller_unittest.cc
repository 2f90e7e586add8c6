/*
 * Tests the help screen: should_start_load decides from a URL and navigation type whether a link
 * opens outside or loads in place, and VXHTMLHelper renders a template, empty for a missing file
 * and nullopt without a name; the controller serves that page as its "page" resource.
 */
#include "app/controllers/help_view_controller.h"

#include <gtest/gtest.h>

namespace app {
namespace {

using Decision = VXHelpViewController::LinkDecision;
using Type = VXHelpViewController::NavigationType;

TEST(HelpViewControllerTest, LinkRuleIsExact) {
  const struct {
    const char* url;
    Type type;
    Decision decision;
  } rows[] = {
      {"http://example.invalid/", Type::kLinkClicked, Decision::kOpenOutside},
      {"https://example.invalid/a?b", Type::kLinkClicked, Decision::kOpenOutside},
      {"mailto:someone@example.invalid", Type::kLinkClicked, Decision::kOpenOutside},
      {"HTTP://example.invalid/", Type::kLinkClicked, Decision::kLoadInPlace},
      {"Mailto:x@y", Type::kLinkClicked, Decision::kLoadInPlace},
      {"ftp://example.invalid/", Type::kLinkClicked, Decision::kLoadInPlace},
      {"javascript:alert(1)", Type::kLinkClicked, Decision::kLoadInPlace},
      {"#results", Type::kLinkClicked, Decision::kLoadInPlace},
      {"about:blank", Type::kLinkClicked, Decision::kLoadInPlace},
      {"https://example.invalid/", Type::kOther, Decision::kLoadInPlace},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(VXHelpViewController::should_start_load(row.url, row.type), row.decision) << row.url;
  }
}

TEST(HelpViewControllerTest, RendersTheTemplateAndAMissingOneIsEmpty) {
  const std::optional<std::string> page = VXHTMLHelper("html/help.html.mustache").render();
  ASSERT_TRUE(page);
  EXPECT_NE(page->find("mailto:"), std::string::npos);
  // A missing template gives an empty page, while no template name gives no page at all.
  EXPECT_EQ(VXHTMLHelper("html/no-such-template.html.mustache").render(), "");
  EXPECT_EQ(VXHTMLHelper(std::nullopt).render(), std::nullopt);

  VXHelpViewController help;
  // A mailto tap is handled, and the page served afterwards is the one rendered above.
  EXPECT_TRUE(help.handle_action("link", SnapshotJson::object({{"url", "mailto:x@y"}})));
  EXPECT_EQ(help.resource("page"), page);
  EXPECT_EQ(help.resource("other"), std::nullopt);
}

}  // namespace
}  // namespace app
