#pragma once

// Which folder a run reads its exports from and writes its summary to: the one --dir names, else
// the one the TAVROLIN_DIR variable names, else the executable's own, unless the executable lies
// in one of the system's folders of programs: an installed program works in the working directory.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tavrolin {

enum class FolderSource { DirOption, DirVariable, WorkingDirectory, ExecutablesFolder };

struct FolderChoice {
  std::string folder;
  FolderSource source = FolderSource::ExecutablesFolder;
  std::string program_folder;  // the executable's folder, with its final '/'

  // The folder was named on the command line or in the environment: it must be one.
  bool named() const {
    return source == FolderSource::DirOption || source == FolderSource::DirVariable;
  }
};

// /bin and /sbin, and bin and sbin in usr or usr/local: the folders a package or `make install`
// puts programs in. usr/bin and the others are recognised wherever their root is (a package
// unpacked into a folder, a chroot); a final '/' is allowed.
bool is_program_folder(std::string_view folder);

// `dir_option` is --dir's value, `dir_variable` TAVROLIN_DIR's (empty when it is unset: an empty
// variable names no folder). `executable_path` is the running program's, its links resolved;
// `working_directory` is empty when it is unknown, and then "./" stands for it.
FolderChoice choose_folder(const std::optional<std::string>& dir_option,
                           std::string_view dir_variable, std::string_view executable_path,
                           std::string_view working_directory);

// The line --verbose shows when an installed program works in the working directory; nothing for
// any other choice.
void tell_folder_choice(const FolderChoice& choice, std::ostream& out);

}  // namespace tavrolin
