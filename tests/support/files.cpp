/*
 * Moves whole files between disk and memory for the tests, in binary mode so that line ends such
 * as "\r\n" come through unchanged. A failure to open, read or write becomes an exception instead
 * of silently shortened content.
 */
#include "support/files.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace tavrolin::test {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return content;
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, ',')) fields.push_back(field);
  // getline yields nothing after a final comma, so the last empty field is added here: "a,b,"
  // gives "a", "b" and "". An empty line gives no field at all.
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot create " + path.string());
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the state tested
  // next.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> list_folder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of a directory walk is unspecified.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tavrolin::test
