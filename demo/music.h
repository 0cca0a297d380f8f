// demo/music.h: the show's glue to the music kit.
#pragma once

// Chooses and opens a sound device (asking the user on the terminal when none is
// found), prints which one, loads `file_name` with the loader of `type` ('X'/'x'
// XM, 'S'/'s' S3M, 'M'/'m' MOD) and starts it. Any failure ends the program with
// the kit's error exit (status 255).
void music_start(const char* file_name, char type);

// Stops and frees the module and closes the kit.
void music_stop();
