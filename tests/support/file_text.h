// A whole file as bytes, and text split into lines, for tests that compare what a program
// or a writer left in a file with what it should be.
//
//   EXPECT_EQ(kels::testing::fileText(path), "line 1\n");  // "" when it cannot be read
//   const auto lines = kels::testing::linesOf(output);     // without their line feeds
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace kels::testing {

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace kels::testing
