#include "main/win32/panel.h"

#include <utility>

#include "main/layout.h"

namespace vel {

namespace {
FormEnvironment WithPanelParts(FormEnvironment environment, TrayParts& tray, Database& database) {
  environment.show_tray_image = [&tray](int index) { tray.ShowImage(index); };
  environment.show_balloon = [&tray](const std::string& title, const std::string& text) {
    tray.ShowBalloon(title, text);
  };
  if (environment.database == nullptr) environment.database = &database;
  return environment;
}
}  // namespace

Panel::Panel(win32::FormWindow& main_window, FormEnvironment environment)
    : window(main_window), form(WithPanelParts(std::move(environment), tray, database)) {
  window.SetEvents({[this](std::string_view component) { form.Dispatch(component); },
                    [this] { return form.FormCloseQuery(); }, [this] { ShowOnRequest(); },
                    [this](std::string_view component) { return form.Checked(component); }});
  form.Run([this] { tray.Create(form, window.Handle()); });
  form.FormCreate();
  // Started with /tray the window stays hidden until the icon's click shows it.
  if (!form.Hidden()) window.ShowFirstTime();
}

Panel::~Panel() { window.SetEvents({}); }

// A second start shows the window as the icon's click does, or brings a shown one forward.
void Panel::ShowOnRequest() {
  if (form.Hidden()) {
    form.Dispatch(component::kTrayico);
  } else {
    SetForegroundWindow(window.Handle());
  }
}

void DeliverMessage(HWND main_window, MSG& message) {
  if (IsWindow(main_window) && IsDialogMessageW(main_window, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

int RunMessageLoop(HWND main_window) {
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DeliverMessage(main_window, message);
  return static_cast<int>(message.wParam);
}

}  // namespace vel
