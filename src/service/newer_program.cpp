/*
 * Runs the shared update step in a fixed order: version comparison, download, signature judgement,
 * then confirmation. The result is true only when the file is saved and the operator agreed.
 */
#include "service/newer_program.h"

#include <string>

#include "net/download.h"
#include "service/download_trust.h"

namespace vel::service {

bool FetchNewerProgram(http::HttpClient& client, Dialogs& dialogs, SignatureCheck& check,
                       const std::vector<Signature>& references, int offered, int installed,
                       const net::FileRequest& program, std::string_view file_name, const net::RandomDraw& draw) {
  // Equal versions count as no update: offered 12 against installed 12 stops here.
  if (offered <= installed) {
    dialogs.Information(kNoUpdateMessage);
    return false;
  }
  if (!net::DownloadFile(client, program, kUpdateCacheRange, file_name, draw)) {
    dialogs.Information(net::kDownloadFailedMessage);
    return false;
  }
  const Signature found = AcceptProgram(check, file_name, references);
  if (!dialogs.Confirm(std::string(kUpdateQuestion) + "\r\n" + SignatureLine(found), kUpdateCaption)) {
    // The accepted file is deleted on Cancel; a refused one was already deleted inside
    // AcceptProgram.
    Discard(file_name);
    return false;
  }
  return true;
}

}  // namespace vel::service
