#pragma once
// What `k1804 check` expects of a run: values of keys of run's final line,
// read from the command line, from an expectations file or from the
// "; expect:" lines of a listing.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace k1804 {

// A NAME=VALUE that cannot be read, or a file that holds none; the text says
// where and why.
struct ExpectationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Expectation {
  std::string name;      // as listed by ExpectationNames(): "R2", "StatusLatch.CY", "result"
  nlohmann::json value;  // a whole number, or a word for "result"
};

struct Expectations {
  std::vector<Expectation> checks;  // one per name, the last one given winning
  std::optional<int> start;         // from "start=ADDR" in a file
  // Adds every NAME=VALUE of text (blank-separated); where names the source in
  // messages ("--expect", "lab1.exp:3"). allowStart: "start=" is taken too.
  void Add(std::string_view text, const std::string& where, bool allowStart);
  bool Expects(std::string_view name, const nlohmann::json& value) const;
};

// Every name a check may use, in the order of run's final line.
const std::vector<std::string>& ExpectationNames();

// An expectations file: NAME=VALUE words, "#" comments, start=ADDR.
void AddExpectationFile(Expectations& e, const std::string& path);
// The "; expect:" lines of a listing; none is an error.
void AddListingExpectations(Expectations& e, const std::string& path);

// The value a name stands for in run's final line (null if it holds none).
nlohmann::json ActualValue(const nlohmann::json& resultLine, std::string_view name);

}  // namespace k1804
