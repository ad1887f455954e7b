#include "input_identities.h"

#include "input_opening.h"
#include "quoted_name.h"

namespace bootrom_classify {

InputIdentities::InputIdentities(const Options& options, std::FILE* standardInput) {
  const auto add = [this](const std::optional<FileIdentity>& identity, std::string shown) {
    if (identity) known.emplace_back(*identity, std::move(shown));
  };
  if (!options.serial.empty()) add(identityOfName(options.serial), quotedName(options.serial));
  for (const std::string& input : options.inputs) {
    if (input != "-") {
      add(identityOfName(input), quotedName(input));
    } else {
      add(identityOfStream(standardInput), kStandardInputName);
    }
  }
}

std::optional<std::string> InputIdentities::inputThatIs(
    const std::optional<FileIdentity>& file) const {
  if (!file) return std::nullopt;
  for (const auto& [identity, shown] : known) {
    if (identity == *file) return shown;
  }
  return std::nullopt;
}

}  // namespace bootrom_classify
