#pragma once
// Plain widgets that remember what was done to them, and a log of window operations.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "main/layout.h"
#include "platform/widgets.h"

namespace vel::fakes {

class FakeTextField : public TextField {
 public:
  std::string text;
  std::string Text() const override { return text; }
  void SetText(std::string_view t) override { text = t; }
};

class FakeGrid : public ValueGrid {
 public:
  explicit FakeGrid(int rows = 18) : cells(rows, std::vector<std::string>(2)) {}
  std::vector<std::vector<std::string>> cells;  // [row][column]
  std::string Cell(int column, int row) const override { return cells.at(row).at(column); }
  void SetCell(int column, int row, std::string_view text) override { cells.at(row).at(column) = text; }
  int RowCount() const override { return static_cast<int>(cells.size()); }
};

class FakeStatusBar : public StatusBar {
 public:
  std::map<int, std::string> panels;
  std::string PanelText(int panel) const override {
    auto it = panels.find(panel);
    return it == panels.end() ? std::string() : it->second;
  }
  void SetPanelText(int panel, std::string_view text) override { panels[panel] = text; }
};

class FakeProgressBar : public ProgressBar {
 public:
  bool visible = false;
  long long maximum = 0, position = 0;
  int width = 95;  // the designed 97 pixels less the frame
  std::vector<std::string> log;
  void SetVisible(bool v) override {
    visible = v;
    log.push_back(v ? "show" : "hide");
  }
  void SetRange(long long m) override {
    maximum = m;
    log.push_back("range " + std::to_string(m));
  }
  void SetPosition(long long p) override {
    position = p;
    log.push_back("position " + std::to_string(p));
  }
  int Width() const override { return width; }
};

class FakeTextBox : public TextBox {
 public:
  std::string text;
  int appends = 0;
  std::string Text() const override { return text; }
  void Clear() override { text.clear(); }
  void Append(std::string_view t) override {
    text += t;
    ++appends;
  }
};

class FakePages : public PageControl {
 public:
  int current = -1;
  void ShowPage(int index) override { current = index; }
  int CurrentPage() const override { return current; }
};

class FakeMainWindow : public MainWindow {
 public:
  std::string caption = "Запись на прием к врачу";
  Rect bounds{100, 100, 570, 511};
  Rect work_area{0, 0, 1280, 984};
  bool visible = true;
  bool on_top = false;
  int close_requests = 0;
  int repaints = 0;
  std::vector<std::string> log;

  std::string Caption() const override { return caption; }
  void SetCaption(std::string_view c) override { caption = c; }
  void Show() override {
    visible = true;
    log.push_back("show");
  }
  void Hide() override {
    visible = false;
    log.push_back("hide");
  }
  void StayOnTop() override {
    on_top = true;
    log.push_back("on top");
  }
  Rect Bounds() const override { return bounds; }
  void MoveTo(int left, int top) override {
    bounds = {left, top, left + bounds.Width(), top + bounds.Height()};
    log.push_back("move " + std::to_string(left) + "," + std::to_string(top));
  }
  Rect WorkArea() const override { return work_area; }
  void Close() override { ++close_requests; }
  void Repaint() override { ++repaints; }
};

class FakeFormWidgets : public FormWidgets {
 public:
  // Only the layout's text fields exist, as in the real window.
  explicit FakeFormWidgets(const FormLayout& layout = MainFormLayout()) {
    for (const ControlSpec& control : layout.controls) {
      if (control.kind == ControlKind::kEdit) fields[control.name];
    }
  }

  std::map<std::string, FakeTextField, std::less<>> fields;
  FakeGrid grid;
  FakeStatusBar status;
  FakeProgressBar progress;
  FakeTextBox memo;
  FakePages pages;
  FakeMainWindow window;

  // The real window throws on a name it does not have; the failure would only reach an error
  // box, so the test is failed here as well.
  TextField& Field(std::string_view name) override {
    auto it = fields.find(name);
    if (it == fields.end()) {
      ADD_FAILURE() << "no text field named " << name;
      throw std::out_of_range("no text field named " + std::string(name));
    }
    return it->second;
  }
  ValueGrid& Grid() override { return grid; }
  StatusBar& Status() override { return status; }
  ProgressBar& Progress() override { return progress; }
  TextBox& Memo() override { return memo; }
  PageControl& Pages() override { return pages; }
  MainWindow& Window() override { return window; }
};

}  // namespace vel::fakes
