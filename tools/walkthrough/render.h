// The walkthrough in its two forms from one text, the filled template: markdown for docs/ and
// a page of the web site. The text is markdown with two kinds of lines of its own:
//
//   ::: code PATH | START   the definition in the source file PATH (from the source tree's
//                           root) whose first line begins with START, with the comment above it,
//                           quoted as the file holds it when the page is made
//   ::: live QUERY          a link into the lab, lab.html?QUERY, showing the stage live
//
// Headings may end with {#id}, the anchor the site's page gives them.
#pragma once

#include <string>
#include <vector>

namespace walkthrough {

struct Quote {
    std::string path;
    int first = 0, last = 0; // line numbers in the file, from 1
    std::vector<std::string> lines;
};

// Stops the program when the file cannot be read or holds no such definition.
Quote quote(const std::string& root, const std::string& path, const std::string& start);

std::string as_markdown(const std::string& text, const std::string& root);
// The site's page: title and description for its head; the text's first heading is its title
// on the page.
std::string as_html(const std::string& text, const std::string& root, const std::string& title,
                    const std::string& description);

} // namespace walkthrough
