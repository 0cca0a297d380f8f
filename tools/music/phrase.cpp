// Parses melodies written as text into notes.
#include "tools/music/phrase.h"

#include <cstdio>
#include <sstream>

namespace song {
namespace {

// Semitones of the note letters a to g from C.
constexpr int letter_semitone[] = {9, 11, 0, 2, 4, 5, 7};

// Leaves the note untouched on failure. Both scans end in %n, which stores the characters consumed
// without adding to sscanf's result.
bool parse_token(const std::string& token, int row, PhraseNote* note) {
    int pitch = rest, length = 0, used = 0;
    const char* s = token.c_str();
    if (s[0] == 'r') {
        if (std::sscanf(s, "r/%d%n", &length, &used) != 1) return false;
    } else {
        if (s[0] < 'a' || s[0] > 'g') return false;
        int semitone = letter_semitone[s[0] - 'a'];
        const char* rest_of = s + 1;
        if (*rest_of == '#') ++semitone, ++rest_of;
        int octave = 0, tail = 0;
        if (std::sscanf(rest_of, "%d/%d%n", &octave, &length, &tail) != 2) return false;
        // Only b# gets past 11 and is refused; e# passes as 5, the same as f. Pitches thus stay
        // within 0 to 95.
        if (octave < 0 || octave > 7 || semitone > 11) return false;
        pitch = 12 * octave + semitone;
        used = static_cast<int>(rest_of - s) + tail;
    }
    // Refuses trailing text: for "c#5/4" the name takes 2 characters and the scan 3, matching the
    // token's 5, while "c#5/4x" has 6.
    if (length <= 0 || used != static_cast<int>(token.size())) return false;
    *note = {row, pitch, length};
    return true;
}

}  // namespace

// Each note starts where the one before ends, so "e5/2 a4/2 c#5/4" gives rows 0, 2 and 4. Blank
// text succeeds with no notes; on failure the notes already parsed remain.
bool parse_phrase(const char* text, std::vector<PhraseNote>* notes, std::string* problem) {
    notes->clear();
    std::istringstream in(text);
    std::string token;
    int row = 0;
    while (in >> token) {
        PhraseNote note;
        if (!parse_token(token, row, &note)) {
            if (problem) *problem = "not a note: \"" + token + "\"";
            return false;
        }
        notes->push_back(note);
        row += note.length;
    }
    return true;
}

int phrase_rows(const std::vector<PhraseNote>& notes) {
    return notes.empty() ? 0 : notes.back().row + notes.back().length;
}

}  // namespace song
