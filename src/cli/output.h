// Printing a command's result either as JSON or as aligned "key: value"
// text built from the same JSON value, so both forms always agree.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace halvaro::cli {

void PrintResult(std::ostream& out, const nlohmann::ordered_json& value, bool asJson);
std::string HexBytes(const unsigned char* data, std::size_t size);

}  // namespace halvaro::cli
