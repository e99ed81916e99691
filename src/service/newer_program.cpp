#include "service/newer_program.h"

#include "net/download.h"

namespace vel::service {

bool FetchNewerProgram(http::HttpClient& client, Dialogs& dialogs, int offered, int installed,
                       const net::FileRequest& program, std::string_view file_name, const net::RandomDraw& draw) {
  if (offered <= installed) {
    dialogs.Information(kNoUpdateMessage);
    return false;
  }
  if (!dialogs.Confirm(kUpdateQuestion, kUpdateCaption)) return false;
  if (!net::DownloadFile(client, program, kUpdateCacheRange, file_name, draw)) {
    dialogs.Information(net::kDownloadFailedMessage);
    return false;
  }
  return true;
}

}  // namespace vel::service
