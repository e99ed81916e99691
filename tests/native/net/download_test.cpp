// Downloads: the acceptance rule, the cache-buster, and saving beside the program.
#include "net/download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/test_server.h"
#include "support/working_directory.h"

namespace vel::net {
namespace {

namespace fs = std::filesystem;
using testing::Answer;
using testing::ServerConnection;
using ::testing::StartsWith;
using testing::TestServer;
using namespace std::chrono_literals;

// Builds a buffer of the given size whose first bytes are head and whose remaining bytes are fill.
// Each row thus sets both the size and the leading bytes DownloadAccepted examines. head must not
// be longer than size, or the copy runs past the buffer.
http::ByteBuffer Starting(std::string_view head, std::size_t size, char fill = 'x') {
  http::ByteBuffer buffer(size, fill);
  std::copy(head.begin(), head.end(), buffer.begin());
  return buffer;
}

// The eight bytes an installer package must begin with, as the rows below require.
const std::string kMsi("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

// 100000 bytes is refused and 100001 accepted, so the size must be strictly larger than 100000. A
// large buffer with the wrong start fails for either kind. Seven of the eight installer bytes are
// not enough.
TEST(DownloadAcceptance, LargerThan100000BytesAndTheRightSignature) {
  struct Row {
    const char* name;
    http::ByteBuffer buffer;
    FileKind kind;
    bool accepted;
  } rows[] = {
      {"program of exactly 100000 bytes", Starting("MZ", 100000), FileKind::kProgram, false},
      {"program of 100001 bytes", Starting("MZ", 100001), FileKind::kProgram, true},
      {"HTML page of 200000 bytes", Starting("<html>", 200000), FileKind::kProgram, false},
      {"empty", {}, FileKind::kProgram, false},
      {"installer package", Starting(kMsi, 100001), FileKind::kInstallerPackage, true},
      {"program offered as installer", Starting("MZ", 300000), FileKind::kInstallerPackage, false},
      {"installer cut in its signature", Starting(kMsi.substr(0, 7), 300000), FileKind::kInstallerPackage, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DownloadAccepted(row.buffer, row.kind), row.accepted);
  }
}

// CacheBuster hands its range to the draw function and returns the drawn number as decimal text.
// The loop uses the default draw and checks only that it stays within [0, range).
TEST(CacheBuster, DecimalTextOfTheDrawInTheCallersRange) {
  int asked = 0;
  EXPECT_EQ(CacheBuster(100000,
                        [&](int range) {
                          asked = range;
                          return 4711;
                        }),
            "4711");
  EXPECT_EQ(asked, 100000);
  for (int i = 0; i < 20; ++i) {
    const int drawn = std::stoi(CacheBuster(10));
    EXPECT_GE(drawn, 0);
    EXPECT_LT(drawn, 10);
  }
}

// Each test starts in a fresh working directory, so Entries lists only the files that test made.
class InWorkingDirectory : public vel::testing::InFreshWorkingDirectory {};

TEST_F(InWorkingDirectory, SaveReplacesTheFileWithTheWholeBuffer) {
  // A file already there must be replaced, not appended to. Filling the buffer with '\0' checks
  // that zero bytes are written too, rather than ending the text.
  std::ofstream("vel_service.exe") << "an old and longer program file";
  const http::ByteBuffer buffer = Starting("MZ", 100001, '\0');
  SaveDownload(buffer, "vel_service.exe");
  EXPECT_EQ(Contents("vel_service.exe"), std::string(buffer.begin(), buffer.end()));
  // Only the target remains; no temporary file is left beside it.
  EXPECT_THAT(Entries(), ::testing::ElementsAre("vel_service.exe"));
}

// For a missing folder and for a non-empty directory in the target's place, the failure quotes the
// full path and then adds a reason after ". ".
TEST_F(InWorkingDirectory, SaveFailureNamesTheFullPathAndTheReason) {
  fs::create_directory("locked.exe");
  fs::create_directory("locked.exe/inside");  // a directory in the way cannot be replaced
  struct Row {
    const char* name;
    const char* file_name;
  } rows[] = {
      {"folder missing", "missing/vel_service.exe"},
      {"a folder in the way", "locked.exe"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // make_preferred gives the path the platform's own separators, matching the message text.
    const std::string full = (fs::current_path() / fs::path(row.file_name)).make_preferred().string();
    try {
      SaveDownload(Starting("MZ", 100001), row.file_name);
      ADD_FAILURE() << "saved";
    } catch (const Failure& failure) {
      const std::string text = failure.what();
      EXPECT_THAT(text, StartsWith("Cannot create file \"" + full + "\". "));
      // The reason after the quoted path must not be empty.
      EXPECT_GT(text.size(), ("Cannot create file \"" + full + "\". ").size());
    }
  }
  EXPECT_THAT(Entries(), ::testing::ElementsAre("locked.exe"));  // no temporary left
}

// The file host answers the service program with 150000 bytes starting "MZ", which is saved. For
// the panel program it sends a 200000-byte HTML page, which is refused and leaves the previous
// file untouched.
TEST_F(InWorkingDirectory, DownloadSavesOnlyAnAcceptedFile) {
  const http::ByteBuffer program = Starting("MZ", 150000);
  const std::string html = "<html>" + std::string(200000, ' ') + "</html>";
  TestServer file_host([&](ServerConnection& c, int) {
    while (true) {
      const std::string request = c.ReadRequest();
      if (request.empty()) return;
      if (request.find("vel_service.exe") != std::string::npos) {
        c.Send(Answer("HTTP/1.1 200 OK", std::string(program.begin(), program.end())));
      } else {
        c.Send(Answer("HTTP/1.1 200 OK", html));  // a captive portal's page
      }
    }
  });
  std::ofstream("vel_clientnew.exe") << "previous";
  http::HttpClient client({2000ms, 2000ms, 300ms});
  // Through the test server as a proxy, the file host's real address goes on the wire.
  client.SetProxy({"127.0.0.1", file_host.Port(), false, "", ""});
  // Returning range - 1 makes the cache-buster predictable: 99999 for range 100000 and 999999 for
  // 1000000. Each appears after '?' in the requested URL.
  const auto draw = [](int range) { return range - 1; };
  EXPECT_TRUE(DownloadFile(client, kServiceProgram, 100000, "vel_service.exe", draw));
  EXPECT_FALSE(DownloadFile(client, kPanelProgram, 1000000, "vel_clientnew.exe", draw));
  EXPECT_EQ(Contents("vel_service.exe"), std::string(program.begin(), program.end()));
  EXPECT_EQ(Contents("vel_clientnew.exe"), "previous");
  const auto requests = file_host.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // The tests are built with the file host at 127.0.0.1:18081.
  EXPECT_THAT(requests[0], StartsWith("GET http://127.0.0.1:18081/upload/vel_service.exe?99999 HTTP/1.1\r\n"));
  // kPanelProgram is fetched as vel_client.exe but saved under the caller's name,
  // vel_clientnew.exe.
  EXPECT_THAT(requests[1], StartsWith("GET http://127.0.0.1:18081/upload/vel_client.exe?999999 HTTP/1.1\r\n"));
}

}  // namespace
}  // namespace vel::net
