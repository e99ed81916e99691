/*
 * Judges downloaded files by their signatures. Accept runs the system's check, asks a refusal rule
 * (ProgramRefusal or PackageRefusal) for a reason, and on a reason deletes the file and throws a
 * Failure whose first line says whether the deletion worked. SignatureLine and PublisherName build
 * the text those reasons and the update's confirmation show.
 */
#include "service/download_trust.h"

#include <filesystem>
#include <system_error>

#include "platform/failure.h"

namespace vel::service {
namespace {

using State = Signature::State;

bool Signed(const Signature& signature) { return signature.state != State::kNone; }

std::filesystem::path PathOf(std::string_view utf8) {
  // The bytes are copied into a u8string so the path is read as UTF-8 rather than in the system's
  // narrow code page.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

bool Remove(std::string_view file_name) {
  std::error_code error;
  std::filesystem::remove(PathOf(file_name), error);
  // The error_code overload does not throw; a file that is already gone counts as removed.
  return !error;
}

template <typename Refusal>
Signature Accept(SignatureCheck& check, std::string_view file_name, const Refusal& refusal) {
  Signature found = check.Of(file_name);
  if (const std::optional<std::string> reason = refusal(found)) {
    const std::string_view head = Remove(file_name) ? kRefusedDeleted : kRefusedNotDeleted;
    throw Failure(FormatWithArg(head, file_name) + "\r\n" + *reason);
  }
  return found;
}

}  // namespace

std::string PublisherName(const Signature& signature) {
  if (!signature.name.empty()) return signature.name;
  if (!signature.subject.empty()) return signature.subject;
  return std::string(kUnknownPublisher);
}

Signature SignatureOfExisting(SignatureCheck& check, std::string_view file_name) {
  std::error_code error;
  // A missing path, or one that is not a regular file, returns a default Signature without calling
  // the check.
  if (!std::filesystem::is_regular_file(PathOf(file_name), error)) return {};
  return check.Of(file_name);
}

std::string SignatureLine(const Signature& found) {
  switch (found.state) {
    case State::kNone:
      return std::string(kFoundUnsigned);
    case State::kTrusted:
      return FormatWithArg(kFoundPublisher, PublisherName(found));
    case State::kBroken:
      break;
  }
  // kBroken breaks out to here, as would any state the switch does not list.
  return FormatWithArg(kFoundBroken, found.problem);
}

std::optional<std::string> ProgramRefusal(const Signature& found, const std::vector<Signature>& references) {
  for (const Signature& reference : references) {
    // Every signed reference must be matched, so with no signed reference any file passes.
    // Example: panel signed with subject S, old program unsigned: the download must be trusted
    // with subject S.
    if (!Signed(reference)) continue;
    // An unreadable subject matches nothing: a signed panel is never taken for an unsigned one.
    const bool same =
        found.state == State::kTrusted && !reference.subject.empty() && found.subject == reference.subject;
    if (!same) return FormatWithArg(kExpectedPublisher, PublisherName(reference)) + "\r\n" + SignatureLine(found);
  }
  return std::nullopt;
}

std::optional<std::string> PackageRefusal(const Signature& found, const Signature& panel) {
  // A package passes when the panel is unsigned, or when the package is trusted by any publisher.
  if (!Signed(panel) || found.state == State::kTrusted) return std::nullopt;
  return std::string(kExpectedTrusted) + "\r\n" + SignatureLine(found);
}

Signature AcceptProgram(SignatureCheck& check, std::string_view file_name, const std::vector<Signature>& references) {
  return Accept(check, file_name, [&](const Signature& found) { return ProgramRefusal(found, references); });
}

Signature AcceptPackage(SignatureCheck& check, std::string_view file_name, const Signature& panel) {
  return Accept(check, file_name, [&](const Signature& found) { return PackageRefusal(found, panel); });
}

void Discard(std::string_view file_name) { Remove(file_name); }

}  // namespace vel::service
