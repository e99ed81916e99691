#pragma once
// Records every box in the order shown; Confirm answers from a queue (OK when empty).
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/dialogs.h"

namespace vel::fakes {

struct ShownBox {
  std::string kind;  // "information", "confirm", "error", "message"
  std::string text;
  std::string caption;
  bool operator==(const ShownBox&) const = default;
};

// Readable in a failed expectation.
inline void PrintTo(const ShownBox& box, std::ostream* out) {
  *out << box.kind << " \"" << box.text << "\"";
  if (!box.caption.empty()) *out << " captioned \"" << box.caption << "\"";
}

class FakeDialogs : public Dialogs {
 public:
  std::vector<ShownBox> shown;
  std::deque<bool> confirm_answers;
  // Runs while a box is "open": lets a test fire further events behind a modal box.
  std::function<void(const ShownBox&)> while_open;

  void Information(std::string_view text) override { Open({"information", std::string(text), {}}); }
  bool Confirm(std::string_view text, std::string_view caption) override {
    Open({"confirm", std::string(text), std::string(caption)});
    if (confirm_answers.empty()) return true;
    bool answer = confirm_answers.front();
    confirm_answers.pop_front();
    return answer;
  }
  void Error(std::string_view text) override { Open({"error", std::string(text), {}}); }
  void Message(std::string_view text, std::string_view caption) override {
    Open({"message", std::string(text), std::string(caption)});
  }

  std::vector<std::string> Texts(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& box : shown) {
      if (box.kind == kind) out.push_back(box.text);
    }
    return out;
  }

 private:
  void Open(ShownBox box) {
    shown.push_back(box);
    if (while_open) while_open(box);
  }
};

}  // namespace vel::fakes
