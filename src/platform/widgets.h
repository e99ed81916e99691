#pragma once
// What the window's commands touch, as small interfaces: Win32 controls in the program,
// plain fakes in the tests.
#include <string>
#include <string_view>

namespace vel {

class TextField {
 public:
  virtual ~TextField() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(std::string_view text) = 0;
};

// Name/value grid; row 0 is the title row.
class ValueGrid {
 public:
  virtual ~ValueGrid() = default;
  virtual std::string Cell(int column, int row) const = 0;
  virtual void SetCell(int column, int row, std::string_view text) = 0;
  virtual int RowCount() const = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  virtual std::string PanelText(int panel) const = 0;
  virtual void SetPanelText(int panel, std::string_view text) = 0;
};

class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual void SetRange(long long maximum) = 0;
  virtual void SetPosition(long long position) = 0;
  // Pixels the bar fills from empty to full at its current size.
  virtual int Width() const = 0;
};

// The pixels of `width` a bar with `maximum` fills at `position`, rounded to the nearest as the
// common control rounds (MulDiv); a bar with no range stays empty.
inline int FilledWidth(long long position, long long maximum, int width) {
  if (maximum <= 0 || width <= 0 || position <= 0) return 0;
  if (position >= maximum) return width;
  // Keeps position * width within 63 bits for any total a download can have.
  while (maximum > (1LL << 40)) {
    maximum >>= 1;
    position >>= 1;
  }
  return static_cast<int>((2 * position * width + maximum) / (2 * maximum));
}

// Multi-line text box.
class TextBox {
 public:
  virtual ~TextBox() = default;
  virtual std::string Text() const = 0;
  virtual void Clear() = 0;
  virtual void Append(std::string_view text) = 0;
};

class PageControl {
 public:
  virtual ~PageControl() = default;
  virtual void ShowPage(int index) = 0;
  virtual int CurrentPage() const = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// The main window itself as the show/hide behaviour needs it.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(std::string_view caption) = 0;
  virtual void Show() = 0;  // window and its taskbar button
  virtual void Hide() = 0;  // window and its taskbar button
  virtual void StayOnTop() = 0;
  virtual Rect Bounds() const = 0;  // outer rectangle on the desktop
  virtual void MoveTo(int left, int top) = 0;
  virtual Rect WorkArea() const = 0;
  virtual void Close() = 0;    // asks to close, as the close box does
  virtual void Repaint() = 0;  // paint now, also in the middle of a command
};

// The window's widgets by their designer names.
class FormWidgets {
 public:
  virtual ~FormWidgets() = default;
  virtual TextField& Field(std::string_view name) = 0;  // Edit1, Edit2, ...
  virtual ValueGrid& Grid() = 0;                        // val
  virtual StatusBar& Status() = 0;                      // StatusBar1
  virtual ProgressBar& Progress() = 0;                  // ProgressBar1
  virtual TextBox& Memo() = 0;                          // Memo1
  virtual PageControl& Pages() = 0;                     // PageControl1
  virtual MainWindow& Window() = 0;                     // Form1
};

}  // namespace vel
