#pragma once
// Whole files named on the command line, "-" standing for standard input or
// output. A failure's message names the file and gives the reason.
#include <string>

#include "file_services/result.h"

namespace k1804 {

// A directory is refused; a pipe is read to its end.
Result ReadWholeInput(const std::string& path, std::string& bytes);
// A file is replaced so that a failure leaves the old contents whole; a
// device or a pipe is written straight into.
Result WriteWholeOutput(const std::string& path, const std::string& bytes);
// Whether two paths name one file, however they are spelt.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace k1804
