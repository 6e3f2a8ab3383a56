#include "report/figure_table.hpp"

#include "report/whole_number.hpp"

namespace tavrolin {

namespace {

// A threshold as its label names it: a count's edge to one decimal, as the values it is compared
// with, after the comparison; the degree days' base in whole degrees, as the figure's usual name
// gives it.
std::string threshold_text(const FigureDefinition& figure) {
  const std::string edge = WholeNumber(figure.threshold_tenths).tenths_text();
  switch (figure.making) {
    case FigureMaking::DaysAtLeast:
      return " ≥ " + edge;
    case FigureMaking::DaysBelow:
      return " < " + edge;
    default:
      return " " + std::to_string(figure.threshold_tenths / 10);
  }
}

}  // namespace

FigureLabel figure_label(FigureId id) {
  const FigureDefinition& figure = figure_definition(id);
  const std::string_view quantity_unit = quantity_description(figure.of).unit;
  FigureLabel label{std::string(figure.label), {}, quantity_unit};
  if (!has_threshold(id)) return label;
  label.label += threshold_text(figure);
  label.label_unit = quantity_unit;
  label.unit = is_count(id) ? kDays : kDegreeDays;
  return label;
}

std::string figure_heading(FigureId id) {
  const FigureLabel label = figure_label(id);
  if (label.label_unit.empty()) return label.label;
  return label.label + ' ' + std::string(label.label_unit);
}

std::optional<FigureId> figure_named(std::string_view name) {
  for (const FigureDefinition& figure : kFigures) {
    if (figure.name == name) return figure.id;
  }
  return std::nullopt;
}

std::string figure_words(FigureId id) {
  std::string words = figure_label(id).label;
  if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] += 'a' - 'A';
  return words;
}

}  // namespace tavrolin
