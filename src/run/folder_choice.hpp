#pragma once

// Which folder a run reads its exports from and writes its summary to: the one --dir names, else
// the one the TAVROLIN_DIR variable names, else the executable's own.

#include <optional>
#include <string>
#include <string_view>

namespace tavrolin {

// `dir_option` is --dir's value, `dir_variable` TAVROLIN_DIR's (empty when it is unset). An empty
// variable names no folder, as an unset one; nullopt leaves the run in the executable's folder.
std::optional<std::string> chosen_folder(const std::optional<std::string>& dir_option,
                                         std::string_view dir_variable);

}  // namespace tavrolin
