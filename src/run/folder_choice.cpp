/*
 * Settles a run's folder by precedence, where the first rule that applies wins, and keeps which
 * rule it was in `source`. Later code can then tell a folder the user named from one chosen for
 * them, and tell_folder_choice speaks for the working directory alone.
 */
#include "run/folder_choice.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/path.hpp"

namespace tavrolin {

namespace {

constexpr std::array<std::string_view, 2> kRootProgramFolders = {"/bin", "/sbin"};
constexpr std::array<std::string_view, 4> kUsrProgramFolders = {
    "/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"};

}  // namespace

bool is_program_folder(std::string_view folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  // The root pair must match the whole path, the usr ones only its end: "/opt/pkg/usr/bin" is a
  // program folder, "/opt/pkg/bin" is not.
  return std::ranges::find(kRootProgramFolders, folder) != kRootProgramFolders.end() ||
         std::ranges::any_of(kUsrProgramFolders,
                             [folder](std::string_view end) { return folder.ends_with(end); });
}

FolderChoice choose_folder(const std::optional<std::string>& dir_option,
                           std::string_view dir_variable, std::string_view executable_path,
                           std::string_view working_directory) {
  FolderChoice choice;
  // Set whichever rule wins, since the test below, the last fallback and tell_folder_choice all
  // read it.
  choice.program_folder = folder_of(executable_path);
  if (dir_option) {
    choice.folder = *dir_option;
    choice.source = FolderSource::DirOption;
  } else if (!dir_variable.empty()) {
    choice.folder = dir_variable;
    choice.source = FolderSource::DirVariable;
  } else if (is_program_folder(choice.program_folder)) {
    choice.folder = working_directory.empty() ? "./" : working_directory;
    choice.source = FolderSource::WorkingDirectory;
  } else {
    choice.folder = choice.program_folder;
    choice.source = FolderSource::ExecutablesFolder;
  }
  return choice;
}

void tell_folder_choice(const FolderChoice& choice, std::ostream& out) {
  if (choice.source != FolderSource::WorkingDirectory) return;
  std::string_view program_folder = choice.program_folder;
  // Drops the final '/' for display; a lone "/" stays whole.
  if (program_folder.size() > 1) program_folder.remove_suffix(1);
  out << "reading and writing the working directory " << choice.folder
      << ": tavrolin is installed in " << program_folder << '\n';
}

}  // namespace tavrolin
