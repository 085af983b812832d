// The walkthrough's page: a template whose @name@ fields the stages fill with their numbers and
// tables, so that the text cannot say what the code does not do.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace walkthrough {

using Fields = std::map<std::string, std::string>;
using Rows = std::vector<std::vector<std::string>>;

// The template with every field replaced; stops the program on a field that no stage filled,
// and on a filled field that the template does not use.
std::string fill_template(const std::string& text, const Fields& fields);

// A markdown table, the first row its header; columns right-aligned (numbers).
std::string table(const Rows& rows);

// The shortest decimal that reads back as the same value.
std::string decimal(float v);
std::string decimal(double v);
std::string whole(long v);
// At most places decimals, for reading: trailing zeros left off.
std::string rounded(double v, int places);

} // namespace walkthrough
