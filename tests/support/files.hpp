#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrolin::test {

// The whole content, byte for byte. Throws std::runtime_error when the file cannot be read.
std::string read_file(const std::filesystem::path& path);

// Creates or replaces the file with exactly these bytes. Throws std::runtime_error on failure.
void write_file(const std::filesystem::path& path, std::string_view content);

// The fields of a line of the program's tables, which hold no quoted comma.
std::vector<std::string> fields_of(const std::string& line);

// The names of the entries of a folder, sorted, without "." and "..".
std::vector<std::string> list_folder(const std::filesystem::path& folder);

}  // namespace tavrolin::test
