#pragma once
// A top-level window built from a FormLayout with the standard Windows controls: a menu bar,
// one child window per page holding its controls, a status bar, a progress bar and a timer.
// It offers its widgets to the commands and forwards every command by component name.
#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/form_layout.h"
#include "platform/widgets.h"
#include "platform/win32/handles.h"

namespace vel::win32 {

class EditControl;
class StatusGrid;
class StatusControl;
class ProgressControl;
class MemoControl;
class PagesControl;

struct FormEvents {
  std::function<void(std::string_view component)> command;    // menu item, button, the timer
  std::function<bool()> close_query;                          // true lets the window close
  std::function<void()> show_request{};                       // a second start of the program
  std::function<bool(std::string_view component)> checked{};  // a checking menu item, as its menu opens
};

class FormWindow : public FormWidgets, private MainWindow {
 public:
  explicit FormWindow(const FormLayout& layout);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  void SetEvents(FormEvents events) { events_ = std::move(events); }
  HWND Handle() const { return hwnd_; }
  HWND ControlHandle(std::string_view name) const;  // nullptr for an unknown name
  HWND PageHandle(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  HWND StatusBarHandle() const { return status_bar_; }
  HWND ProgressBarHandle() const { return progress_bar_; }
  // The command id a menu item sends, 0 for an unknown name.
  UINT MenuCommandId(std::string_view name) const;
  void ShowFirstTime();

  // FormWidgets
  TextField& Field(std::string_view name) override;
  ValueGrid& Grid() override;
  StatusBar& Status() override;
  ProgressBar& Progress() override;
  TextBox& Memo() override;
  PageControl& Pages() override;
  MainWindow& Window() override { return *this; }

 private:
  // MainWindow
  std::string Caption() const override;
  void SetCaption(std::string_view caption) override;
  void Show() override { ShowWindow(hwnd_, SW_SHOW); }
  void Hide() override { ShowWindow(hwnd_, SW_HIDE); }
  void StayOnTop() override;
  Rect Bounds() const override;
  void MoveTo(int left, int top) override;
  Rect WorkArea() const override;
  void Close() override { PostMessageW(hwnd_, WM_CLOSE, 0, 0); }
  void Repaint() override;

  static LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMain(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT HandlePage(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
  void OnCommand(WPARAM wparam, LPARAM lparam);
  void CheckItemsOf(HMENU popup);
  void Build();
  void BuildMenu();
  void BuildPages();
  void BuildControl(std::size_t index);
  void BuildStatusBar();
  void LayOutClientArea();
  void FillPage(HWND page);
  int Scale(int pixels) const;
  HFONT FontFor(FontLook look) const;

  const FormLayout& layout_;
  FormEvents events_;
  HWND hwnd_ = nullptr;
  HWND status_bar_ = nullptr;
  HWND progress_bar_ = nullptr;
  std::vector<HWND> pages_;
  std::vector<HWND> controls_;  // by index in the layout
  int dpi_ = 96;
  UniqueFont normal_font_, bold_font_, small_font_;
  UniqueMenu menu_bar_;  // owned until attached to the window
  std::map<std::string, std::unique_ptr<EditControl>, std::less<>> edits_;
  std::unique_ptr<StatusGrid> grid_;
  std::unique_ptr<StatusControl> status_;
  std::unique_ptr<ProgressControl> progress_;
  std::unique_ptr<MemoControl> memo_;
  std::unique_ptr<PagesControl> page_control_;
};

}  // namespace vel::win32
