#pragma once
// The simple controls of the main window, each a thin adapter from a widget interface to one
// standard Windows control.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_layout.h"
#include "platform/widgets.h"

namespace vel::win32 {

// Subclasses a push button so that it never keeps the focus: a click leaves it where it was.
void MakeSpeedButton(HWND button);

class EditControl : public TextField {
 public:
  explicit EditControl(HWND hwnd) : hwnd_(hwnd) {}
  std::string Text() const override;
  void SetText(std::string_view text) override;

 private:
  HWND hwnd_;
};

class StatusControl : public StatusBar {
 public:
  StatusControl(HWND hwnd, const FormLayout& layout);
  std::string PanelText(int panel) const override { return texts_.at(static_cast<std::size_t>(panel)); }
  void SetPanelText(int panel, std::string_view text) override;

 private:
  HWND hwnd_;
  const FormLayout& layout_;
  std::vector<std::string> texts_;
};

class ProgressControl : public ProgressBar {
 public:
  explicit ProgressControl(HWND hwnd) : hwnd_(hwnd) {}
  void SetVisible(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
  // The control counts in int: larger totals are scaled down.
  void SetRange(long long maximum) override;
  void SetPosition(long long position) override;
  // The client area less the frame the control draws inside it (or its theme's content rect).
  // Asked at every block of a download: the theme's part is looked up again only when the
  // client area changed size or the theme changed (asking the theme is a trip to the Wine server).
  int Width() const override;
  void ThemeChanged() { measured_for_.reset(); }

 private:
  HWND hwnd_;
  long long divisor_ = 1;
  mutable std::optional<RECT> measured_for_;  // the client area `width_` was measured in
  mutable int width_ = 0;
};

class MemoControl : public TextBox {
 public:
  explicit MemoControl(HWND hwnd);
  std::string Text() const override;
  void Clear() override { SetWindowTextW(hwnd_, L""); }
  void Append(std::string_view text) override;

 private:
  HWND hwnd_;
};

class PagesControl : public PageControl {
 public:
  explicit PagesControl(const std::vector<HWND>& pages) : pages_(pages) {}
  void ShowPage(int index) override;
  int CurrentPage() const override { return current_; }

 private:
  const std::vector<HWND>& pages_;
  int current_ = -1;
};

}  // namespace vel::win32
