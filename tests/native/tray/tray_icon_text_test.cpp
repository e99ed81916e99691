// Tip and balloon texts: the record's limits in characters, the whole text in the property.
#include "tray_fixture.h"

namespace vel::tray::testing {
namespace {

using Cmd = NotifyCommand;

// `count` characters, Cyrillic and Latin mixed, so that bytes and characters differ.
std::string Text(std::size_t count) {
  static const char* const pieces[] = {"Ж", "a", "я", "1"};
  std::string out;
  // The pieces alternate two-byte Cyrillic and one-byte Latin, so Text(n) holds n characters in
  // more than n bytes, and Text(m) is a prefix of Text(n) whenever m is at most n.
  for (std::size_t i = 0; i < count; ++i) out += pieces[i % 4];
  return out;
}

// The property keeps all 200 characters, while the single modify carries only the first 127 in
// szTip with the tip flag on, cut on a character boundary rather than a byte boundary.
TEST_F(TrayFixture, LongHintIsCutInTheTipButKeptWhole) {
  ShowWithPictures();
  tray_->SetHint(Text(200));
  EXPECT_EQ(tray_->Hint(), Text(200));
  ASSERT_EQ(shell_.sent.size(), 1u);
  EXPECT_EQ(Last().command, Cmd::kModify);
  EXPECT_EQ(Last().record.szTip, Text(127));
  EXPECT_NE(Last().record.uFlags & kNifTip, 0u);
}

// Each of the three fields is tried at 5 characters, exactly at its limit, one past it, and at
// 300. The record gets min(given, limit) characters while the getter returns the whole text.
TEST_F(TrayFixture, TextLimits) {
  struct Row {
    const char* name;
    bool from_limit;  // length counted from the field's limit
    int length;
  };
  const Row rows[] = {
      {"short", false, 5}, {"at the limit", true, 0}, {"one over", true, 1}, {"300 characters", false, 300}};
  struct Field {
    const char* name;
    std::size_t limit;
    void (TTrayIcon::*set)(const std::string&);
    const std::string& (TTrayIcon::*get)() const;
    std::string NotifyIconRecord::*field;
  };
  const Field fields[] = {
      {"tip", 127, &TTrayIcon::SetHint, &TTrayIcon::Hint, &NotifyIconRecord::szTip},
      {"balloon text", 255, &TTrayIcon::SetBalloonHint, &TTrayIcon::BalloonHint, &NotifyIconRecord::szInfo},
      {"balloon title", 63, &TTrayIcon::SetBalloonTitle, &TTrayIcon::BalloonTitle, &NotifyIconRecord::szInfoTitle},
  };
  ShowWithPictures();
  for (const Field& f : fields) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(f.name) + ", " + row.name);
      // For example, a balloon title one over its limit gives 63 + 1 = 64 characters, of which the
      // record carries 63.
      const std::size_t given = (row.from_limit ? f.limit : 0) + static_cast<std::size_t>(row.length);
      shell_.ClearLog();
      ((*tray_).*f.set)(Text(given));
      EXPECT_EQ(((*tray_).*f.get)(), Text(given));
      ASSERT_EQ(shell_.sent.size(), 1u);
      EXPECT_EQ(Last().record.*f.field, Text(std::min(given, f.limit)));
    }
  }
}

// On a new hidden component, an empty hint equals the empty Hint, so the title stays as the tip
// with its flag on. Once a hint has been shown, an empty one sends a modify that clears the tip
// flag.
TEST_F(TrayFixture, EmptyHintOnANewComponentChangesNothing) {
  tray_->SetHint("");
  EXPECT_TRUE(shell_.sent.empty());
  EXPECT_EQ(tray_->ShellRecord().szTip, "Запись на прием");
  EXPECT_NE(tray_->ShellRecord().uFlags & kNifTip, 0u);

  tray_->SetVisible(true);
  tray_->SetHint("Запись через интернет");
  EXPECT_EQ(Last().record.szTip, "Запись через интернет");
  tray_->SetHint("");
  EXPECT_EQ(Last().command, Cmd::kModify);
  EXPECT_EQ(Last().record.uFlags & kNifTip, 0u);
}

// Hints are compared as exact strings, so a change of case alone sends. While hidden, a new hint
// is stored without any command.
TEST_F(TrayFixture, HintComparisonIsExactAndWhileHiddenNothingIsSent) {
  tray_->SetHint("Запись через интернет");
  EXPECT_TRUE(shell_.sent.empty());
  tray_->SetVisible(true);
  shell_.ClearLog();
  tray_->SetHint("Запись через интернет");
  EXPECT_TRUE(shell_.sent.empty());
  tray_->SetHint("запись через интернет");
  EXPECT_EQ(shell_.sent.size(), 1u);
}

// Balloon title and text each send a modify at once even while hidden, but repeating the same text
// sends nothing, hence two commands.
TEST_F(TrayFixture, BalloonTextsGoOutAtOnceEvenWhileHidden) {
  tray_->SetBalloonTitle("Служба");
  tray_->SetBalloonHint("Остановлена");
  tray_->SetBalloonHint("Остановлена");
  ASSERT_EQ(shell_.sent.size(), 2u);
  for (const SentCommand& c : shell_.sent) EXPECT_EQ(c.command, Cmd::kModify);
  EXPECT_EQ(Last().record.szInfoTitle, "Служба");
  EXPECT_EQ(Last().record.szInfo, "Остановлена");
  EXPECT_EQ(Last().record.uFlags & kNifInfo, 0u) << "no balloon without ShowBalloon";
}

// Flags and timeout are stored without sending. The timeout rides along on the next modify, here
// from SetIconIndex, while dwInfoFlags stays 0 until ShowBalloon puts bfWarning in as 2 along with
// the info flag.
TEST_F(TrayFixture, BalloonFlagsWaitForShowBalloonTimeoutGoesWithAnyCommand) {
  ShowWithPictures();
  tray_->SetBalloonFlags(TBalloonFlags::bfWarning);
  tray_->SetBalloonTimeout(5000);
  EXPECT_TRUE(shell_.sent.empty());
  tray_->SetIconIndex(1);
  EXPECT_EQ(Last().record.uTimeout, 5000u);
  EXPECT_EQ(Last().record.dwInfoFlags, 0u);

  tray_->ShowBalloon();
  EXPECT_EQ(Last().command, Cmd::kModify);
  EXPECT_EQ(Last().record.dwInfoFlags, 2u);
  EXPECT_NE(Last().record.uFlags & kNifInfo, 0u);
  EXPECT_EQ(tray_->BalloonTimeout(), 5000);
}

// ShowBalloon sends its modify regardless of Visible, and bfError goes into the record as 3.
TEST_F(TrayFixture, ShowBalloonWhileHiddenStillAsksTheShell) {
  tray_->SetBalloonFlags(TBalloonFlags::bfError);
  tray_->ShowBalloon();
  ASSERT_EQ(shell_.sent.size(), 1u);
  EXPECT_EQ(Last().record.dwInfoFlags, 3u);
  EXPECT_FALSE(tray_->Visible());
}

}  // namespace
}  // namespace vel::tray::testing
