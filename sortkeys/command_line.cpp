#include "command_line.h"

namespace {

// same: whether `word` is the ASCII text `ascii`.
bool same(const SystemChar* word, const char* ascii)
{
    for (; *ascii != '\0'; ++word, ++ascii)
        if (*word != static_cast<SystemChar>(static_cast<unsigned char>(*ascii)))
            return false;
    return *word == 0;
}

// flags_read: set the flags that `word` names, when it is -c, -u, a run of
// both letters such as -cu, --check or --unique; false for any other word.
bool flags_read(CommandLine* line, const SystemChar* word)
{
    if (same(word, "--check") || same(word, "--unique")) {
        line->check = line->check || word[2] == 'c';
        line->unique = line->unique || word[2] == 'u';
        return true;
    }
    if (word[0] != '-' || word[1] == 0)
        return false;
    for (const SystemChar* letter = word + 1; *letter != 0; ++letter)
        if (*letter != 'c' && *letter != 'u')
            return false;
    for (const SystemChar* letter = word + 1; *letter != 0; ++letter) {
        line->check = line->check || *letter == 'c';
        line->unique = line->unique || *letter == 'u';
    }
    return true;
}

}  // namespace

void command_line_words_read(CommandLine* line, int argc, SystemChar** argv)
{
    bool options_ended = false;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const SystemChar* word = argv[i];
        if (!options_ended && same(word, "--")) {
            options_ended = true;
            continue;
        }
        if ((!options_ended && flags_read(line, word)) || line->name != nullptr)
            continue;
        if (!options_ended && command_line_help_word(word)) {
            line->usage_asked = true;
            return;
        }
        if (!options_ended && same(word, "--version")) {
            line->version_asked = true;
            return;
        }
        if (!options_ended && word[0] == '-' && word[1] != 0) {
            line->unknown = word;
            return;
        }
        line->name = word;
    }
}
