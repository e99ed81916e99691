/*
 * Gives each tray test a FakeTrayShell, a "base" picture and a TTrayIcon created with owner_'s
 * address as its owner. TearDown destroys the component before freeing the base picture, then
 * checks that only the application icon is still live and that nothing was freed twice.
 */
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "fake_tray_shell.h"
#include "tray/tray_icon.h"

namespace vel::tray::testing {

// A component as the program makes it: base picture, state list, shown or not.
class TrayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = shell_.NewIcon("base");
    tray_ = std::make_unique<TTrayIcon>(shell_, &owner_);
  }
  void TearDown() override {
    tray_.reset();
    shell_.DestroyIcon(base_);
    EXPECT_EQ(shell_.LiveIcons(), 1u) << "only the application's icon may outlive the component";
    EXPECT_EQ(shell_.double_frees, 0);
  }
  void ShowWithPictures() {
    // Sets the picture, state list and visibility, then clears the log so a test sees only what
    // its own steps send.
    tray_->SetIcon(base_);
    tray_->SetIcons(FakeTrayShell::kStateList);
    tray_->SetVisible(true);
    shell_.ClearLog();
  }
  // Requires at least one sent command.
  const SentCommand& Last() const { return shell_.sent.back(); }

  FakeTrayShell shell_;
  int owner_ = 0;
  IconHandle base_ = 0;
  std::unique_ptr<TTrayIcon> tray_;
};

}  // namespace vel::tray::testing
