#pragma once
// A C stream closed when its owner goes. Where the result of fclose matters
// (a write), close it by hand: std::fclose(file.release()).
#include <cstdio>
#include <memory>

namespace k1804 {

struct CloseCFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

using CFile = std::unique_ptr<std::FILE, CloseCFile>;

}  // namespace k1804
