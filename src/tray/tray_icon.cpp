/*
 * A tray icon component that keeps a notification record mirroring its properties, sends it to the
 * shell to add, modify or delete the icon, and turns the shell's callback messages into events.
 * Two pictures are kept: icon_ is the base picture and shown_image_ is what the record shows.
 * Index changes and animation steps replace shown_image_ from the image list, and SyncShownImage
 * pushes the change when the icon is visible. In design mode no hidden window or record is set up.
 * Handlers may destroy the component, and the shared alive_ flag lets Fire and the popup path
 * notice that before they touch any member.
 */
#include "tray/tray_icon.h"

#include "platform/text.h"

namespace vel::tray {
namespace {

constexpr std::uint32_t kWmQueryEndSession = 0x0011;
constexpr std::uint32_t kWmEndSession = 0x0016;

// Mouse messages and balloon notices the shell reports through the callback message.
constexpr std::intptr_t kWmMouseMove = 0x0200;
constexpr std::intptr_t kWmLButtonDown = 0x0201;
constexpr std::intptr_t kWmLButtonUp = 0x0202;
constexpr std::intptr_t kWmLButtonDblClk = 0x0203;
constexpr std::intptr_t kWmRButtonDown = 0x0204;
constexpr std::intptr_t kWmRButtonUp = 0x0205;
constexpr std::intptr_t kWmRButtonDblClk = 0x0206;
constexpr std::intptr_t kWmMButtonDown = 0x0207;
constexpr std::intptr_t kWmMButtonUp = 0x0208;
constexpr std::intptr_t kWmMButtonDblClk = 0x0209;
constexpr std::intptr_t kNinBalloonHide = 0x0403;
constexpr std::intptr_t kNinBalloonTimeout = 0x0404;

constexpr std::uint32_t kDefaultBalloonTimeout = 3000;
constexpr std::uint32_t kDefaultAnimateInterval = 1000;

// The record's text fields hold a fixed number of characters; the properties keep everything.
std::string FirstCharacters(const std::string& text, std::size_t limit) {
  // Limits count code points, not bytes: with a limit of 3, a four-letter Cyrillic text keeps
  // three letters, which are six bytes.
  const std::u32string chars = DecodeUtf8(text);
  if (chars.size() <= limit) return text;
  return EncodeUtf8(std::u32string_view(chars).substr(0, limit));
}

}  // namespace

TCustomTrayIcon::TCustomTrayIcon(TrayShell& shell, const void* owner, ComponentState state)
    : TComponent(owner, state), shell_(shell), shown_image_(shell), icon_(shell) {
  // These defaults come before the design-mode return, so a component in a designer gets them too.
  animate_ = false;
  balloon_flags_ = TBalloonFlags::bfNone;
  record_.uTimeout = kDefaultBalloonTimeout;
  animation_timer_ = shell_.CreateTimer([this] { AnimationStep(); });
  icon_index_ = 0;
  visible_ = false;
  press_seen_ = false;
  animation_timer_->SetEnabled(false);
  animation_timer_->SetInterval(kDefaultAnimateInterval);
  if (Designing()) return;

  // Resetting the record discards the earlier timeout, which is why uTimeout is set again below.
  record_ = NotifyIconRecord{};
  window_ = shell_.CreateHiddenWindow([this](std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return HandleWindowMessage(message, wParam, lParam);
  });
  record_.hWnd = window_->Handle();
  // The hidden window's handle also serves as the icon's id, so each component has an id of its
  // own.
  record_.uID = static_cast<std::uint32_t>(window_->Handle());
  record_.uTimeout = kDefaultBalloonTimeout;
  record_.hIcon = shown_image_.Handle();
  record_.uFlags = kNifMessage | kNifIcon;
  record_.uCallbackMessage = kTrayCallbackMessage;
  // The tip starts as the application's title; the Hint property stays empty.
  record_.szTip = FirstCharacters(shell_.ApplicationTitle(), kTipLimit);
  if (!record_.szTip.empty()) record_.uFlags |= kNifTip;
  // Visible is still false here, so this only stores the picture's handle in the record.
  SyncShownImage();
}

TCustomTrayIcon::~TCustomTrayIcon() {
  *alive_ = false;
  // The icon is removed from the shell before its picture handles are destroyed.
  if (!Designing()) SendShellCommand(NotifyCommand::kDelete);
  shown_image_.Clear();
  icon_.Clear();
  animation_timer_.reset();
  window_.reset();
}

bool TCustomTrayIcon::SendShellCommand(NotifyCommand command) { return shell_.NotifyIcon(command, record_); }

void TCustomTrayIcon::SyncShownImage() {
  if (Designing()) return;
  record_.hIcon = shown_image_.Handle();
  if (visible_) SendShellCommand(NotifyCommand::kModify);
}

void TCustomTrayIcon::RestoreBaseImage() {
  // The base picture is copied, so clearing shown_image_ never destroys icon_ or the application's
  // icon.
  shown_image_.AssignCopy(!icon_.Empty() ? icon_.Handle() : shell_.ApplicationIcon());
  SyncShownImage();
}

void TCustomTrayIcon::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  // With animation on and a frame showing, the frame stays.
  if (!animate_ || shown_image_.Empty()) RestoreBaseImage();
  if (Designing()) return;
  if (value) {
    // Hiding while Loading sends nothing to the shell.
    if (!SendShellCommand(NotifyCommand::kAdd)) throw EOutOfResources(kCannotCreateIcon);
  } else if (!Loading()) {
    if (!SendShellCommand(NotifyCommand::kDelete)) throw EOutOfResources(kCannotRemoveIcon);
  }
  // The animation timer runs only while the icon is visible.
  if (animate_) animation_timer_->SetEnabled(value);
}

void TCustomTrayIcon::SetIconIndex(int value) {
  // The status monitor assigns the index every second: an unchanged one costs nothing.
  if (value == icon_index_) return;
  icon_index_ = value;
  if (Designing()) return;
  // shown_image_ takes ownership of the icon the shell makes from the list; with no list, the
  // current picture stays.
  if (icons_ != 0) shown_image_.Adopt(shell_.ImageIcon(icons_, value));
  SyncShownImage();
}

void TCustomTrayIcon::SetIcons(ImageListHandle list) {
  icons_ = list;
  // A new list shows from the next index change or animation step on.
  if (list == 0) RestoreBaseImage();
}

void TCustomTrayIcon::SetIcon(IconHandle picture) {
  // `picture` may be our own Icon, freed by the first copy: the second copies the new one.
  icon_.AssignCopy(picture);
  // Each of the two pictures owns a separate copy, so each can be freed on its own.
  shown_image_.AssignCopy(icon_.Handle());
  SyncShownImage();
}

void TCustomTrayIcon::SetHint(const std::string& text) {
  if (text == hint_) return;
  hint_ = text;
  record_.szTip = FirstCharacters(text, kTipLimit);
  if (!text.empty()) {
    record_.uFlags |= kNifTip;
  } else {
    // Without kNifTip, the shell shows no tip for an empty hint.
    record_.uFlags &= ~kNifTip;
  }
  SyncShownImage();
}

void TCustomTrayIcon::SetBalloonHint(const std::string& text) {
  if (text == balloon_hint_) return;
  balloon_hint_ = text;
  // The text goes out at once, but without kNifInfo the shell does not show it; ShowBalloon sets
  // that flag, and a hide or timeout notice clears it.
  record_.szInfo = FirstCharacters(text, kInfoLimit);
  SendShellCommand(NotifyCommand::kModify);
}

void TCustomTrayIcon::SetBalloonTitle(const std::string& text) {
  if (text == balloon_title_) return;
  balloon_title_ = text;
  record_.szInfoTitle = FirstCharacters(text, kInfoTitleLimit);
  SendShellCommand(NotifyCommand::kModify);
}

void TCustomTrayIcon::SetAnimate(bool value) {
  if (value == animate_) return;
  animate_ = value;
  if (Designing()) return;
  // The timer starts only with a non-empty list and a visible icon.
  if (icons_ != 0 && shell_.ImageCount(icons_) > 0 && visible_) animation_timer_->SetEnabled(value);
  // The last frame shown becomes the base picture.
  if (!value && !shown_image_.Empty()) icon_.AssignCopy(shown_image_.Handle());
}

void TCustomTrayIcon::AnimationStep() {
  // A handler that destroyed the component ends the step before any member is touched.
  if (!Fire(OnAnimate)) return;
  // The index wraps around: with four images it runs 0, 1, 2, 3, 0; with no list it stays at 0.
  if (icons_ != 0 && icon_index_ < shell_.ImageCount(icons_) - 1) {
    SetIconIndex(icon_index_ + 1);
  } else {
    SetIconIndex(0);
  }
  // SetIconIndex returns early for an unchanged index, so this call still pushes the picture when
  // the index stays at 0.
  SyncShownImage();
}

void TCustomTrayIcon::ShowBalloon() {
  record_.uFlags |= kNifInfo;
  record_.dwInfoFlags = static_cast<std::uint32_t>(balloon_flags_);
  SendShellCommand(NotifyCommand::kModify);
}

TShiftState TCustomTrayIcon::ReadModifierKeys() {
  TShiftState shift;
  if (shell_.KeyDown(ModifierKey::kShift)) shift.Include(TShift::ssShift);
  if (shell_.KeyDown(ModifierKey::kControl)) shift.Include(TShift::ssCtrl);
  if (shell_.KeyDown(ModifierKey::kAlt)) shift.Include(TShift::ssAlt);
  return shift;
}

std::intptr_t TCustomTrayIcon::HandleWindowMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  // Answering 1 means the hidden window never holds up a session end.
  if (message == kWmQueryEndSession) return 1;
  if (message == kWmEndSession) {
    // Only a log-off or shut-down that goes ahead takes the icon away; Visible stays.
    if (wParam != 0) SendShellCommand(NotifyCommand::kDelete);
  } else if (message == kTrayCallbackMessage) {
    HandleCallbackNotice(lParam);
  } else if (message == shell_.TaskbarRestartMessage()) {
    // A restarted taskbar has lost the icon, so a visible icon is added again.
    if (visible_) SendShellCommand(NotifyCommand::kAdd);
  }
  return 0;
}

template <typename Event, typename... Args>
bool TCustomTrayIcon::Fire(const Event& event, Args... args) {
  if (!event) return true;
  // The local copy keeps the flag alive even if the handler destroys the component, so reading it
  // afterwards stays valid.
  const std::shared_ptr<bool> alive = alive_;
  const Event handler = event;  // the handler's own state outlives the component
  handler(*this, args...);
  return *alive;
}

void TCustomTrayIcon::HandleCallbackNotice(std::intptr_t notice) {
  const TShiftState keys = ReadModifierKeys();
  const Point at = shell_.CursorPos();
  switch (notice) {
    case kWmMouseMove:
      Fire(OnMouseMove, keys, at.x, at.y);
      break;
    case kWmLButtonDown:
      if (!Fire(OnMouseDown, TMouseButton::mbLeft, keys + TShift::ssLeft, at.x, at.y)) return;
      press_seen_ = true;
      break;
    case kWmLButtonUp:
      // A release reports a click only for a press seen before it.
      if (press_seen_ && OnClick) {
        if (!Fire(OnClick)) return;
        press_seen_ = false;
      }
      Fire(OnMouseUp, TMouseButton::mbLeft, keys + TShift::ssLeft, at.x, at.y);
      break;
    case kWmLButtonDblClk:
    case kWmRButtonDblClk:
    case kWmMButtonDblClk:
      Fire(OnDblClick);
      break;
    case kWmRButtonDown:
      Fire(OnMouseDown, TMouseButton::mbRight, keys + TShift::ssRight, at.x, at.y);
      break;
    case kWmRButtonUp:
      if (!Fire(OnMouseUp, TMouseButton::mbRight, keys + TShift::ssRight, at.x, at.y)) return;
      // The menu opens only after the mouse-up handler has returned with the component still
      // alive.
      if (popup_menu_ != nullptr) ShowPopupMenuAt(at);
      break;
    case kWmMButtonDown:
      Fire(OnMouseDown, TMouseButton::mbMiddle, keys + TShift::ssMiddle, at.x, at.y);
      break;
    case kWmMButtonUp:
      Fire(OnMouseUp, TMouseButton::mbMiddle, keys + TShift::ssMiddle, at.x, at.y);
      break;
    case kNinBalloonHide:
    case kNinBalloonTimeout:
      // Later picture and tip updates must not bring the balloon back.
      record_.uFlags &= ~kNifInfo;
      break;
    default:
      break;
  }
}

void TCustomTrayIcon::ShowPopupMenuAt(Point at) {
  // The menu closes properly only when our own window is in the foreground.
  shell_.SetApplicationWindowForeground();
  const std::shared_ptr<bool> alive = alive_;
  // Processing messages may run any handler, including one that destroys the component or clears
  // the menu.
  shell_.ProcessMessages();
  if (!*alive || popup_menu_ == nullptr) return;  // destroyed or cleared meanwhile
  TPopupMenu& menu = *popup_menu_;
  menu.AutoPopup = false;
  menu.PopupComponent = Owner();
  shell_.ShowPopupMenu(menu.Handle, at, menu.Alignment);
}

}  // namespace vel::tray
