#include "input_identities.h"

#include "input_opening.h"
#include "quoted_name.h"

namespace bootrom_classify {

InputIdentities::InputIdentities(const Options& options, std::FILE* standardInput) {
  if (!options.serial.empty()) named.push_back(options.serial);
  for (const std::string& input : options.inputs) {
    if (input != "-") {
      named.push_back(input);
    } else {
      standard = identityOfStream(standardInput);
    }
  }
}

std::optional<std::string> InputIdentities::inputThatIs(
    const std::optional<FileIdentity>& file) const {
  if (!file) return std::nullopt;
  if (standard == file) return kStandardInputName;
  for (const std::string& name : named) {
    if (identityOfName(name) == file) return quotedName(name);
  }
  return std::nullopt;
}

}  // namespace bootrom_classify
