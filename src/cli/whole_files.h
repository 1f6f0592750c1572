#pragma once
// Whole files named on the command line, "-" standing for standard input or
// output. A failure sets error to a message that gives its reason.
#include <string>

namespace k1804 {

// A directory is refused; a pipe is read to its end.
bool ReadWholeInput(const std::string& path, std::string& bytes, std::string& error);
// A file is replaced so that a failure leaves the old contents whole; a
// device or a pipe is written straight into.
bool WriteWholeOutput(const std::string& path, const std::string& bytes, std::string& error);
// Whether two paths name one file, however they are spelt.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace k1804
