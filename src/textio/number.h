// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string_view>

// The number syntax of the option files: leading blanks, an optional sign,
// decimal digits or "$" and hexadecimal digits, and nothing else. An invalid
// text gives 0; a valid value keeps its low 16 bits as a signed number.
std::int16_t ParseNumber(std::string_view text);
