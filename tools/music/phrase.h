// tools/music/phrase.h: melodies written as text.
//
// A phrase is a list of notes separated by spaces, each a name, an octave and a
// length in rows: "e5/2 a4/2 c#5/4 r/8". The name is a to g with an optional '#';
// "r" is a rest, which silences the voice.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace song {

constexpr int rest = -1;

struct PhraseNote {
    int row;     // where it starts, from 0
    int pitch;   // 12 * octave + semitone (C-4 is 48), or rest
    int length;  // rows
};

// False, with `problem` naming the token, when a token is not a note.
bool parse_phrase(const char* text, std::vector<PhraseNote>* notes, std::string* problem);

// Total rows of the phrase.
int phrase_rows(const std::vector<PhraseNote>& notes);

}  // namespace song
