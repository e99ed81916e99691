/*
 * Checks the main form's layout table as plain data. Controls and menu items share one name space,
 * so every name must be unique across both. Each control must sit on an existing page and stay
 * within the fixed right and bottom bounds. Menu nesting may rise by at most one level from one
 * item to the next, and the portal entry's caption is the host alone.
 */
#include "main/layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vel {
namespace {

TEST(MainFormLayout, ComponentNamesAreUnique) {
  const FormLayout& layout = MainFormLayout();
  std::set<std::string> names;
  for (const auto& control : layout.controls) EXPECT_TRUE(names.insert(control.name).second) << control.name;
  for (const auto& item : layout.menu) EXPECT_TRUE(names.insert(item.name).second) << item.name;
}

TEST(MainFormLayout, EveryControlFitsItsPage) {
  const FormLayout& layout = MainFormLayout();
  for (const auto& c : layout.controls) {
    SCOPED_TRACE(c.name);
    EXPECT_GE(c.page, 0);
    EXPECT_LT(c.page, layout.page_count);
    EXPECT_LE(c.left + c.width, 446);
    EXPECT_LE(c.top + c.height, 323);
  }
}

// Depth may drop by any amount but rise by one at most; because previous starts at 0, the first
// item may be at depth 0 or 1.
TEST(MainFormLayout, MenuDepthsNeverJump) {
  int previous = 0;
  for (const auto& item : MainFormLayout().menu) {
    SCOPED_TRACE(item.name);
    EXPECT_LE(item.depth, previous + 1);
    ASSERT_NE(item.caption, nullptr);
    previous = item.depth;
  }
}

TEST(MainFormLayout, PortalEntryCarriesTheDomainWithoutPort) {
  const MenuSpec* portal = nullptr;
  for (const auto& item : MainFormLayout().menu) {
    if (std::string(item.name) == "Norla1") portal = &item;
  }
  ASSERT_NE(portal, nullptr) << "no Norla1 in the menu";
  ASSERT_NE(portal->caption, nullptr);
  // This build's portal is "127.0.0.1:18082" (CMakePresets.json).
  EXPECT_STREQ(portal->caption, "127.0.0.1");
}

}  // namespace
}  // namespace vel
