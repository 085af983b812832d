#include "tools/walkthrough/render.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace walkthrough {
namespace {

[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "frame_walkthrough: %s\n", message.c_str());
    std::exit(1);
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool starts(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

std::string trimmed_left(const std::string& s) {
    std::size_t i = s.find_first_not_of(" \t");
    return i == std::string::npos ? "" : s.substr(i);
}

std::string trimmed(const std::string& s) {
    std::string t = trimmed_left(s);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    return t;
}

std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// "::: steps QUERY | WHAT THE LINK OPENS": a link into the lab's steps of the frame.
std::pair<std::string, std::string> step_link(const std::string& line) {
    std::string rest = line.substr(10);
    std::size_t bar = rest.find(" | ");
    if (bar == std::string::npos) stop("a steps line without ' | ': " + line);
    return {trimmed(rest.substr(0, bar)), trimmed(rest.substr(bar + 3))};
}

// "::: code PATH | START"
Quote code_line(const std::string& line, const std::string& root) {
    std::string rest = line.substr(9);
    std::size_t bar = rest.find(" | ");
    if (bar == std::string::npos) stop("a code line without ' | ': " + line);
    return quote(root, trimmed(rest.substr(0, bar)), trimmed(rest.substr(bar + 3)));
}

std::string lines_said(const Quote& q) {
    return q.first == q.last ? "line " + std::to_string(q.first)
                             : "lines " + std::to_string(q.first) + " to " + std::to_string(q.last);
}

// A heading's text and the anchor it ends with, if any: "The model {#model}".
std::pair<std::string, std::string> heading_parts(const std::string& text) {
    std::size_t open = text.rfind(" {#");
    if (open == std::string::npos || text.back() != '}') return {text, ""};
    return {text.substr(0, open), text.substr(open + 3, text.size() - open - 4)};
}

// --- inline markdown ---------------------------------------------------------------------

std::string inline_html(const std::string& s);

// [text](target) at i: its end, the text and the target; npos when it is not one.
std::size_t link_at(const std::string& s, std::size_t i, std::string& text, std::string& target) {
    int depth = 0;
    std::size_t j = i;
    for (; j < s.size(); ++j) {
        if (s[j] == '`') {
            j = s.find('`', j + 1);
            if (j == std::string::npos) return std::string::npos;
        } else if (s[j] == '[') {
            ++depth;
        } else if (s[j] == ']' && --depth == 0) {
            break;
        }
    }
    if (j >= s.size() || j + 1 >= s.size() || s[j + 1] != '(') return std::string::npos;
    std::size_t close = s.find(')', j + 2);
    if (close == std::string::npos) return std::string::npos;
    text = s.substr(i + 1, j - i - 1);
    target = s.substr(j + 2, close - j - 2);
    return close + 1;
}

std::string inline_html(const std::string& s) {
    std::string out;
    bool strong = false, emphasis = false;
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        std::string text, target;
        if (c == '`') {
            std::size_t end = s.find('`', i + 1);
            if (end != std::string::npos) {
                out += "<code>" + escaped(s.substr(i + 1, end - i - 1)) + "</code>";
                i = end + 1;
                continue;
            }
        } else if (c == '!' && i + 1 < s.size() && s[i + 1] == '[') {
            std::size_t end = link_at(s, i + 1, text, target);
            if (end != std::string::npos) {
                out += "<img src=\"" + escaped(target) + "\" alt=\"" + escaped(text) + "\">";
                i = end;
                continue;
            }
        } else if (c == '[') {
            std::size_t end = link_at(s, i, text, target);
            if (end != std::string::npos) {
                out += "<a href=\"" + escaped(target) + "\">" + inline_html(text) + "</a>";
                i = end;
                continue;
            }
        } else if (c == '*' && i + 1 < s.size() && s[i + 1] == '*') {
            out += strong ? "</strong>" : "<strong>";
            strong = !strong;
            i += 2;
            continue;
        } else if (c == '*') {
            out += emphasis ? "</em>" : "<em>";
            emphasis = !emphasis;
            ++i;
            continue;
        }
        out += escaped(std::string(1, c));
        ++i;
    }
    if (strong || emphasis) stop("an unclosed * or ** in: " + s);
    return out;
}

// --- blocks ------------------------------------------------------------------------------

std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::string t = trimmed(row);
    if (t.size() < 2 || t.front() != '|' || t.back() != '|') stop("a table row: " + row);
    std::string inner = t.substr(1, t.size() - 2);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= inner.size(); ++i) {
        if (i == inner.size() || inner[i] == '|') {
            out.push_back(trimmed(inner.substr(start, i - start)));
            start = i + 1;
        } else if (inner[i] == '`') {
            std::size_t end = inner.find('`', i + 1);
            if (end != std::string::npos) i = end;
        }
    }
    return out;
}

std::string table_html(const std::vector<std::string>& rows) {
    if (rows.size() < 2) stop("a table without its header's rule");
    std::string out = "<div class=\"table\"><table>\n<thead><tr>";
    for (const std::string& c : cells(rows[0])) out += "<th>" + inline_html(c) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (std::size_t r = 2; r < rows.size(); ++r) {
        out += "<tr>";
        for (const std::string& c : cells(rows[r])) out += "<td>" + inline_html(c) + "</td>";
        out += "</tr>\n";
    }
    return out + "</tbody></table></div>\n";
}

std::string code_html(const Quote& q) {
    std::string body;
    for (const std::string& l : q.lines) body += escaped(l) + "\n";
    const std::string range = std::to_string(q.first) + "-" + std::to_string(q.last);
    return "<figure class=\"code\"><figcaption>From <a href=\"source.html#" + escaped(q.path) +
           ":" + range + "\"><code>" + escaped(q.path) + "</code></a>, " + lines_said(q) +
           "</figcaption><pre><code data-file=\"" + escaped(q.path) + "\" data-first=\"" +
           std::to_string(q.first) + "\" data-last=\"" + std::to_string(q.last) + "\">" + body +
           "</code></pre></figure>\n";
}

bool block_start(const std::string& l) {
    return l.empty() || starts(l, "#") || starts(l, "|") || starts(l, "<") || starts(l, ":::") ||
           starts(l, "- ") || starts(l, "```") || starts(l, "> ");
}

bool numbered(const std::string& l) {
    std::size_t i = 0;
    while (i < l.size() && std::isdigit(static_cast<unsigned char>(l[i]))) ++i;
    return i > 0 && l.compare(i, 2, ". ") == 0;
}

// A list's items: each from its marker to the next marker or the end of the block, its lines
// joined.
std::string list_html(const std::vector<std::string>& lines, std::size_t& i, bool ordered) {
    std::string out = ordered ? "<ol>\n" : "<ul>\n";
    std::string item;
    auto flush = [&] {
        if (!item.empty()) out += "<li>" + inline_html(item) + "</li>\n";
        item.clear();
    };
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string& l = lines[i];
        if (ordered ? numbered(l) : starts(l, "- ")) {
            flush();
            item = trimmed(l.substr(l.find(' ') + 1));
        } else if (starts(l, " ")) {
            item += " " + trimmed(l);
        } else {
            break;
        }
    }
    flush();
    return out + (ordered ? "</ol>\n" : "</ul>\n");
}

} // namespace

Quote quote(const std::string& root, const std::string& path, const std::string& start) {
    std::ifstream in(root + "/" + path, std::ios::binary);
    if (!in) stop("cannot read " + path + " to quote it");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines = split_lines(text.str());
    std::size_t i = 0;
    while (i < lines.size() && !starts(trimmed_left(lines[i]), start)) ++i;
    if (i == lines.size()) stop(path + " has no line beginning with '" + start + "' to quote");
    // Through the line that closes the braces the definition opens, or the line ending a
    // declaration that opens none.
    int depth = 0;
    bool opened = false;
    std::size_t j = i;
    for (; j < lines.size(); ++j) {
        std::string code = lines[j].substr(0, lines[j].find("//"));
        for (char c : code) {
            if (c == '{') ++depth, opened = true;
            if (c == '}') --depth;
        }
        if (opened ? depth <= 0 : code.find(';') != std::string::npos) break;
    }
    if (j == lines.size()) stop("the quote of '" + start + "' in " + path + " does not end");
    std::size_t first = i;
    while (first > 0 && starts(trimmed_left(lines[first - 1]), "//")) --first;
    Quote q{path, int(first + 1), int(j + 1), {}};
    q.lines.assign(lines.begin() + long(first), lines.begin() + long(j + 1));
    return q;
}

std::string as_markdown(const std::string& text, const std::string& root) {
    std::string out;
    const std::vector<std::string> lines = split_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (starts(line, "::: code ")) {
            Quote q = code_line(line, root);
            out += "From [`" + q.path + "`](../" + q.path + "#L" + std::to_string(q.first) + "-L" +
                   std::to_string(q.last) + "), " + lines_said(q) + ":\n\n```cpp\n";
            for (const std::string& l : q.lines) out += l + "\n";
            out += "```\n";
            if (i + 1 < lines.size() && !lines[i + 1].empty()) out += "\n";
        } else if (starts(line, "::: live ")) {
            out += "*Live:* `lab.html?" + line.substr(9) +
                   "` on the site (`make web`) shows this stage in the lab, at any angle.\n";
        } else if (starts(line, "::: steps ")) {
            auto [query, said] = step_link(line);
            out += "*Step by step:* " + said + ": `lab.html?" + query +
                   "` on the site (`make web`).\n";
        } else if (starts(line, "#")) {
            std::size_t marks = line.find(' ');
            out += line.substr(0, marks + 1) + heading_parts(line.substr(marks + 1)).first + "\n";
        } else {
            out += line + "\n";
        }
    }
    return out;
}

std::string as_html(const std::string& text, const std::string& root, const std::string& title,
                    const std::string& description) {
    std::vector<std::string> lines = split_lines(text);
    std::string body, contents;
    for (std::size_t i = 0; i < lines.size();) {
        const std::string& l = lines[i];
        if (l.empty()) {
            ++i;
        } else if (starts(l, "::: code ")) {
            body += code_html(code_line(l, root));
            ++i;
        } else if (starts(l, "::: steps ")) {
            auto [query, said] = step_link(l);
            body += "<p class=\"live\"><a href=\"lab.html?" + escaped(query) + "\">" +
                    escaped(said) + "</a> in the lab.</p>\n";
            ++i;
        } else if (starts(l, "::: live ")) {
            body += "<p class=\"live\"><a href=\"lab.html?" + escaped(l.substr(9)) +
                    "\">Open this stage live</a> in the lab, where you can step the angle and "
                    "watch the numbers change.</p>\n";
            ++i;
        } else if (starts(l, "```")) {
            std::string code;
            for (++i; i < lines.size() && !starts(lines[i], "```"); ++i)
                code += escaped(lines[i]) + "\n";
            if (i == lines.size()) stop("an unclosed ``` block");
            ++i;
            body += "<pre><code>" + code + "</code></pre>\n";
        } else if (starts(l, "#")) {
            std::size_t marks = l.find(' ');
            auto [heading, id] = heading_parts(l.substr(marks + 1));
            std::string level = std::to_string(marks);
            std::string anchor = id.empty() ? "" : " id=\"" + escaped(id) + "\"";
            body += "<h" + level + anchor + ">" + inline_html(heading) + "</h" + level + ">\n";
            if (marks == 2) {
                if (id.empty()) stop("a stage heading without its {#anchor}: " + l);
                contents +=
                    "<li><a href=\"#" + escaped(id) + "\">" + inline_html(heading) + "</a></li>\n";
            }
            ++i;
        } else if (starts(l, "<")) {
            body += l + "\n";
            ++i;
        } else if (starts(l, "|")) {
            std::vector<std::string> rows;
            for (; i < lines.size() && starts(lines[i], "|"); ++i) rows.push_back(lines[i]);
            body += table_html(rows);
        } else if (starts(l, "- ") || numbered(l)) {
            body += list_html(lines, i, numbered(l));
        } else if (starts(l, "> ")) {
            std::string said;
            for (; i < lines.size() && starts(lines[i], ">"); ++i)
                said += (said.empty() ? "" : " ") + trimmed(lines[i].substr(1));
            body += "<aside class=\"quirk\"><p>" + inline_html(said) + "</p></aside>\n";
        } else if (starts(l, "![") && l.back() == ')') {
            // One picture a line, or several side by side.
            std::vector<std::pair<std::string, std::string>> pictures;
            for (std::size_t at = 0; at < l.size();) {
                std::string alt, src;
                std::size_t end =
                    l.compare(at, 2, "![") ? std::string::npos : link_at(l, at + 1, alt, src);
                if (end == std::string::npos) stop("a picture line: " + l);
                pictures.push_back({alt, src});
                at = end == l.size() ? end : end + 1;
            }
            std::string figures;
            for (const auto& [alt, src] : pictures)
                figures += "<figure class=\"picture\"><img src=\"" + escaped(src) + "\" alt=\"" +
                           escaped(alt) + "\"><figcaption>" + inline_html(alt) +
                           "</figcaption></figure>\n";
            body += pictures.size() == 1 ? figures
                                         : "<div class=\"pictures\">\n" + figures + "</div>\n";
            ++i;
        } else {
            std::string said;
            for (; i < lines.size() && (said.empty() || !block_start(lines[i])); ++i)
                said += (said.empty() ? "" : "\n") + lines[i];
            body += "<p>" + inline_html(said) + "</p>\n";
        }
    }
    // The stages' list stands before the first stage.
    std::size_t first_stage = body.find("<h2");
    if (first_stage != std::string::npos && !contents.empty())
        body.insert(first_stage, "<nav class=\"contents\" aria-label=\"The stages\"><ol>\n" +
                                     contents + "</ol></nav>\n");
    return "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escaped(title) + "</title>\n<meta name=\"description\" content=\"" +
           escaped(description) +
           "\">\n<link rel=\"icon\" href=\"favicon.svg\" type=\"image/svg+xml\">\n"
           "<link rel=\"stylesheet\" href=\"style.css\">\n"
           "<link rel=\"stylesheet\" href=\"walkthrough.css\">\n</head>\n"
           "<body class=\"walkthrough\">\n<header class=\"site\"><a href=\"index.html\">cubes</a> "
           "· "
           "<a href=\"lab.html\">the lab</a> · <b>how a frame is made</b></header>\n<main>\n"
           "<article>\n" +
           body + "</article>\n</main>\n</body>\n</html>\n";
}

} // namespace walkthrough
