// SPDX-License-Identifier: MIT
// The command line of a Windows program, split into arguments by the rules
// of the Microsoft C runtime, as every Windows program's main sees it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The arguments after the program's name in the raw command line `line`:
// - blanks and tabs separate arguments, outside double quotes;
// - a double quote starts or ends a quoted part, and is removed; within one,
//   two double quotes give one, and the quoted part goes on;
// - 2n backslashes before a double quote give n backslashes, and the quote
//   is a quote; 2n+1 give n backslashes and a double quote as a character;
// - a backslash before anything else is a backslash.
// The program's name is skipped as the runtime skips it: a quoted name up to
// its closing quote, otherwise up to the first blank or tab, with no
// backslash rules.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The names of a folder that a pattern matches: `pattern` is a name whose
// last part holds `*` or `?`, the folder part as typed; gives the last
// parts of the entries it matches, in any order, "." and ".." left out.
using Matches = std::function<std::vector<std::string>(const std::string& pattern)>;

// The arguments with their wildcards expanded as the C runtime expands
// them: one whose last part (after the last `\`, `/` or `:`) holds `*` or
// `?` becomes every name `matches` gives for it, its folder part as typed
// before each, in name order (letters compared without regard to case);
// one that nothing matches, or whose wildcards stand in its folder part
// only, stays as it is, and so does "/?", the help.
std::vector<std::string> ExpandWildcards(const std::vector<std::string>& arguments,
                                         const Matches& matches);

}  // namespace host
