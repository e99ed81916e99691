#pragma once
// What a downloaded program or package must carry before it is run, replaced or registered:
// a download never lowers the trust of what it replaces. While neither the running panel nor
// the file being replaced is signed, everything passes as before; once one of them is, the
// download must be signed by that same publisher (the signer's subject, on a trusted chain,
// so a renewed certificate passes). A third party's installer package needs, under a signed
// panel, a trusted signature of any publisher.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/signature.h"

namespace vel::service {

inline constexpr std::string_view kRefusedDeleted = "Файл %s отклонен и удален.";
inline constexpr std::string_view kRefusedNotDeleted = "Файл %s отклонен; удалить его не удалось.";
inline constexpr std::string_view kExpectedPublisher = "Ожидалась подпись издателя «%s».";
inline constexpr std::string_view kExpectedTrusted = "Ожидалась действительная подпись, заверенная доверенным центром.";
inline constexpr std::string_view kUnknownPublisher = "издатель не читается";
inline constexpr std::string_view kFoundUnsigned = "Файл не подписан";
inline constexpr std::string_view kFoundPublisher = "Файл подписан издателем «%s»";
inline constexpr std::string_view kFoundBroken = "Подпись файла не прошла проверку: %s";

// The running panel's program and the system's check, which the four commands judge by.
struct DownloadTrust {
  SignatureCheck& check;
  std::string panel_path;
};

// The signature of `file_name`; none when there is no such file.
Signature SignatureOfExisting(SignatureCheck& check, std::string_view file_name);

// Why `found` may not stand in for files signed as `references` are (none: it may). Unsigned
// references ask nothing.
std::optional<std::string> ProgramRefusal(const Signature& found, const std::vector<Signature>& references);
// Why `found`, a third party's package, may not be run under a panel signed as `panel`.
std::optional<std::string> PackageRefusal(const Signature& found, const Signature& panel);

// The signer to show: the certificate's common name, else its subject, else kUnknownPublisher.
std::string PublisherName(const Signature& signature);

// The line the update's confirmation gains: who signed the new file, or that nobody did.
std::string SignatureLine(const Signature& found);

// Judges `file_name` by ProgramRefusal or PackageRefusal. A refused file is deleted and the
// refusal thrown as a Failure naming it; an accepted one's signature is returned.
Signature AcceptProgram(SignatureCheck& check, std::string_view file_name, const std::vector<Signature>& references);
Signature AcceptPackage(SignatureCheck& check, std::string_view file_name, const Signature& panel);

// Deletes a file that is not wanted after all (the operator said no); a failure is ignored.
void Discard(std::string_view file_name);

}  // namespace vel::service
