// The rule a download is judged by, over signatures as the system would report them: what
// passes, what is refused with which words, and that a refused file is gone.
#include "service/download_trust.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/fake_signatures.h"
#include "platform/failure.h"
#include "support/working_directory.h"

namespace vel::service {
namespace {

using fakes::SignedBy;
using State = Signature::State;

// A value-initialised Signature stands for an unsigned file; SignatureLine calls it "Файл не
// подписан".
const Signature kUnsigned{};
// Publishers are compared by name, so kVendorRenewed, made by the same SignedBy call, passes
// wherever kVendor is expected.
const Signature kVendor = SignedBy("Vendor");
const Signature kOther = SignedBy("Other");
// The vendor's renewed certificate: another certificate, the same subject.
const Signature kVendorRenewed = SignedBy("Vendor");
// Changed after signing: the system still names the signer, but the digest fails.
const Signature kVendorTampered{State::kBroken, kVendor.subject, "Vendor", "bad digest (0x80096010)"};
// Signed under a root this computer does not trust.
const Signature kVendorUntrusted{State::kBroken, kVendor.subject, "Vendor", "untrusted root (0x800B0109)"};
// A signature whose signer cannot be read at all.
const Signature kUnreadable{State::kBroken, "", "", "no signer (0x800B0100)"};

// Every signed reference must name the download's publisher, and the download must be trusted.
// When no reference is signed, anything passes, even a tampered file. A broken reference still
// counts as signed. For {kVendor, kOther} the refusal names Other, the one kVendor fails. The
// refusal is "Ожидалась подпись издателя «…».\r\n" followed by SignatureLine of the download.
TEST(ProgramRefusal, ANewProgramNeverLowersTheTrustOfWhatItReplaces) {
  struct Row {
    const char* name;
    std::vector<Signature> references;  // the running panel, then the program replaced
    Signature found;
    const char* refusal;  // nullptr: accepted
  };
  const Row rows[] = {
      {"unsigned deployment, unsigned file", {kUnsigned, kUnsigned}, kUnsigned, nullptr},
      {"unsigned deployment, signed file", {kUnsigned, kUnsigned}, kOther, nullptr},
      {"unsigned deployment, tampered file", {kUnsigned, kUnsigned}, kVendorTampered, nullptr},
      {"nothing replaced", {kUnsigned}, kUnsigned, nullptr},
      {"signed panel, same publisher", {kVendor, kUnsigned}, kVendor, nullptr},
      {"signed panel, renewed certificate", {kVendor}, kVendorRenewed, nullptr},
      {"signed replaced program, same publisher", {kUnsigned, kVendor}, kVendor, nullptr},
      {"both signed, same publisher", {kVendor, kVendor}, kVendor, nullptr},
      {"signed panel, unsigned file",
       {kVendor, kUnsigned},
       kUnsigned,
       "Ожидалась подпись издателя «Vendor».\r\nФайл не подписан"},
      {"signed panel, another publisher",
       {kVendor},
       kOther,
       "Ожидалась подпись издателя «Vendor».\r\nФайл подписан издателем «Other»"},
      {"signed panel, changed after signing",
       {kVendor},
       kVendorTampered,
       "Ожидалась подпись издателя «Vendor».\r\nПодпись файла не прошла проверку: bad digest (0x80096010)"},
      {"signed panel, untrusted root",
       {kVendor},
       kVendorUntrusted,
       "Ожидалась подпись издателя «Vendor».\r\nПодпись файла не прошла проверку: untrusted root (0x800B0109)"},
      {"unsigned panel, signed replaced program, unsigned file",
       {kUnsigned, kVendor},
       kUnsigned,
       "Ожидалась подпись издателя «Vendor».\r\nФайл не подписан"},
      {"unsigned panel, signed replaced program, another publisher",
       {kUnsigned, kVendor},
       kOther,
       "Ожидалась подпись издателя «Vendor».\r\nФайл подписан издателем «Other»"},
      {"panel and replaced program of two publishers",
       {kVendor, kOther},
       kVendor,
       "Ожидалась подпись издателя «Other».\r\nФайл подписан издателем «Vendor»"},
      // A panel under an untrusted root is still signed: the download must be trusted and its.
      {"panel under an untrusted root, its publisher trusted", {kVendorUntrusted}, kVendor, nullptr},
      {"panel under an untrusted root, unsigned file",
       {kVendorUntrusted},
       kUnsigned,
       "Ожидалась подпись издателя «Vendor».\r\nФайл не подписан"},
      {"panel's signer unreadable",
       {kUnreadable},
       kVendor,
       "Ожидалась подпись издателя «издатель не читается».\r\nФайл подписан издателем «Vendor»"},
      {"signer unreadable on both",
       {kUnreadable},
       Signature{State::kTrusted, "", "", ""},
       "Ожидалась подпись издателя «издатель не читается».\r\nФайл подписан издателем «издатель не читается»"},
  };
  // A signer with neither subject nor name is shown as "издатель не читается" and matches nothing,
  // not even another such signer, as the last row shows.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string> refusal = ProgramRefusal(row.found, row.references);
    if (row.refusal == nullptr) {
      EXPECT_EQ(refusal, std::nullopt);
    } else {
      EXPECT_EQ(refusal, std::optional<std::string>(row.refusal));
    }
  }
}

// Only the panel matters here. Under a signed panel a trusted signature of any publisher passes,
// and anything else is refused with kExpected followed by SignatureLine of the package. Under an
// unsigned panel even a tampered package passes.
TEST(PackageRefusal, UnderASignedPanelAnyTrustedPublisherPasses) {
  struct Row {
    const char* name;
    Signature panel;
    Signature found;
    const char* refusal;
  };
  const char* kExpected = "Ожидалась действительная подпись, заверенная доверенным центром.\r\n";
  const Row rows[] = {
      {"unsigned panel, unsigned package", kUnsigned, kUnsigned, nullptr},
      {"unsigned panel, tampered package", kUnsigned, kVendorTampered, nullptr},
      {"signed panel, a third party's trusted package", kVendor, kOther, nullptr},
      {"signed panel, unsigned package", kVendor, kUnsigned, "Файл не подписан"},
      {"signed panel, tampered package", kVendor, kVendorTampered,
       "Подпись файла не прошла проверку: bad digest (0x80096010)"},
      {"signed panel, untrusted root", kVendor, kVendorUntrusted,
       "Подпись файла не прошла проверку: untrusted root (0x800B0109)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::optional<std::string> refusal = PackageRefusal(row.found, row.panel);
    if (row.refusal == nullptr) {
      EXPECT_EQ(refusal, std::nullopt);
    } else {
      EXPECT_EQ(refusal, std::optional<std::string>(std::string(kExpected) + row.refusal));
    }
  }
}

// The signer's name is used when set and its subject otherwise; a broken signature shows its
// reason instead of a signer.
TEST(SignatureLine, NamesTheSignerOrSaysThereIsNone) {
  EXPECT_EQ(SignatureLine(kUnsigned), "Файл не подписан");
  EXPECT_EQ(SignatureLine(kVendor), "Файл подписан издателем «Vendor»");
  EXPECT_EQ(SignatureLine(Signature{State::kTrusted, "CN=Vendor", "", ""}), "Файл подписан издателем «CN=Vendor»");
  EXPECT_EQ(SignatureLine(kVendorTampered), "Подпись файла не прошла проверку: bad digest (0x80096010)");
}

// Each test starts in a new empty working directory, so Entries lists only what the test left
// there; check's answers are set through by_name.
class AcceptTest : public vel::testing::InFreshWorkingDirectory {
 protected:
  fakes::FakeSignatureCheck check;
};

TEST_F(AcceptTest, ARefusedFileIsDeletedAndTheRefusalNamesIt) {
  // The file must exist for its deletion to be seen, and by_name makes the check report kOther for
  // it.
  std::ofstream("new.exe") << "program";
  check.by_name["new.exe"] = kOther;
  try {
    // The refusal is prefixed with the file name and the word that it was deleted, and the file
    // must really be gone afterwards.
    AcceptProgram(check, "new.exe", {kVendor});
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 "Файл new.exe отклонен и удален.\r\nОжидалась подпись издателя «Vendor».\r\n"
                 "Файл подписан издателем «Other»");
  }
  EXPECT_TRUE(Entries().empty());
}

TEST_F(AcceptTest, AFileThatCannotBeDeletedIsSaidToBeThere) {
  // std::filesystem::remove fails on a non-empty directory, so the deletion fails and the message
  // says so instead; with no by_name entry, the package reads as unsigned.
  std::filesystem::create_directories("odbc.msi/inside");  // remove() refuses a full directory
  try {
    AcceptPackage(check, "odbc.msi", kVendor);
    ADD_FAILURE() << "accepted";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(),
                 "Файл odbc.msi отклонен; удалить его не удалось.\r\n"
                 "Ожидалась действительная подпись, заверенная доверенным центром.\r\nФайл не подписан");
  }
}

TEST_F(AcceptTest, AnAcceptedFileStaysAndItsSignatureIsGiven) {
  std::ofstream("new.exe") << "program";
  check.by_name["new.exe"] = kVendorRenewed;
  // AcceptProgram returns the download's signature, and the accepted file stays in place.
  EXPECT_EQ(AcceptProgram(check, "new.exe", {kVendor, kUnsigned}).name, "Vendor");
  EXPECT_EQ(Entries(), std::vector<std::string>{"new.exe"});
}

TEST_F(AcceptTest, AMissingFileHasNoSignatureAndIsNotAsked) {
  // A missing file is reported as kNone without check being asked, as its empty asked list shows.
  EXPECT_EQ(SignatureOfExisting(check, "vel_service.exe").state, State::kNone);
  EXPECT_TRUE(check.asked.empty());
  std::ofstream("vel_service.exe") << "program";
  check.by_name["vel_service.exe"] = kVendor;
  EXPECT_EQ(SignatureOfExisting(check, "vel_service.exe").subject, kVendor.subject);
}

}  // namespace
}  // namespace vel::service
