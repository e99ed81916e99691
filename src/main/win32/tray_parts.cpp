#include "main/win32/tray_parts.h"

#include <shellapi.h>

#include "main/layout.h"
#include "platform/win32/tray_pictures.h"

namespace vel {

namespace {
constexpr const char* kTrayHint = "Запись через интернет";

std::vector<win32::PopupMenuItem> TrayMenuItems(TForm1& form) {
  std::vector<win32::PopupMenuItem> items;
  for (const MenuSpec& entry : TrayMenuLayout()) {
    const std::string name = entry.name;
    win32::PopupMenuItem& item = items.emplace_back(win32::PopupMenuItem{name, entry.caption, nullptr});
    if (item.caption == "-") continue;
    item.OnClick = [&form, name] { form.Dispatch(name); };
    if (entry.checks) item.checked = [&form, name] { return form.Checked(name); };
  }
  return items;
}
}  // namespace

void TrayParts::Create(TForm1& form, HWND main_window) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  auto failures = [&form](std::string_view text) { form.ShowFailure(text); };
  base_icon = win32::LoadBaseIcon(instance);
  ImageList1 = win32::BuildStateImageList(instance);
  pmenu = std::make_unique<win32::PopupMenu>(TrayMenuItems(form), failures);
  shell = std::make_unique<win32::Win32TrayShell>(
      win32::TrayApplication{kApplicationTitle, base_icon.get(), main_window}, failures);
  trayico = std::make_unique<tray::TTrayIcon>(*shell, &form);  // the main window owns it
  trayico->SetHint(kTrayHint);
  trayico->SetIcon(win32::ToIconHandle(base_icon.get()));
  trayico->SetIcons(win32::ToImageListHandle(ImageList1.get()));
  trayico->SetPopupMenu(&pmenu->Menu());
  trayico->OnClick = [&form](tray::TCustomTrayIcon&) { form.Dispatch(component::kTrayico); };
  trayico->SetVisible(true);
}

void TrayParts::ShowImage(int index) {
  if (trayico) trayico->SetIconIndex(index);
}

void TrayParts::ShowBalloon(const std::string& title, const std::string& text) {
  if (!trayico) return;
  trayico->SetBalloonTitle(title);
  trayico->SetBalloonHint(text);
  trayico->ShowBalloon();
  // Wine's tray never reports a balloon gone, and every later picture change would bring this
  // one back. Taking the flag off at once leaves the shown balloon alone on Windows and Wine.
  trayico->HandleWindowMessage(tray::kTrayCallbackMessage, 0, NIN_BALLOONTIMEOUT);
}

}  // namespace vel
