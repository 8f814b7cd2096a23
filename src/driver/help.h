// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

// The two usage lines, as the run with no argument writes them; their
// writes are not checked.
void WriteUsage();

// When the first argument asks for help rather than naming a file, answers
// it and ends the run with status 0; otherwise returns.
void AnswerHelp(std::string_view argument);
