#pragma once
// The outcome of an operation that can fail: success, or the failure's code
// (an errno value) and, where the operation words it, the line that tells what
// failed and why. The operating-system seam (FileSystem) returns bare errno
// values, as the calls it stands for do; the DOS services return DOS result
// codes, which the file commands' messages are chosen by.
#include <cstring>
#include <string>
#include <utility>

namespace k1804 {

struct Result {
  int code = 0;         // 0, or the errno of the failure
  std::string message;  // empty, or what failed and why, ready to be shown

  bool ok() const { return code == 0; }
  // The message, else the system's words for the code.
  std::string Reason() const { return message.empty() ? std::strerror(code) : message; }

  static Result Success() { return {}; }
  static Result Failure(int code, std::string message = {}) { return {code, std::move(message)}; }
};

}  // namespace k1804
