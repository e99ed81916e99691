// WinVerifyTrust on files signed in the build by osslsigncode with throw-away certificates
// (make_signed_files.sh), with the test root put into the prefix's local machine "Root" store
// for the test's length: a test-only step, which the panel never takes. Then the rule of
// service/download_trust.h over what the system reports.
//
// What Wine 8 cannot check, and the rows leave to Windows: an installer package's digest (a
// package changed after signing passes there), and the root (its policy lets a chain to a root
// nobody trusts pass, while its chain engine never sees a root added for the test). So under
// Wine a package is judged only as signed or unsigned, and the untrusted root is Windows's.
#include "platform/win32/signature_check.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wincrypt.h>

#include "service/download_trust.h"

namespace vel {
namespace {

using State = Signature::State;

const std::string kFolder = VEL_SIGNED_FILES;  // Z:\...\signed
std::string File(const char* name) { return kFolder + "\\" + name; }

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// Adds the test root to HKLM's "Root" store and takes it out again at the end.
class TrustedTestRoot {
 public:
  TrustedTestRoot() {
    std::ifstream in(File("root.der"), std::ios::binary);
    const std::vector<char> der{std::istreambuf_iterator<char>(in), {}};
    store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (store_ == nullptr || der.empty()) return;
    CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                     static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &added_);
  }
  TrustedTestRoot(const TrustedTestRoot&) = delete;
  TrustedTestRoot& operator=(const TrustedTestRoot&) = delete;
  ~TrustedTestRoot() {
    if (added_ != nullptr) CertDeleteCertificateFromStore(added_);  // frees the context too
    if (store_ != nullptr) CertCloseStore(store_, 0);
  }
  bool Added() const { return added_ != nullptr; }

 private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT added_ = nullptr;
};

class SignatureCheckTest : public ::testing::Test {
 protected:
  TrustedTestRoot root;
  win32::AuthenticodeCheck check;
};

TEST_F(SignatureCheckTest, TheSystemJudgesEachFile) {
  ASSERT_TRUE(root.Added());
  struct Row {
    const char* file;
    State state;
    const char* name;          // the signer's name, "" where none is asked for
    const char* problem;       // a part of the problem's text
    bool wine_trusts = false;  // Wine's policy passes it (see the top)
  };
  const Row rows[] = {
      {"vendor.exe", State::kTrusted, "Test Vendor", ""},
      {"vendor_renewed.exe", State::kTrusted, "Test Vendor", ""},
      {"other.exe", State::kTrusted, "Other Publisher", ""},
      {"tampered.exe", State::kBroken, "", "0x80096010"},         // TRUST_E_BAD_DIGEST
      {"untrusted.exe", State::kBroken, "", "0x800B0109", true},  // CERT_E_UNTRUSTEDROOT
      {"unsigned.exe", State::kNone, "", ""},
      {"vendor.msi", State::kTrusted, "Test Vendor", ""},
      {"unsigned.msi", State::kNone, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const Signature signature = check.Of(File(row.file));
    if (row.wine_trusts && UnderWine()) {
      EXPECT_EQ(signature.state, State::kTrusted) << "Wine now checks the root: take the row's mark off";
      continue;
    }
    EXPECT_EQ(signature.state, row.state) << signature.problem;
    if (*row.name != '\0') EXPECT_EQ(signature.name, row.name);
    EXPECT_NE(signature.problem.find(row.problem), std::string::npos) << signature.problem;
    if (row.state == State::kTrusted) {
      EXPECT_NE(signature.subject.find("CN=" + std::string(row.name)), std::string::npos) << signature.subject;
    }
  }
}

// The same file while the prefix does not trust its root (each test above takes it out again).
TEST(SignatureCheckWithoutRoot, TheVendorsSignatureIsNotTrusted) {
  if (UnderWine()) GTEST_SKIP() << "Wine's policy does not check the root";
  win32::AuthenticodeCheck check;
  const Signature signature = check.Of(File("vendor.exe"));
  EXPECT_EQ(signature.state, State::kBroken);
  EXPECT_NE(signature.problem.find("0x800B"), std::string::npos) << signature.problem;
}

// The rule over what the system reports: a renewal passes, everything else is refused.
TEST_F(SignatureCheckTest, TheRuleTakesOnlyTheSamePublisherOnATrustedChain) {
  ASSERT_TRUE(root.Added());
  const std::vector<Signature> panel{check.Of(File("vendor.exe"))};
  EXPECT_EQ(service::ProgramRefusal(check.Of(File("vendor.exe")), panel), std::nullopt);
  EXPECT_EQ(service::ProgramRefusal(check.Of(File("vendor_renewed.exe")), panel), std::nullopt);
  std::vector<const char*> foreign_files{"other.exe", "tampered.exe", "unsigned.exe"};
  if (!UnderWine()) foreign_files.push_back("untrusted.exe");
  for (const char* foreign : foreign_files) {
    SCOPED_TRACE(foreign);
    const auto refusal = service::ProgramRefusal(check.Of(File(foreign)), panel);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->rfind("Ожидалась подпись издателя «Test Vendor».\r\n", 0), 0u) << *refusal;
  }
  // An unsigned panel asks nothing; a signed one takes a third party's trusted package only.
  const std::vector<Signature> unsigned_panel{check.Of(File("unsigned.exe"))};
  EXPECT_EQ(service::ProgramRefusal(check.Of(File("other.exe")), unsigned_panel), std::nullopt);
  EXPECT_EQ(service::PackageRefusal(check.Of(File("vendor.msi")), panel[0]), std::nullopt);
  EXPECT_TRUE(service::PackageRefusal(check.Of(File("unsigned.msi")), panel[0]).has_value());
}

}  // namespace
}  // namespace vel
