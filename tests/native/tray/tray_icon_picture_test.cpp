// Construction, the shown picture, visibility, refusals, animation and destruction.
#include "tray_fixture.h"

namespace vel::tray::testing {
namespace {

using Cmd = NotifyCommand;

// A new component only prepares its record and sends nothing: the tip starts as the fixture's
// application title, no icon handle is set yet, the flags cover message, icon and tip, and the
// timer stays off.
TEST_F(TrayFixture, ConstructionPreparesTheRecordAndSendsNothing) {
  const NotifyIconRecord& r = tray_->ShellRecord();
  EXPECT_TRUE(shell_.sent.empty());
  EXPECT_TRUE(shell_.window_alive);
  EXPECT_EQ(r.hWnd, FakeTrayShell::kWindow);
  EXPECT_EQ(r.uID, FakeTrayShell::kWindow);
  EXPECT_EQ(r.uFlags, kNifMessage | kNifIcon | kNifTip);
  EXPECT_EQ(r.uCallbackMessage, 0x401u);
  EXPECT_EQ(r.uTimeout, 3000u);
  EXPECT_EQ(r.hIcon, 0u);
  EXPECT_EQ(r.szTip, "Запись на прием");
  EXPECT_EQ(tray_->Hint(), "");
  EXPECT_FALSE(tray_->Visible());
  EXPECT_EQ(tray_->IconIndex(), 0);
  EXPECT_EQ(tray_->BalloonTimeout(), 3000);
  EXPECT_EQ(tray_->AnimateInterval(), 1000u);
  EXPECT_FALSE(shell_.timer.enabled);
}

// An empty title drops only the tip flag, while the message and icon flags stay.
TEST(TrayConstruction, EmptyApplicationTitleLeavesTheTipOff) {
  FakeTrayShell shell;
  shell.title = "";
  TTrayIcon tray(shell, nullptr);
  EXPECT_EQ(tray.ShellRecord().uFlags, kNifMessage | kNifIcon);
}

// In design mode no window is created and no command goes out, even across a show and a hide.
TEST(TrayConstruction, DesignModePreparesNoWindowAndTellsTheShellNothing) {
  FakeTrayShell shell;
  const IconHandle base = shell.NewIcon("base");
  {
    TTrayIcon tray(shell, nullptr, ComponentState{.designing = true});
    tray.SetIcon(base);
    tray.SetVisible(true);
    tray.SetVisible(false);
    EXPECT_FALSE(shell.window_alive);
  }
  EXPECT_TRUE(shell.sent.empty());
  shell.DestroyIcon(base);
  // Once the component is gone and the test destroys base, one live icon remains, so nothing the
  // component took of base outlived it.
  EXPECT_EQ(shell.LiveIcons(), 1u);
}

// The first show adds the base picture even though a list is set. Index 0 counts as already shown,
// so setting it again fetches and sends nothing, while index 1 fetches exactly one picture from
// the list and sends a modify.
TEST_F(TrayFixture, FirstShowTakesIconAndIndexZeroThenOneFetchesOnlyPictureOne) {
  tray_->SetIcon(base_);
  tray_->SetIcons(FakeTrayShell::kStateList);
  // Clearing the log here means the check below sees only what the show sends.
  shell_.ClearLog();
  tray_->SetVisible(true);
  ASSERT_FALSE(shell_.sent.empty());
  EXPECT_EQ(Last().command, Cmd::kAdd);
  EXPECT_EQ(Last().picture, "base");
  shell_.ClearLog();

  tray_->SetIconIndex(0);
  EXPECT_TRUE(shell_.sent.empty());
  EXPECT_EQ(shell_.image_fetches, 0);

  tray_->SetIconIndex(1);
  ASSERT_EQ(shell_.sent.size(), 1u);
  EXPECT_EQ(Last().command, Cmd::kModify);
  EXPECT_EQ(Last().picture, "state1");
  EXPECT_EQ(shell_.image_fetches, 1);
}

// Without SetIcon, the add falls back to the shell's application icon, which the fake names "app".
TEST_F(TrayFixture, WithoutIconTheApplicationsIconIsShown) {
  tray_->SetVisible(true);
  ASSERT_FALSE(shell_.sent.empty());
  EXPECT_EQ(Last().command, Cmd::kAdd);
  EXPECT_EQ(Last().picture, "app");
}

// Showing again adds base, not list picture 2, while IconIndex stays 2. Because the index is
// unchanged, setting 2 again neither fetches nor sends, even though the shell now shows base.
TEST_F(TrayFixture, HideAndShowBringBackIconWhileTheIndexStays) {
  ShowWithPictures();
  tray_->SetIconIndex(2);
  EXPECT_EQ(Last().picture, "state2");

  tray_->SetVisible(false);
  EXPECT_EQ(Last().command, Cmd::kDelete);
  tray_->SetVisible(true);
  EXPECT_EQ(Last().command, Cmd::kAdd);
  EXPECT_EQ(Last().picture, "base");
  EXPECT_EQ(tray_->IconIndex(), 2);

  shell_.ClearLog();
  tray_->SetIconIndex(2);
  EXPECT_TRUE(shell_.sent.empty());
  EXPECT_EQ(shell_.image_fetches, 0);
}

// Visibility only sends when the value changes: false on a hidden component and a repeated true
// are both no-ops.
TEST_F(TrayFixture, UnchangedVisibleSendsNothing) {
  tray_->SetVisible(false);
  EXPECT_TRUE(shell_.sent.empty());
  tray_->SetVisible(true);
  shell_.ClearLog();
  tray_->SetVisible(true);
  EXPECT_TRUE(shell_.sent.empty());
}

// Index 7 lies past the list's last picture, so the modify carries a null handle, yet the index is
// kept exactly as given.
TEST_F(TrayFixture, IndexOutsideTheListShowsNoPicture) {
  ShowWithPictures();
  tray_->SetIconIndex(7);
  EXPECT_EQ(Last().command, Cmd::kModify);
  EXPECT_EQ(Last().record.hIcon, 0u);
  EXPECT_EQ(tray_->IconIndex(), 7);
}

// With no list, the index is stored but the shown picture stays base and no picture is fetched.
TEST_F(TrayFixture, IndexWithoutListKeepsThePicture) {
  tray_->SetIcon(base_);
  tray_->SetVisible(true);
  tray_->SetIconIndex(1);
  EXPECT_EQ(shell_.image_fetches, 0);
  EXPECT_EQ(Last().picture, "base");
  EXPECT_EQ(tray_->IconIndex(), 1);
}

// SetIcons(0) removes the list, so a modify puts base back even though the index is still 1.
TEST_F(TrayFixture, ClearingTheListRestoresTheBasePicture) {
  ShowWithPictures();
  tray_->SetIconIndex(1);
  tray_->SetIcons(0);
  EXPECT_EQ(Last().command, Cmd::kModify);
  EXPECT_EQ(Last().picture, "base");
}

// SetIcon takes a copy of the handle. After the caller destroys its own, Icon and ShownImage both
// still name "other", and they are two distinct handles.
TEST_F(TrayFixture, IconKeepsItsOwnCopy) {
  ShowWithPictures();
  const IconHandle other = shell_.NewIcon("other");
  tray_->SetIcon(other);
  shell_.DestroyIcon(other);
  EXPECT_EQ(Last().picture, "other");
  EXPECT_EQ(shell_.NameOf(tray_->Icon()), "other");
  EXPECT_EQ(shell_.NameOf(tray_->ShownImage()), "other");
  EXPECT_NE(tray_->Icon(), tray_->ShownImage());
}

// Given one of its own pictures, the component must copy it before letting go of the old one.
TEST_F(TrayFixture, IconGivenItsOwnPictureKeepsValidCopies) {
  struct Row {
    const char* name;
    int index;  // picture shown before the assignment
    IconHandle (TTrayIcon::*picture)() const;
    const char* expected;
  };
  // Row one passes back Icon while index 0 shows base; row two passes back ShownImage while index
  // 1 shows state1.
  const Row rows[] = {{"its base picture", 0, &TTrayIcon::Icon, "base"},
                      {"the picture it shows", 1, &TTrayIcon::ShownImage, "state1"}};
  ShowWithPictures();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tray_->SetIconIndex(row.index);
    tray_->SetIcon((*tray_.*row.picture)());
    EXPECT_EQ(shell_.NameOf(tray_->Icon()), row.expected);
    EXPECT_EQ(shell_.NameOf(tray_->ShownImage()), row.expected);
    EXPECT_NE(tray_->Icon(), tray_->ShownImage());
    EXPECT_EQ(Last().picture, row.expected);
  }
}

// A refused add raises but leaves Visible true, so a second true is a no-op. Only a false, which
// deletes, followed by a true retries the add.
TEST_F(TrayFixture, RefusedAddRaisesKeepsVisibleAndASecondTrueDoesNothing) {
  shell_.refuse_add = true;
  try {
    tray_->SetVisible(true);
    FAIL() << "no failure raised";
  } catch (const EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Cannot create shell notification icon");
  }
  EXPECT_TRUE(tray_->Visible());
  EXPECT_EQ(Last().command, Cmd::kAdd);
  shell_.ClearLog();

  tray_->SetVisible(true);
  EXPECT_TRUE(shell_.sent.empty());

  shell_.refuse_add = false;
  tray_->SetVisible(false);
  EXPECT_EQ(Last().command, Cmd::kDelete);
  tray_->SetVisible(true);
  EXPECT_EQ(Last().command, Cmd::kAdd);
}

// Unlike a refused add, a refused delete leaves Visible false. The exception is caught as Failure
// to read its message, then rethrown so EXPECT_THROW can confirm it is EOutOfResources.
TEST_F(TrayFixture, RefusedRemoveRaisesAndKeepsVisibleFalse) {
  tray_->SetVisible(true);
  shell_.refuse_delete = true;
  EXPECT_THROW(
      {
        try {
          tray_->SetVisible(false);
        } catch (const Failure& e) {
          EXPECT_STREQ(e.what(), "Cannot remove shell notification icon");
          throw;
        }
      },
      EOutOfResources);
  EXPECT_FALSE(tray_->Visible());
}

// Animation was turned on while hidden, and the refused add raises before the timer is started, so
// the timer stays off.
TEST_F(TrayFixture, RefusedAddDuringAnimationLeavesTheTimerAlone) {
  tray_->SetIcons(FakeTrayShell::kStateList);
  tray_->SetAnimate(true);
  shell_.refuse_add = true;
  EXPECT_THROW(tray_->SetVisible(true), EOutOfResources);
  EXPECT_FALSE(shell_.timer.enabled);
}

// While loading, hiding only updates the property: no delete goes out, so the refused delete
// cannot raise, and EndLoading sends nothing afterwards either.
TEST_F(TrayFixture, HidingWhileLoadingSendsNothingAndRaisesNothing) {
  tray_->SetVisible(true);
  shell_.ClearLog();
  shell_.refuse_delete = true;
  tray_->BeginLoading();
  EXPECT_NO_THROW(tray_->SetVisible(false));
  tray_->EndLoading();
  EXPECT_TRUE(shell_.sent.empty());
  EXPECT_FALSE(tray_->Visible());
}

// OnAnimate runs before each step, so it sees 0, 1, 2, 0 while the shell shows state1, state2,
// state0, state1. Four ticks over three pictures end on index 1.
TEST_F(TrayFixture, AnimationStepsOneTwoZeroAndOnAnimateSeesTheOldIndex) {
  ShowWithPictures();
  std::vector<int> seen;
  tray_->OnAnimate = [&](TCustomTrayIcon&) { seen.push_back(tray_->IconIndex()); };
  tray_->SetAnimate(true);
  EXPECT_TRUE(shell_.timer.enabled);

  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    shell_.Tick();
    shown.push_back(Last().picture);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(shown, (std::vector<std::string>{"state1", "state2", "state0", "state1"}));
  EXPECT_EQ(tray_->IconIndex(), 1);
}

// A step adds one and wraps to zero at or past the last index. A negative index is not clamped: -3
// simply becomes -2.
TEST_F(TrayFixture, AnimationStepFromUnusualIndexes) {
  struct Row {
    const char* name;
    int from;
    int to;
  };
  const Row rows[] = {{"negative goes up by one", -3, -2},
                      {"last goes to zero", 2, 0},
                      {"past the last goes to zero", 9, 0},
                      {"first goes to second", 0, 1}};
  tray_->SetIcons(FakeTrayShell::kStateList);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tray_->SetIconIndex(row.from);
    tray_->AnimationStep();
    EXPECT_EQ(tray_->IconIndex(), row.to);
  }
}

// With no list, SetAnimate(true) starts no timer. A manual step still fires OnAnimate, takes index
// 2 to 0 and resends base as a modify.
TEST_F(TrayFixture, AnimationWithoutListResendsTheSamePicture) {
  tray_->SetIcon(base_);
  tray_->SetVisible(true);
  tray_->SetAnimate(true);
  EXPECT_FALSE(shell_.timer.enabled) << "no pictures to step through";
  int animated = 0;
  tray_->OnAnimate = [&](TCustomTrayIcon&) { ++animated; };
  shell_.ClearLog();
  tray_->SetIconIndex(2);
  shell_.ClearLog();
  tray_->AnimationStep();
  EXPECT_EQ(animated, 1);
  EXPECT_EQ(tray_->IconIndex(), 0);
  ASSERT_FALSE(shell_.sent.empty());
  EXPECT_EQ(Last().command, Cmd::kModify);
  EXPECT_EQ(Last().picture, "base");
}

// Turning animation off after two ticks (index 0 to 1 to 2) stores the frame then shown, state2,
// as the base picture, so a later hide and show adds state2.
TEST_F(TrayFixture, AnimationOffKeepsTheLastFrameAsIcon) {
  ShowWithPictures();
  tray_->SetAnimate(true);
  shell_.Tick();
  shell_.Tick();
  tray_->SetAnimate(false);
  EXPECT_FALSE(shell_.timer.enabled);
  EXPECT_EQ(shell_.NameOf(tray_->Icon()), "state2");
  // Hiding and showing now brings back that frame as the base picture.
  tray_->SetVisible(false);
  tray_->SetVisible(true);
  EXPECT_EQ(Last().picture, "state2");
}

// The timer runs only while the component is both visible and animating. After one tick, hiding
// stops it and showing restarts it, and the add reuses frame state1 rather than base, unlike a
// show without animation.
TEST_F(TrayFixture, VisibilityDrivesTheTimerOnlyWhileAnimating) {
  tray_->SetIcons(FakeTrayShell::kStateList);
  tray_->SetVisible(true);
  EXPECT_FALSE(shell_.timer.enabled);
  tray_->SetAnimate(true);
  EXPECT_TRUE(shell_.timer.enabled);
  shell_.Tick();
  tray_->SetVisible(false);
  EXPECT_FALSE(shell_.timer.enabled);
  tray_->SetVisible(true);
  EXPECT_TRUE(shell_.timer.enabled);
  // The animation frame stayed instead of the base picture.
  EXPECT_EQ(Last().picture, "state1");
}

// Whether hidden or visible, destruction sends exactly one delete, ignores its refusal and frees
// the window and the timer. Two live icons remain afterwards, so the component's own copy of base
// was freed.
TEST_F(TrayFixture, DestructionRemovesTheIconVisibleOrNotThenFreesTheWindow) {
  for (bool visible : {false, true}) {
    SCOPED_TRACE(visible ? "visible" : "hidden");
    // Assigning destroys the previous component first; its commands are cleared below, before
    // destruction itself is checked.
    tray_ = std::make_unique<TTrayIcon>(shell_, &owner_);
    tray_->SetIcon(base_);
    shell_.refuse_delete = true;  // the answer is ignored
    tray_->SetVisible(visible);
    shell_.ClearLog();
    EXPECT_NO_THROW(tray_.reset());
    ASSERT_EQ(shell_.sent.size(), 1u);
    EXPECT_EQ(shell_.sent[0].command, Cmd::kDelete);
    EXPECT_FALSE(shell_.window_alive);
    EXPECT_FALSE(shell_.timer.alive);
    EXPECT_EQ(shell_.LiveIcons(), 2u) << "the application's icon and the test's base picture";
    shell_.refuse_delete = false;
  }
}

}  // namespace
}  // namespace vel::tray::testing
