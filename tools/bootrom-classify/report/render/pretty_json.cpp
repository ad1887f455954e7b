/*
 * Writes a real as nlohmann's dump of a temporary value.
 */
#include "pretty_json.h"

#include <nlohmann/json.hpp>

namespace bootrom_classify {

void PrettyJson::real(double value) { out += nlohmann::json(value).dump(); }

}  // namespace bootrom_classify
