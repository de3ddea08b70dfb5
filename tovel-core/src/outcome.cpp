/*
 * Builds the wording of run summaries. names passes each name through text::visible and joins them
 * with commas. left does the same for entries and their reasons, naming at most LEFT_NAMED of
 * them. tally puts counts between middle dots and leaves out zero counts. stopped_line and
 * stopped_parts describe a stopped run by what was done, partly done and not started.
 */
#include "tovel/outcome.hpp"

#include "tovel/text.hpp"

namespace tovel::outcome {

std::string names(const std::vector<std::string>& list) {
    std::vector<std::string> shown;
    for (const auto& name : list) shown.push_back(text::visible(name));
    return text::join(shown, ", ");
}

std::string left(const std::vector<Left>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size() && i < LEFT_NAMED; ++i)
        out += (i ? "; " : "") + text::visible(list[i].name) + " (" + text::visible(list[i].why) + ")";
    // If LEFT_NAMED were 3 and five entries were left, three would be named and "; and 2 more"
    // would follow.
    if (list.size() > LEFT_NAMED) out += "; and " + std::to_string(list.size() - LEFT_NAMED) + " more";
    return out;
}

std::string tally(std::size_t done, std::string_view done_word, std::size_t partly, std::size_t not_started) {
    std::string line = std::to_string(done) + " " + std::string(done_word);
    if (partly) line += " \u00B7 " + std::to_string(partly) + " " + std::string(PARTLY_DONE);
    if (not_started) line += " \u00B7 " + std::to_string(not_started) + " " + std::string(NOT_STARTED);
    return line;
}

std::string stopped_parts(const std::vector<std::string>& partly, const std::vector<std::string>& not_started) {
    std::string out;
    if (!partly.empty()) out += " Partly done: " + names(partly) + ".";
    if (!not_started.empty()) out += " Not started (stopped): " + names(not_started) + ".";
    return out;
}

std::string stopped_line(const std::vector<std::string>& done, const std::vector<std::string>& partly,
                         const std::vector<std::string>& not_started) {
    // When nothing was done or partly done, the not-started names are not listed, since no change
    // was made.
    if (done.empty() && partly.empty()) return "Stopped before anything ran; nothing was changed.";
    std::string line = "Stopped.";
    if (!done.empty()) line += " Done: " + names(done) + ".";
    return line + stopped_parts(partly, not_started);
}

}  // namespace tovel::outcome
