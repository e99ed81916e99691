#pragma once
// A file's Authenticode signature as the system judges it: intact, chaining to a root this
// computer trusts and made for code signing, and who signed it.
#include <string>
#include <string_view>

namespace vel {

struct Signature {
  enum class State {
    kNone,     // the file carries no signature (or there is no such file)
    kTrusted,  // intact, chains to a trusted root, for code signing
    kBroken,   // it carries one that fails: changed after signing, an untrusted root, ...
  };
  State state = State::kNone;
  // The signer certificate's subject as the system writes it ("CN=..., O=..., C=RU"); what
  // two publishers are compared by. Empty when it cannot be read.
  std::string subject;
  // The subject's name to show (its common name), UTF-8.
  std::string name;
  // Why a broken signature fails, in the system's words.
  std::string problem;
};

class SignatureCheck {
 public:
  virtual ~SignatureCheck() = default;
  // `path`: a full path or a name in the working directory.
  virtual Signature Of(std::string_view path) = 0;
};

}  // namespace vel
