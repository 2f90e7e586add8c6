/*
 * Tests how the PRETTY_NAME value is taken from os-release text, and how os_description joins that
 * name with the kernel release for fake machine trees and the live system.
 */
#include "platform/os_release.h"

#include <gtest/gtest.h>

#include "support/fake_machines.h"

namespace {

TEST(OsReleaseTest, PrettyNameQuoting) {
  // Each case pairs file text with the expected name. Single or double quotes are removed, escapes
  // inside double quotes are undone and surrounding blanks are trimmed. A repeated key gives its
  // last value. A commented line, an empty value or empty text gives the empty name.
  struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"NAME=x\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Alpine Linux v3.20'", "Alpine Linux v3.20"},
      {"PRETTY_NAME=Arch\n", "Arch"},
      {"PRETTY_NAME=\"say \\\"hi\\\" \\\\ok\"\n", "say \"hi\" \\ok"},
      {"  PRETTY_NAME=\"Indented\"  \n", "Indented"},
      {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"\n", "second"},
      {"# PRETTY_NAME=\"comment\"\nNAME=Only\n", ""},
      {"PRETTY_NAME=\"\"\n", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::parse_os_release_pretty_name(c.text), c.name) << c.text;
}

TEST(OsReleaseTest, Descriptions) {
  EXPECT_EQ(platform::os_description(fake_machines::laptop()),
            "Fedora Linux 40 (Workstation Edition) (kernel 6.8.5-301.fc40.x86_64)");
  EXPECT_EQ(platform::os_description(fake_machines::arm_board()),
            "Debian GNU/Linux 12 (bookworm) (kernel 6.6.31+rpt-rpi-v8)");
  EXPECT_EQ(platform::os_description(fake_machines::vm()), "Linux 6.1.0-21-amd64");

  fake_machines::TempTree tree;
  // With only /usr/lib/os-release present, its name is used: "Vendor OS (kernel 6.9.0)".
  tree.write("usr/lib/os-release", "PRETTY_NAME=\"Vendor OS\"\n");
  EXPECT_EQ(platform::os_description(tree.source(4, "6.9.0")), "Vendor OS (kernel 6.9.0)");
  // Once /etc/os-release exists it is read in place of the /usr/lib file; it has no PRETTY_NAME,
  // so the description falls back to "Linux" and the release.
  tree.write("etc/os-release", "NAME=NoPretty\n");
  EXPECT_EQ(platform::os_description(tree.source(4, "6.9.0")), "Linux 6.9.0");
  // An empty release leaves just "Linux".
  EXPECT_EQ(platform::os_description(tree.source(4, "")), "Linux");
}

TEST(OsReleaseTest, LiveMachineNamesItsKernel) {
  std::string text = platform::os_description(platform::SystemSource::live());
  std::string release = platform::SystemSource::live().facts().release;
  ASSERT_FALSE(release.empty());
  EXPECT_NE(text.find(release), std::string::npos) << text;
}

}  // namespace
