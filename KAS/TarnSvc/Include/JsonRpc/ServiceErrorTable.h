#pragma once
// The one error table of the service: every result code an interpreter returns, with the message that the
// response carries ("(E) " errors, "(W) " warnings). Built once, read only; thread-safe.
#include <map>
#include <string>

namespace Tarn {

const std::map<std::string, std::string>& ServiceErrorTable();

// The message of a code; empty for a code outside the table (including "0").
std::string GetErrorMessage(const std::string& code);

} // namespace Tarn
