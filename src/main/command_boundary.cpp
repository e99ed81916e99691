#include "main/command_boundary.h"

#include <exception>
#include <new>

#include "platform/failure.h"

namespace vel {

std::string FailureDisplayText(std::string_view text) {
  std::string shown(text);
  if (!shown.empty() && static_cast<unsigned char>(shown.back()) > static_cast<unsigned char>('.')) {
    shown += '.';
  }
  return shown;
}

bool CommandBoundary::Run(const std::function<void()>& command) noexcept {
  try {
    command();
    return true;
  } catch (const SilentAbort&) {
  } catch (const Failure& failure) {
    ShowFailure(failure);
  } catch (const std::bad_alloc&) {
    Show(kOutOfMemoryText);
  } catch (const std::exception& fault) {
    // Not one of our failures: a fault of the program. Its own text helps whoever is called in,
    // but the operator is told in Russian what it is.
    const std::string_view detail = fault.what();
    Show(detail.empty() ? std::string(kUnknownFaultText) : std::string(kInternalFaultPrefix) + std::string(detail));
  } catch (...) {
    Show(kUnknownFaultText);
  }
  return false;
}

void CommandBoundary::Show(std::string_view raw_text) noexcept {
  try {
    ShowOnce(FailureDisplayText(raw_text));
  } catch (...) {
  }
}

void CommandBoundary::ShowFailure(const Failure& failure) noexcept {
  if (!failure.ForLackOfRights()) return Show(failure.what());
  try {
    ShowOnce(WithAdministratorRightsLine(FailureDisplayText(failure.what())));
  } catch (...) {
  }
}

void CommandBoundary::ShowOnce(std::string_view text) noexcept {
  try {
    const std::string key(text);
    if (!open_boxes_.insert(key).second) return;
    struct Closed {
      std::set<std::string>& boxes;
      const std::string& key;
      ~Closed() { boxes.erase(key); }
    } closed{open_boxes_, key};
    dialogs_.Error(text);
  } catch (...) {
    // Nothing sensible is left to show a failure of the error box with.
  }
}

}  // namespace vel
