#pragma once
// The notification-area icon: its picture, tip and balloon, the shell kept informed of every
// change, the shell's mouse notices turned into events, the pop-up menu on a right release,
// animation over an image list, and the re-add after a taskbar rebuild.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/tray_shell.h"
#include "tray/component.h"
#include "tray/icon.h"

namespace vel::tray {

class TCustomTrayIcon;

enum class TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

enum class TShift : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

class TShiftState {
 public:
  constexpr TShiftState() = default;
  constexpr TShiftState(std::initializer_list<TShift> flags) {
    for (TShift f : flags) Include(f);
  }
  constexpr void Include(TShift f) { bits_ = static_cast<std::uint8_t>(bits_ | Bit(f)); }
  constexpr bool Contains(TShift f) const { return (bits_ & Bit(f)) != 0; }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr TShiftState operator+(TShift f) const {
    TShiftState s = *this;
    s.Include(f);
    return s;
  }
  constexpr bool operator==(const TShiftState&) const = default;

 private:
  static constexpr std::uint8_t Bit(TShift f) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(f)); }
  std::uint8_t bits_ = 0;
};

enum class TBalloonFlags : std::uint8_t { bfNone = 0, bfInfo = 1, bfWarning = 2, bfError = 3 };

using TNotifyEvent = std::function<void(TCustomTrayIcon& Sender)>;
using TMouseEvent = std::function<void(TCustomTrayIcon& Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TCustomTrayIcon& Sender, TShiftState Shift, int X, int Y)>;

// The shell refused to add or remove the icon.
class EOutOfResources : public Failure {
 public:
  using Failure::Failure;
};

inline constexpr const char* kCannotCreateIcon = "Cannot create shell notification icon";
inline constexpr const char* kCannotRemoveIcon = "Cannot remove shell notification icon";

// Holds all state and behaviour; TTrayIcon makes the properties public.
class TCustomTrayIcon : public TComponent {
 public:
  TCustomTrayIcon(TrayShell& shell, const void* owner, ComponentState state = {});
  ~TCustomTrayIcon() override;

  virtual void SetVisible(bool value);
  virtual void SetIconIndex(int value);
  // Every message sent to the hidden window; the result is the answer.
  virtual std::intptr_t HandleWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  virtual void AnimationStep();
  virtual void ShowBalloon();

  // Read-only views for the window code and the tests.
  const NotifyIconRecord& ShellRecord() const { return record_; }
  IconHandle ShownImage() const { return shown_image_.Handle(); }

 protected:
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);
  std::uint32_t AnimateInterval() const { return animation_timer_->Interval(); }
  void SetAnimateInterval(std::uint32_t milliseconds) { animation_timer_->SetInterval(milliseconds); }
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& text);
  const std::string& BalloonHint() const { return balloon_hint_; }
  void SetBalloonHint(const std::string& text);
  const std::string& BalloonTitle() const { return balloon_title_; }
  void SetBalloonTitle(const std::string& text);
  int BalloonTimeout() const { return static_cast<int>(record_.uTimeout); }
  void SetBalloonTimeout(int milliseconds) { record_.uTimeout = static_cast<std::uint32_t>(milliseconds); }
  TBalloonFlags BalloonFlags() const { return balloon_flags_; }
  void SetBalloonFlags(TBalloonFlags flags) { balloon_flags_ = flags; }
  // The base picture; the setter keeps a copy, the caller keeps the given one.
  IconHandle Icon() const { return icon_.Handle(); }
  void SetIcon(IconHandle picture);
  // Referenced, not owned: the list must outlive the component or be cleared first.
  ImageListHandle Icons() const { return icons_; }
  void SetIcons(ImageListHandle list);
  int IconIndex() const { return icon_index_; }
  // Referenced, not owned, like Icons.
  TPopupMenu* PopupMenu() const { return popup_menu_; }
  void SetPopupMenu(TPopupMenu* menu) { popup_menu_ = menu; }
  bool Visible() const { return visible_; }

  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TNotifyEvent OnAnimate;

 private:
  bool SendShellCommand(NotifyCommand command);
  void SyncShownImage();
  void RestoreBaseImage();
  TShiftState ReadModifierKeys();
  // Runs an event if assigned; false when the event destroyed the component, which then must
  // not be touched again.
  template <typename Event, typename... Args>
  bool Fire(const Event& event, Args... args);
  void HandleCallbackNotice(std::intptr_t notice);
  void ShowPopupMenuAt(Point at);

  TrayShell& shell_;
  bool animate_ = false;
  NotifyIconRecord record_;
  bool press_seen_ = false;
  TIcon shown_image_;
  TIcon icon_;
  ImageListHandle icons_ = 0;
  TPopupMenu* popup_menu_ = nullptr;
  std::unique_ptr<Timer> animation_timer_;
  std::string hint_;
  int icon_index_ = 0;
  bool visible_ = false;
  std::string balloon_hint_;
  std::string balloon_title_;
  TBalloonFlags balloon_flags_ = TBalloonFlags::bfNone;
  std::unique_ptr<HiddenWindow> window_;
  // Cleared by the destructor: an event or the message loop run by the menu path may destroy us.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The published face of the component.
class TTrayIcon : public TCustomTrayIcon {
 public:
  using TCustomTrayIcon::TCustomTrayIcon;

  using TCustomTrayIcon::Animate;
  using TCustomTrayIcon::AnimateInterval;
  using TCustomTrayIcon::BalloonFlags;
  using TCustomTrayIcon::BalloonHint;
  using TCustomTrayIcon::BalloonTimeout;
  using TCustomTrayIcon::BalloonTitle;
  using TCustomTrayIcon::Hint;
  using TCustomTrayIcon::Icon;
  using TCustomTrayIcon::IconIndex;
  using TCustomTrayIcon::Icons;
  using TCustomTrayIcon::PopupMenu;
  using TCustomTrayIcon::SetAnimate;
  using TCustomTrayIcon::SetAnimateInterval;
  using TCustomTrayIcon::SetBalloonFlags;
  using TCustomTrayIcon::SetBalloonHint;
  using TCustomTrayIcon::SetBalloonTimeout;
  using TCustomTrayIcon::SetBalloonTitle;
  using TCustomTrayIcon::SetHint;
  using TCustomTrayIcon::SetIcon;
  using TCustomTrayIcon::SetIcons;
  using TCustomTrayIcon::SetPopupMenu;
  using TCustomTrayIcon::Visible;

  using TCustomTrayIcon::OnAnimate;
  using TCustomTrayIcon::OnClick;
  using TCustomTrayIcon::OnDblClick;
  using TCustomTrayIcon::OnMouseDown;
  using TCustomTrayIcon::OnMouseMove;
  using TCustomTrayIcon::OnMouseUp;
};

}  // namespace vel::tray
