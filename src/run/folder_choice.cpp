/*
 * Takes the option before the variable; an option given with empty text still wins, as only its
 * presence is tested.
 */
#include "run/folder_choice.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrolin {

std::optional<std::string> chosen_folder(const std::optional<std::string>& dir_option,
                                         std::string_view dir_variable) {
  if (dir_option) return dir_option;
  if (!dir_variable.empty()) return std::string(dir_variable);
  return std::nullopt;
}

}  // namespace tavrolin
